#pragma once
// Builds WAV files byte by byte for tests (any chunk order, any format fields, damaged
// headers), independently of the code under test, and a self-removing temp folder.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tamboro::testing {

using Bytes = std::vector<uint8_t>;

void Append16(Bytes& out, uint16_t v);
void Append32(Bytes& out, uint32_t v);

struct Chunk {
  std::string id;  // four characters
  Bytes body;
};

// The body of a "fmt " chunk: 16 bytes, then cbSize and the extra bytes when withCbSize.
Bytes FmtBody(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, uint16_t blockAlign,
              bool withCbSize = false, const Bytes& extra = {});

// "RIFF", size (file length − 8 unless given), form type, then the chunks, each padded to
// an even length.
Bytes RiffFile(const std::vector<Chunk>& chunks, const std::string& form = "WAVE",
               int64_t riffSize = -1);

// A plain PCM file: fmt of 16 bytes, then data.
Bytes PcmWave(uint16_t channels, uint32_t rate, uint16_t bits, const Bytes& data);

void WriteBytes(const std::filesystem::path& path, const Bytes& bytes);
Bytes ReadBytes(const std::filesystem::path& path);
uint32_t Load32(const Bytes& bytes, size_t offset);

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// Runs a shell command; true when it exits with 0.
bool RunCommand(const std::string& command);

}  // namespace tamboro::testing
