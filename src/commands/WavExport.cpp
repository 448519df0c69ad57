#include "commands/WavExport.h"

#include <algorithm>
#include <array>
#include <bit>
#include <tuple>
#include <vector>

#include "commands/CommandSteps.h"
#include "engine/Clock.h"
#include "engine/SampleRate.h"
#include "platform/AtomicFileWriter.h"

namespace tamboro {

namespace {

constexpr char kWavFilter[] = "Wave files (*.wav)|*.wav|All files (*.*)|*.*";
constexpr int kBytesPerFrame = 4;

// mixBuffer is written as it lies in memory, which is the file's byte order only here.
static_assert(std::endian::native == std::endian::little);

// An export is one pass of the loop from silence at the files' rate, whatever sounds live and
// whatever rate the device plays at: for the object's lifetime no voice sounds, no momentary
// effect is held (their lines and rings are then left alone) and the engine runs at 44100 Hz;
// the live rate, voices and effects come back at its end. Nothing renders meanwhile: the window
// stops the sound around an export, and the command-line tool has no sound.
class LiveSoundSetAside {
 public:
  explicit LiveSoundSetAside(EngineState& state) : state_(state) {
    voices_ = state_.render.voices;
    effects_ = {state_.render.stutterOn, state_.render.flangerOn, state_.render.reverseArmed,
                state_.render.reverseActive, state_.render.reverseReleased};
    ClearVoices(state_);
    state_.render.stutterOn = state_.render.flangerOn = false;
    state_.render.reverseArmed = state_.render.reverseActive = state_.render.reverseReleased =
        false;
    liveRate_ = state_.sampleRate;
    if (liveRate_ != kFileSampleRate) switched_ = SetSampleRate(state_, kFileSampleRate);
  }
  ~LiveSoundSetAside() {
    if (switched_) static_cast<void>(SetSampleRate(state_, liveRate_));
    state_.render.voices = voices_;
    std::tie(state_.render.stutterOn, state_.render.flangerOn, state_.render.reverseArmed,
             state_.render.reverseActive, state_.render.reverseReleased) = effects_;
  }
  LiveSoundSetAside(const LiveSoundSetAside&) = delete;
  LiveSoundSetAside& operator=(const LiveSoundSetAside&) = delete;

 private:
  EngineState& state_;
  std::array<TVoice, kVoiceCount> voices_;
  std::tuple<bool, bool, bool, bool, bool> effects_;
  int32_t liveRate_ = 0;
  bool switched_ = false;
};

}  // namespace

void WriteLoopWav(EngineState& s, CommandHost& host, AtomicFileWriter& file) {
  const LiveSoundSetAside fromSilence(s);
  const int64_t frameCount = static_cast<int64_t>(s.render.barLength) * s.song.barCount;
  const int32_t sampleRate = s.sampleRate;
  // The length is known before the first frame, so the header carries its final sizes and
  // the file is written front to back (a pipe or a device can take it too).
  const auto header = PcmWaveHeader(static_cast<uint32_t>(sampleRate), 2,
                                    static_cast<uint32_t>(frameCount * kBytesPerFrame));
  file.Write(header.data(), header.size());
  host.RewindPlayback();
  // The last block is rendered whole but written only up to the end of the last bar.
  for (int64_t written = 0; written < frameCount;) {
    RenderBlock(s, host);
    const int64_t frames = std::min<int64_t>(frameCount - written, BlockFrames(s));
    file.Write(s.render.mixBuffer.data(), static_cast<std::size_t>(frames) * kBytesPerFrame);
    written += frames;
  }
}

void ExportWav(EngineState& s, CommandHost& host, const std::string& path) {
  AtomicFileWriter file(path);
  WriteLoopWav(s, host, file);
  file.Commit();
}

void ExportWAV1Click(EngineState& s, CommandHost& host) {
  WithSoundStopped(host, [&] {
    MetronomeOff metronomeOff(s);
    const auto path = host.AskSaveFileName({"Export Wav", "wav", kWavFilter, ""});
    if (!path || !MayOverwrite(host, *path)) return;
    BusyCursor busy(host);
    ExportWav(s, host, *path);
  });
}

}  // namespace tamboro
