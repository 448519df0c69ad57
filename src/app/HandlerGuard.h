#pragma once
// Every GUI handler runs through Guarded. It holds the engine lock for the handler, so that
// the handler and the engine thread never touch the engine state at the same time; whatever
// waits inside (a dialog, a message box, file I/O, the engine thread) lets go of it with
// EngineUnlocked. And Qt lets no exception cross its event loop, so the system's own messages
// (TamboroError) and I/O errors are caught here and shown in the general error box, and the
// event loop goes on.

#include <QWidget>
#include <exception>
#include <utility>

#include "engine/EngineLock.h"

namespace tamboro {

// The general error box: the message, an OK button, the application's title as caption.
void ShowErrorBox(QWidget* parent, const char* message);

template <typename Handler>
void Guarded(QWidget* parent, Handler&& handler) {
  EngineLock lock;
  try {
    std::forward<Handler>(handler)();
  } catch (const std::exception& e) {
    EngineUnlocked unlocked;
    ShowErrorBox(parent, e.what());
  }
}

}  // namespace tamboro
