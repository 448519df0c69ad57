/*
 * Replaces the default action of the termination signals with a handler that only stores the
 * signal number, for the job to poll between steps. The state is shared by the whole process: the
 * first guard to begin installs the handlers, the last to end restores them.
 */
#include "platform/DeferredTermination.h"

#include <atomic>
#include <csignal>
#include <cstddef>
#include <iterator>

namespace tamboro {

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

std::atomic<int> requested{0};
static_assert(std::atomic<int>::is_always_lock_free, "read in a signal handler");

// One guard at a time takes the signals; an inner one leaves them to the outer.
std::atomic<int> guards{0};
struct sigaction previous[std::size(kSignals)];
bool taken[std::size(kSignals)];

void Note(int signal) { requested.store(signal); }

}  // namespace

DeferredTermination::DeferredTermination() {
  if (guards.fetch_add(1) != 0) return;
  requested.store(0);
  for (std::size_t i = 0; i < std::size(kSignals); ++i) {
    taken[i] = false;
    // An ignored signal (SIG_IGN) is left alone too. The flag is tested first, since sa_handler
    // means nothing when SA_SIGINFO is set.
    if (sigaction(kSignals[i], nullptr, &previous[i]) != 0 ||
        (previous[i].sa_flags & SA_SIGINFO) != 0 || previous[i].sa_handler != SIG_DFL)
      continue;
    struct sigaction note {};
    note.sa_handler = Note;
    sigemptyset(&note.sa_mask);
    note.sa_flags = SA_RESTART;
    taken[i] = sigaction(kSignals[i], &note, nullptr) == 0;
  }
}

DeferredTermination::~DeferredTermination() {
  if (guards.fetch_sub(1) != 1) return;
  for (std::size_t i = 0; i < std::size(kSignals); ++i) {
    if (taken[i]) sigaction(kSignals[i], &previous[i], nullptr);
  }
  // Comes after the restoring loop, so the default action receives the signal instead of Note.
  if (const int signal = requested.exchange(0); signal != 0) std::raise(signal);
}

void ThrowIfTerminationRequested() {
  if (requested.load() != 0) throw TerminationRequested();
}

}  // namespace tamboro
