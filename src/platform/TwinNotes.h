#pragma once
// A controller connected both to the input's own port (by the desktop's tools) and through the
// connection the program makes sends each note twice, once to each, within a moment. Of such a
// pair only the first is played: each source is taken once. Notes of one source are never
// twins of each other, so a fast roll on one pad keeps every hit. Used by the one thread that
// takes the notes; never allocates.

#include <array>
#include <cstdint>

#include "platform/MidiInput.h"

namespace tamboro {

class TwinNotes {
 public:
  // Two deliveries of one note arrive this close together at most.
  static constexpr int64_t kWindowNs = 5'000'000;

  // True when `note`, taken from `source` (0 or 1), repeats a note just taken from the other
  // source; each note is the twin of one other at most.
  bool IsTwin(int source, const MidiNote& note) noexcept;

 private:
  struct Taken {
    MidiNote note;
    int source = -1;
    bool paired = true;  // an empty entry pairs with nothing
  };
  std::array<Taken, 32> recent_{};
  uint32_t next_ = 0;
};

}  // namespace tamboro
