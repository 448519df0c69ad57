/*
 * Renders the loop block by block into a WAV file. The menu command stops the sound, switches the
 * metronome off and asks for a path; ExportWav then writes a header with an empty data size,
 * appends the blocks and patches the two sizes before committing. The engine state is shared with
 * other users of the engine lock, so it is read and rendered under the lock, while file output
 * happens outside it.
 */
#include "audio/WavExport.h"

#include <algorithm>
#include <array>
#include <bit>
#include <vector>

#include "engine/Clock.h"
#include "engine/EngineLock.h"
#include "files/CommandSteps.h"

namespace tamboro {

namespace {

constexpr char kWavFilter[] = "Wave files (*.wav)|*.wav|All files (*.*)|*.*";
// Two channels of two bytes each.
constexpr int kBytesPerFrame = 4;

// mixBuffer is written as it lies in memory, which is the file's byte order only here.
static_assert(std::endian::native == std::endian::little);

// WAV fields are little-endian, so the low byte goes first: 4 becomes 04 00.
void Put16(uint8_t* at, uint16_t value) {
  at[0] = static_cast<uint8_t>(value);
  at[1] = static_cast<uint8_t>(value >> 8);
}

void Put32(uint8_t* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

// Switches the metronome off for its lifetime.
class MetronomeOff {
 public:
  explicit MetronomeOff(EngineState& state) : state_(state), saved_(state.metronomeOn) {
    state_.metronomeOn = false;
  }
  ~MetronomeOff() { state_.metronomeOn = saved_; }
  MetronomeOff(const MetronomeOff&) = delete;
  MetronomeOff& operator=(const MetronomeOff&) = delete;

 private:
  EngineState& state_;
  bool saved_;
};

}  // namespace

void WriteWaveHeader(AtomicFileWriter& file, int32_t sampleRate) {
  std::array<uint8_t, kWaveHeaderBytes> header{};
  std::copy_n("RIFF", 4, header.begin());
  // The RIFF size leaves out its own eight leading bytes: 44 - 8 = 36 while there is no data.
  Put32(&header[4], 36);
  std::copy_n("WAVEfmt ", 8, header.begin() + 8);
  Put32(&header[16], 16);
  Put16(&header[20], 1);  // PCM
  Put16(&header[22], 2);  // channels
  Put32(&header[24], static_cast<uint32_t>(sampleRate));
  // Bytes per second: a rate of 44100 gives 176400.
  Put32(&header[28], static_cast<uint32_t>(sampleRate) * kBytesPerFrame);
  Put16(&header[32], kBytesPerFrame);
  Put16(&header[34], 16);
  std::copy_n("data", 4, header.begin() + 36);
  Put32(&header[40], 0);
  file.Write(header.data(), header.size());
}

// Offsets 4 and 40 are the two size fields that WriteWaveHeader filled for an empty file.
void PatchWaveSizes(AtomicFileWriter& file, uint32_t dataBytes) {
  uint8_t size[4];
  Put32(size, dataBytes + 36);
  file.WriteAt(4, size, 4);
  Put32(size, dataBytes);
  file.WriteAt(40, size, 4);
}

void ExportWav(EngineState& s, CommandHost& host, const std::string& path) {
  // Each block is rendered under the engine lock and written without it.
  EngineUnlocked unlocked;
  AtomicFileWriter file(path);
  int64_t frameCount = 0;
  int32_t sampleRate = 0;
  {
    EngineLock lock;
    // Widened before multiplying, so the product is formed in 64 bits.
    frameCount = static_cast<int64_t>(s.barLength) * s.barCount;
    sampleRate = s.sampleRate;
  }
  WriteWaveHeader(file, sampleRate);
  // Has to come before the first RenderBlock, so that rendering begins at the start of the loop.
  host.RewindPlayback();
  std::vector<int16_t> block(s.mixBuffer.size());
  // The last block is rendered whole but written only up to the end of the last bar.
  for (int64_t written = 0; written < frameCount;) {
    int64_t frames = 0;
    {
      EngineLock lock;
      RenderBlock(s, host);
      // With 1000 frames and a buffer of 256, the fourth block contributes only 232.
      frames = std::min<int64_t>(frameCount - written, s.bufferSize);
      // Copied out, since mixBuffer may only be read under the lock; two samples per frame.
      std::copy_n(s.mixBuffer.begin(), frames * 2, block.begin());
    }
    file.Write(block.data(), static_cast<std::size_t>(frames) * kBytesPerFrame);
    written += frames;
  }
  PatchWaveSizes(file, static_cast<uint32_t>(frameCount * kBytesPerFrame));
  // Comes last, so a failure in any step above leaves the file uncommitted.
  file.Commit();
}

void ExportWAV1Click(EngineState& s, CommandHost& host) {
  WithSoundStopped(host, [&] {
    MetronomeOff metronomeOff(s);
    const auto path = host.AskSaveFileName({"Export Wav", "wav", kWavFilter, ""});
    if (!path || !MayOverwrite(host, *path)) return;
    // Set after the questions, so the user answers them with the normal cursor.
    BusyCursor busy(host);
    ExportWav(s, host, *path);
  });
}

}  // namespace tamboro
