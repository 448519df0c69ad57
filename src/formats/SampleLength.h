#pragma once
// How long a sample may be, and the reading of a whole sample a chunk at a time. Drum samples
// last seconds: a file that yields more than a minute is cut after it, so no sample, however
// small its file or whatever its header claims, can take all memory.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tamboro {

constexpr int64_t kSampleSecondsLimit = 60;
// A minute of stereo at 192 kHz: what a file of more channels or a higher rate is cut at.
constexpr int64_t kSampleValueLimit = kSampleSecondsLimit * 192000 * 2;

// The frames a sample of `rate` and `channels` keeps at most (at least 1).
inline int64_t SampleFrameLimit(int64_t rate, int64_t channels) {
  return std::max<int64_t>(1, std::min(kSampleSecondsLimit * std::max<int64_t>(rate, 1),
                                       kSampleValueLimit / std::max<int64_t>(channels, 1)));
}

// The line that says a sample was cut: its path in double quotes and where it was cut.
std::string SampleCutText(const std::string& path, int64_t rate, int64_t channels);

template <class Value>
struct SampleData {
  std::unique_ptr<Value[]> values;  // interleaved, room for at least one
  int64_t count = 0;                // values
  bool cut = false;                 // the file holds more than SampleFrameLimit frames
};

// The whole of what `reader` (a TPCMWaveReader or a TSndFileReader) gives, a chunk at a time:
// the first `kept` of each frame's `channels` values, each turned by `convert`. Room is made
// for reader.FrameRoom() frames (what the file's size can back) and grows as the file yields
// more, up to SampleFrameLimit; no copy of the whole file in another type is made.
template <class Value, class Reader, class Convert>
SampleData<Value> ReadWholeSample(Reader& reader, int32_t rate, int32_t channels, int32_t kept,
                                  Convert convert) {
  constexpr int32_t kChunkFrames = 4096;
  const int64_t limit = SampleFrameLimit(rate, channels);
  int64_t room = std::clamp<int64_t>(reader.FrameRoom(), 1, limit);
  std::vector<float> chunk(static_cast<size_t>(kChunkFrames) * channels);
  SampleData<Value> sample;
  sample.values = std::make_unique_for_overwrite<Value[]>(static_cast<size_t>(room * kept));
  int64_t frames = 0;
  while (frames < limit) {
    const auto wanted = static_cast<int32_t>(std::min<int64_t>(kChunkFrames, limit - frames));
    const int32_t read = reader.ReadFloats(chunk.data(), wanted);
    if (read == 0) break;
    if (frames + read > room) {
      const int64_t grown = std::min(std::max(frames + read, 2 * room), limit);
      auto larger = std::make_unique_for_overwrite<Value[]>(static_cast<size_t>(grown * kept));
      std::copy(sample.values.get(), sample.values.get() + frames * kept, larger.get());
      sample.values = std::move(larger);
      room = grown;
    }
    Value* to = sample.values.get() + frames * kept;
    for (const float* frame = chunk.data(); frame < chunk.data() + int64_t{read} * channels;
         frame += channels)
      for (int32_t c = 0; c < kept; ++c) *to++ = convert(frame[c]);
    frames += read;
  }
  sample.cut = frames == limit && reader.ReadFloats(chunk.data(), 1) > 0;
  sample.count = frames * kept;
  return sample;
}

}  // namespace tamboro
