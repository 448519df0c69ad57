/*
 * Shows errors in a modal box and, in builds with the lock check, aborts when an event loop goes
 * to sleep under the engine lock.
 */
#include "app/HandlerGuard.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <cstdlib>

#include "engine/EngineLock.h"

namespace tamboro {

void ShowErrorBox(QWidget* parent, const char* message) {
  QMessageBox::critical(parent, QApplication::applicationName(), QString::fromUtf8(message));
}

void CheckNoEventLoopUnderEngineLock() {
#ifdef TAMBORO_LOCK_CHECK
  QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
  // A thread without a dispatcher gets no check, so the application object must exist before this
  // call.
  if (dispatcher == nullptr) return;
  QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, [] {
    if (!EngineLockHeld()) return;
    std::fprintf(stderr, "tamboro: engine lock: an event loop waits while the lock is held\n");
    std::abort();
  });
#endif
}

}  // namespace tamboro
