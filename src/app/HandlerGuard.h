#pragma once
// Every GUI handler runs through Guarded. Qt lets no exception cross its event loop, so the
// system's own messages (TamboroError) and I/O errors are caught here and shown in the general
// error box, and the event loop goes on. Guarded changes nothing of the engine state itself: a
// handler makes each change through the window's Change.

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

// Builds with the sound path's check: ends the program when an event loop of the calling thread
// is about to wait inside a change on the sound's path (a dialog, a message box, a nested
// loop).
void CheckNoEventLoopOnTheSoundPath();

}  // namespace tamboro
