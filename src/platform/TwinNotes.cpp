/*
 * Checks a note against the 32 entries in recent_ and stores it there only when it repeats none of
 * them.
 */
#include "platform/TwinNotes.h"

namespace tamboro {

bool TwinNotes::IsTwin(int source, const MidiNote& note) noexcept {
  for (Taken& taken : recent_) {
    // Can be negative: the sources are drained in turn, so the note taken later may have arrived
    // first.
    const int64_t apart = note.timeNs - taken.note.timeNs;
    if (taken.paired || taken.source == source || taken.note.note != note.note ||
        taken.note.velocity != note.velocity || apart > kWindowNs || apart < -kWindowNs)
      continue;
    taken.paired = true;
    return true;
  }
  recent_[next_++ % recent_.size()] = {note, source, false};
  return false;
}

}  // namespace tamboro
