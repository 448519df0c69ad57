#pragma once
// Helpers for tests of the audio devices and the wave output: a Qt core application for the
// posted notifications, and an event pump that stops when a condition holds.

#include <chrono>
#include <functional>

namespace tamboro::test {

// Creates the process's QCoreApplication unless one exists.
void EnsureCoreApplication();

// Delivers posted events until `done` holds. The guard only keeps a broken device from hanging
// the test; the result says whether `done` was reached.
bool PumpUntil(const std::function<bool()>& done,
               std::chrono::milliseconds guard = std::chrono::seconds(20));

// Delivers every event posted so far.
void PumpPosted();

}  // namespace tamboro::test
