#pragma once
// Sample files in the formats that are not WAV (FLAC, Ogg Vorbis, Opus, AIFF/AIFC, CAF, W64),
// read through libsndfile. Integer PCM is read at the file's own depth and turned into floats
// exactly as the WAV reader turns PCM of that depth, so a FLAC file and the WAV file decoded
// from it give the same values; float and lossy formats come as libsndfile's floats.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

typedef struct sf_private_tag SNDFILE;

namespace tamboro {

class TSndFileReader {
 public:
  // Opens the file; a TamboroError with libsndfile's reason when it cannot be read.
  explicit TSndFileReader(const std::string& path);
  ~TSndFileReader();
  TSndFileReader(const TSndFileReader&) = delete;
  TSndFileReader& operator=(const TSndFileReader&) = delete;

  // Up to `count` frames (count > 0) as floats, interleaved; 0 at the end.
  int32_t ReadFloats(float* destination, int32_t count);

  // The frames to make room for at first: what the file says it holds, at least 1, and no
  // more than its size can back or a sample may last.
  int64_t FrameRoom() const;

  int32_t rate() const { return rate_; }
  int32_t channels() const { return channels_; }

 private:
  SNDFILE* file_ = nullptr;
  int32_t rate_ = 0;
  int32_t channels_ = 0;
  int64_t frames_ = 0;
  int64_t fileBytes_ = 0;
  uint16_t bits_ = 0;  // 0: read as floats
  std::vector<int32_t> ints_;
};

// Whether the file is for Tamboro's own WAV reader: it starts as a RIFF file (RIFF, RIFX or
// RF64, in any case; Wave64 excepted), cannot be opened, or is too short to tell. Everything
// else goes to TSndFileReader: the format is told by the contents, never by the name.
bool IsRiffWave(const std::string& path);

// Decodes a whole sample file of any format: the floats (interleaved), the file's rate and
// channel count, and the number of floats. A file longer than a sample may last is cut, and
// says so through `cut` when given.
std::unique_ptr<float[]> LoadSampleAsFloat(const std::string& path, int32_t& sampleRate,
                                           int32_t& channels, int32_t& count, bool* cut = nullptr);

}  // namespace tamboro
