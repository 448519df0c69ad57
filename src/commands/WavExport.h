#pragma once
// "Export WAV": one pass of the loop rendered through RenderBlock into a 44100 Hz stereo
// 16-bit WAV file, written with a canonical 44-byte header.

#include <cstdint>
#include <string>

#include "commands/CommandHost.h"
#include "engine/EngineState.h"
#include "platform/AtomicFileWriter.h"
#include "platform/PcmWaveHeader.h"

namespace tamboro {

// Switches the metronome off for its lifetime.
class MetronomeOff {
 public:
  explicit MetronomeOff(EngineState& state) : state_(state), saved_(state.song.metronomeOn) {
    state_.song.metronomeOn = false;
  }
  ~MetronomeOff() { state_.song.metronomeOn = saved_; }
  MetronomeOff(const MetronomeOff&) = delete;
  MetronomeOff& operator=(const MetronomeOff&) = delete;

 private:
  EngineState& state_;
  bool saved_;
};

// The menu command: silences, switches the metronome off, asks for a file (and before
// overwriting), exports, then restores the metronome and restarts the sound. On an I/O
// failure the partial file is removed, an older file of the name stays as it was, cursor,
// metronome and sound are restored, and the std::system_error goes on to the caller.
void ExportWAV1Click(EngineState& state, CommandHost& host);

// Rewinds the loop and writes the WAV file of barLength × barCount frames into `file`, as
// ExportWav describes, without committing it. Throws std::system_error.
void WriteLoopWav(EngineState& state, CommandHost& host, AtomicFileWriter& file);

// Rewinds the loop and writes barLength × barCount frames of it at 44100 Hz, as RenderBlock
// makes them from silence (no voice sounding, no delay echo, no momentary effect held), to
// `path`, replacing the file only once complete, whatever rate the engine plays at live. The
// live rate, voices and effects are as before when it returns or throws. The caller has
// switched the metronome off. Throws std::system_error.
void ExportWav(EngineState& state, CommandHost& host, const std::string& path);

}  // namespace tamboro
