// libFuzzer target: any bytes as a Standard MIDI File through ReadMidiNotes. A refusal with a
// message is a good outcome; a crash, a sanitizer report, a hang or a runaway allocation is
// a fault, and so is a result that breaks the reader's promises.

#include <cstdint>
#include <cstdlib>

#include "formats/MidiReader.h"
#include "platform/TamboroError.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    const tamboro::MidiNotes midi = tamboro::ReadMidiNotes({data, size});
    if (midi.ticksPerQuarter == 0 || midi.ticksPerQuarter >= 0x8000) std::abort();
    for (size_t i = 0; i < midi.notes.size(); ++i) {
      if (midi.notes[i].note >= 0x80 || midi.notes[i].channel >= 16) std::abort();
      if (i > 0 && midi.notes[i].tick < midi.notes[i - 1].tick) std::abort();
    }
  } catch (const tamboro::TamboroError&) {
  }
  return 0;
}
