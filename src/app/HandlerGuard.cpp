/*
 * Shows errors in a modal box and, in checking builds, hooks the event dispatcher to catch waits
 * inside a change.
 */
#include "app/HandlerGuard.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <cstdlib>

#include "engine/SoundPath.h"

namespace tamboro {

void ShowErrorBox(QWidget* parent, const char* message) {
  QMessageBox::critical(parent, QApplication::applicationName(), QString::fromUtf8(message));
}

void CheckNoEventLoopOnTheSoundPath() {
#ifdef TAMBORO_SOUND_PATH_CHECK
  QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
  // A thread without a dispatcher gets no check, so the application object has to exist before
  // this call.
  if (dispatcher == nullptr) return;
  QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, [] {
    if (!OnSoundPath()) return;
    std::fprintf(stderr, "tamboro: sound path: an event loop waits inside a change\n");
    std::abort();
  });
#endif
}

}  // namespace tamboro
