#include "support/AudioTestSupport.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

namespace tamboro::test {

void EnsureCoreApplication() {
  if (QCoreApplication::instance() != nullptr) return;
  static int argc = 1;
  static char name[] = "tamboro-test";
  static char* argv[] = {name, nullptr};
  // Lives until the process ends, as Qt expects of its application object.
  static auto* app = new QCoreApplication(argc, argv);
  (void)app;
}

bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds guard) {
  const auto deadline = std::chrono::steady_clock::now() + guard;
  // Sleeps in the event loop between events; the tick only wakes it to look at the guard.
  QTimer tick;
  tick.start(20);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  return true;
}

void PumpPosted() { QCoreApplication::sendPostedEvents(); }

}  // namespace tamboro::test
