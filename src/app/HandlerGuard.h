#pragma once
// Every handler that can raise runs through Guarded: Qt lets no exception cross its event
// loop, so the system's own messages (TamboroError) and I/O errors are caught here and shown
// in the general error box, and the event loop goes on.

#include <QWidget>
#include <exception>
#include <utility>

namespace tamboro {

// The general error box: the message, an OK button, the application's title as caption.
void ShowErrorBox(QWidget* parent, const char* message);

template <typename Handler>
void Guarded(QWidget* parent, Handler&& handler) {
  try {
    std::forward<Handler>(handler)();
  } catch (const std::exception& e) {
    ShowErrorBox(parent, e.what());
  }
}

}  // namespace tamboro
