/*
 * Changes the scheduling of the calling thread only; a refusal is returned as false and leaves the
 * thread running.
 */
#include "platform/RealtimePriority.h"

#include <pthread.h>
#include <sched.h>

#include <cstdio>
#include <cstring>

namespace tamboro {

bool RequestRealtimePriority(const char* who, int priority) {
  sched_param parameter{};
  parameter.sched_priority = priority;
  // pthread functions return the error code instead of setting errno, hence strerror(error) below.
  const int error = pthread_setschedparam(pthread_self(), SCHED_FIFO, &parameter);
  if (error == 0) return true;
  if (who == nullptr) return false;
  std::fprintf(stderr,
               "tamboro: the %s runs at normal priority: real-time scheduling refused (%s)\n", who,
               std::strerror(error));
  return false;
}

}  // namespace tamboro
