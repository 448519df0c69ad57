#pragma once
// Real-time scheduling for the calling thread, so that a busy desktop does not make it late.

namespace tamboro {

// Asks for SCHED_FIFO at `priority` (1..99) for the calling thread. When the system refuses,
// the thread stays a normal one and, when `who` is given, one line on stderr names it and the
// reason. True when the thread now runs at real-time priority.
bool RequestRealtimePriority(const char* who, int priority);

}  // namespace tamboro
