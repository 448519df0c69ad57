#pragma once
// SIGINT and SIGTERM end the program as the menu's "Quit" does: the signal handler only
// writes a byte into a pipe, and the event loop calls `quit` when the byte arrives.

#include <functional>

namespace tamboro {

// Call once, with the QApplication alive.
void QuitOnTerminationSignals(std::function<void()> quit);

}  // namespace tamboro
