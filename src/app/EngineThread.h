#pragma once
// The thread that runs the audio cycle. The wave output is created and used on it, so the
// device's done notifications wake this thread, not the GUI thread's event loop: blocks are
// answered while the GUI thread paints, sits in a dialog or stalls. It asks for real-time
// priority at its start. The main window owns it; it ends with the main window.

#include <QThread>
#include <functional>
#include <memory>

namespace tamboro {

class EngineThread {
 public:
  EngineThread();
  ~EngineThread();
  EngineThread(const EngineThread&) = delete;
  EngineThread& operator=(const EngineThread&) = delete;

  // Runs `work` on the engine thread and returns when it is done. Notifications that reached
  // the thread before the call are handled first. The caller must not hold the engine lock.
  void Run(const std::function<void()>& work);

  // Handles on the engine thread every notification that has reached it: after a device was
  // closed, its late done events are answered before anything else happens.
  void Drain();

 private:
  QThread thread_;
  std::unique_ptr<QObject> context_;  // lives on the thread; receives the work
};

}  // namespace tamboro
