#pragma once
// A job that leaves temporary files while it runs (a kit import) must not be ended half-way by
// Ctrl-C or a kill. While a DeferredTermination lives, SIGINT, SIGTERM and SIGHUP, where they
// would end the program at once, are only noted; the job calls ThrowIfTerminationRequested()
// between its steps and unwinds, removing what it made, and the noted signal is raised again
// when the guard ends, so the program ends as it would have. A signal the program handles
// itself (the window quits through its event loop) is left to that handler.

#include "platform/TamboroError.h"

namespace tamboro {

class TerminationRequested : public TamboroError {
 public:
  TerminationRequested() : TamboroError("Interrupted") {}
};

class DeferredTermination {
 public:
  DeferredTermination();
  ~DeferredTermination();  // puts the signals back, then raises the one that came
  DeferredTermination(const DeferredTermination&) = delete;
  DeferredTermination& operator=(const DeferredTermination&) = delete;
};

// Throws TerminationRequested once a deferred signal came.
void ThrowIfTerminationRequested();

}  // namespace tamboro
