#include "commands/WavExport.h"

#include <algorithm>
#include <bit>
#include <vector>

#include "commands/CommandSteps.h"
#include "engine/Clock.h"
#include "engine/EngineLock.h"
#include "platform/AtomicFileWriter.h"

namespace tamboro {

namespace {

constexpr char kWavFilter[] = "Wave files (*.wav)|*.wav|All files (*.*)|*.*";
constexpr int kBytesPerFrame = 4;

// mixBuffer is written as it lies in memory, which is the file's byte order only here.
static_assert(std::endian::native == std::endian::little);

}  // namespace

void ExportWav(EngineState& s, CommandHost& host, const std::string& path) {
  // Each block is rendered under the engine lock, as the engine thread renders, and written
  // without it.
  AtomicFileWriter file(path);
  const auto [frameCount, sampleRate] = LockedChange(
      [&s] { return std::pair{static_cast<int64_t>(s.barLength) * s.barCount, s.sampleRate}; });
  // The length is known before the first frame, so the header carries its final sizes and
  // the file is written front to back (a pipe or a device can take it too).
  const auto header = PcmWaveHeader(static_cast<uint32_t>(sampleRate), 2,
                                    static_cast<uint32_t>(frameCount * kBytesPerFrame));
  file.Write(header.data(), header.size());
  host.RewindPlayback();
  std::vector<int16_t> block(s.mixBuffer.size());
  // The last block is rendered whole but written only up to the end of the last bar.
  for (int64_t written = 0; written < frameCount;) {
    int64_t frames = 0;
    {
      EngineLock lock(EngineLock::Holder::renderer);
      RenderBlock(s, host);
      frames = std::min<int64_t>(frameCount - written, BlockFrames(s));
      std::copy_n(s.mixBuffer.begin(), frames * 2, block.begin());
    }
    file.Write(block.data(), static_cast<std::size_t>(frames) * kBytesPerFrame);
    written += frames;
  }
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
