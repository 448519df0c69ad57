#include "formats/SndFileReader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>

#include "formats/PCMWaveReader.h"
#include "formats/PcmValue.h"
#include "formats/SampleLength.h"
#include "formats/SndFileLibrary.h"
#include "platform/RegularFile.h"
#include "platform/TamboroError.h"

namespace tamboro {

namespace {

// The depth at which integer PCM is read, or 0 for formats read as floats.
uint16_t IntegerBits(int format) {
  switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
      return 8;
    case SF_FORMAT_PCM_16:
    case SF_FORMAT_ALAC_16:
      return 16;
    case SF_FORMAT_ALAC_20:
      return 20;
    case SF_FORMAT_PCM_24:
    case SF_FORMAT_ALAC_24:
      return 24;
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_ALAC_32:
      return 32;
    default:
      return 0;
  }
}

// libsndfile gives integers scaled to 32 bits; back to the stored value, 8-bit ones unsigned
// as in a WAV file.
int32_t StoredValue(int32_t scaled, uint16_t bits) {
  if (bits == 8) return (scaled >> 24) + 128;
  return scaled >> (32 - bits);
}

}  // namespace

TSndFileReader::TSndFileReader(const std::string& path) {
  const SndFileFunctions& sf = SndFile();
  const int fd = OpenRegularFile(path);
  if (fd < 0) throw TamboroError("Error: file could not be opened!");
  struct stat status {};
  if (::fstat(fd, &status) == 0) fileBytes_ = static_cast<int64_t>(status.st_size);
  SF_INFO info{};
  file_ = sf.sf_open_fd(fd, SFM_READ, &info, SF_TRUE);
  if (file_ == nullptr) {
    const std::string reason = sf.sf_strerror(nullptr);
    ::close(fd);
    throw TamboroError("Cannot read this sample file (" + reason + ")");
  }
  rate_ = info.samplerate;
  channels_ = info.channels;
  frames_ = info.frames;
  bits_ = IntegerBits(info.format);
  if (channels_ < 1 || rate_ < 1) {
    sf.sf_close(file_);
    throw TamboroError("Error 07: Unsupported sample format.");
  }
  // Float data passes unchanged, as in a float WAV file.
  sf.sf_command(file_, SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);
}

TSndFileReader::~TSndFileReader() { SndFile().sf_close(file_); }

// A header may leave the length open (FLAC, Ogg) or claim anything: the room made at first is
// never more frames than the file has bytes, nor more than a sample may last. A file of
// small compressed frames yields more, and the output grows for it.
int64_t TSndFileReader::FrameRoom() const {
  return std::clamp<int64_t>(std::min({frames_, fileBytes_, SampleFrameLimit(rate_, channels_)}), 1,
                             INT32_MAX / std::max(channels_, 1));
}

int32_t TSndFileReader::ReadFloats(float* destination, int32_t count) {
  const size_t values = static_cast<size_t>(count) * static_cast<size_t>(channels_);
  const SndFileFunctions& sf = SndFile();
  if (bits_ == 0) return static_cast<int32_t>(sf.sf_readf_float(file_, destination, count));
  ints_.resize(values);
  const auto read = static_cast<int32_t>(sf.sf_readf_int(file_, ints_.data(), count));
  const size_t got = static_cast<size_t>(read) * static_cast<size_t>(channels_);
  for (size_t i = 0; i < got; ++i) destination[i] = PcmValue(StoredValue(ints_[i], bits_), bits_);
  return read;
}

bool IsRiffWave(const std::string& path) {
  const int fd = OpenRegularFile(path);
  if (fd < 0) return true;  // the WAV path reports what is wrong with it
  char head[12] = {};
  const ssize_t read = ::pread(fd, head, sizeof head, 0);
  ::close(fd);
  const size_t got = read > 0 ? static_cast<size_t>(read) : 0;
  auto tagIs = [&](int at, const char* tag) {
    for (int i = 0; i < 4; ++i) {
      if (std::toupper(static_cast<unsigned char>(head[at + i])) != tag[i]) return false;
    }
    return true;
  };
  // Sony's Wave64 starts with the GUID whose first bytes spell "riff".
  if (got == sizeof head && std::memcmp(head, "riff\x2E\x91\xCF\x11", 8) == 0) return false;
  // Every other RIFF-like file, and one too short to tell, stays with the WAV path, which
  // says what is wrong with it as it always did.
  return got < sizeof head || tagIs(0, "RIFF") || tagIs(0, "RIFX") || tagIs(0, "RF64");
}

std::unique_ptr<float[]> LoadSampleAsFloat(const std::string& path, int32_t& sampleRate,
                                           int32_t& channels, int32_t& count, bool* cut) {
  if (IsRiffWave(path)) return LoadWaveAsFloat(path, sampleRate, channels, count, cut);
  TSndFileReader reader(path);
  sampleRate = reader.rate();
  channels = reader.channels();
  SampleData<float> sample = ReadWholeSample<float>(reader, sampleRate, channels, channels,
                                                    [](float value) { return value; });
  count = static_cast<int32_t>(sample.count);
  if (cut != nullptr) *cut = sample.cut;
  return std::move(sample.values);
}

}  // namespace tamboro
