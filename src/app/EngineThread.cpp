#include "app/EngineThread.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>

#include "engine/EngineLock.h"
#include "platform/RealtimePriority.h"

namespace tamboro {
namespace {

// Below RtAudio's callback thread (70), which must never wait for the engine, and above
// everything a desktop runs.
constexpr int kEnginePriority = 60;

}  // namespace

EngineThread::EngineThread() : context_(std::make_unique<QObject>()) {
  thread_.setObjectName("engine");
  context_->moveToThread(&thread_);
  QObject::connect(&thread_, &QThread::started,
                   [] { RequestRealtimePriority("engine thread", kEnginePriority); });
  thread_.start();
}

EngineThread::~EngineThread() {
  thread_.quit();
  thread_.wait();
}

void EngineThread::Run(const std::function<void()>& work) {
  if (QThread::currentThread() == &thread_) {
    work();
    return;
  }
  // The engine thread may need the lock to finish what it is doing: a caller holding it would
  // wait for ever.
  if (EngineLockHeld()) {
    std::fprintf(stderr, "tamboro: engine lock: held while waiting for the engine thread\n");
    std::abort();
  }
  QMetaObject::invokeMethod(context_.get(), work, Qt::BlockingQueuedConnection);
}

void EngineThread::Drain() {
  Run([] { QCoreApplication::sendPostedEvents(); });
}

}  // namespace tamboro
