/*
 * Builds WAV files byte by byte for tests, and gives them a temporary directory to live in. The
 * append helpers write the numbers, `FmtBody` makes a format chunk's content, and `RiffFile` wraps
 * chunks into a file, which `PcmWave` does for the plain PCM case. Sizes and fields can be given
 * wrong values on purpose, since nothing here checks them.
 */
#include "support/WavBuilder.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace tamboro::testing {

// Low byte first, as RIFF wants: 0x1234 becomes 34 12.
void Append16(Bytes& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

void Append32(Bytes& out, uint32_t v) {
  Append16(out, static_cast<uint16_t>(v));
  Append16(out, static_cast<uint16_t>(v >> 16));
}

Bytes FmtBody(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, uint16_t blockAlign,
              bool withCbSize, const Bytes& extra) {
  Bytes b;
  Append16(b, tag);
  Append16(b, channels);
  Append32(b, rate);
  Append32(b, rate * blockAlign);
  Append16(b, blockAlign);
  Append16(b, bits);
  // Without the size field `extra` is ignored and the body is 16 bytes; with it and an empty
  // `extra`, 18.
  if (withCbSize) {
    Append16(b, static_cast<uint16_t>(extra.size()));
    b.insert(b.end(), extra.begin(), extra.end());
  }
  return b;
}

Bytes RiffFile(const std::vector<Chunk>& chunks, const std::string& form, int64_t riffSize) {
  Bytes body(form.begin(), form.end());
  for (const Chunk& c : chunks) {
    body.insert(body.end(), c.id.begin(), c.id.end());
    Append32(body, static_cast<uint32_t>(c.body.size()));
    body.insert(body.end(), c.body.begin(), c.body.end());
    // The pad byte keeps chunks on even offsets. It is missing from the chunk's own size but
    // counts in the RIFF size: form plus one 3-byte chunk gives 4 + 8 + 3 + 1 = 16.
    if (c.body.size() % 2 != 0) body.push_back(0);
  }
  Bytes out{'R', 'I', 'F', 'F'};
  // A negative `riffSize` means the real size; any other value is written as given, even if it is
  // false.
  Append32(out,
           riffSize >= 0 ? static_cast<uint32_t>(riffSize) : static_cast<uint32_t>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

Bytes PcmWave(uint16_t channels, uint32_t rate, uint16_t bits, const Bytes& data) {
  // Bits are rounded up to whole bytes: 12-bit stereo gives 2 * 2 = 4.
  const auto align = static_cast<uint16_t>(channels * ((bits + 7) / 8));
  return RiffFile({{"fmt ", FmtBody(1, channels, rate, bits, align)}, {"data", data}});
}

void WriteBytes(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

Bytes ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

uint32_t Load32(const Bytes& bytes, size_t offset) {
  // `at` throws when fewer than four bytes remain at `offset`.
  return static_cast<uint32_t>(bytes.at(offset)) |
         static_cast<uint32_t>(bytes.at(offset + 1)) << 8 |
         static_cast<uint32_t>(bytes.at(offset + 2)) << 16 |
         static_cast<uint32_t>(bytes.at(offset + 3)) << 24;
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tamboro-XXXXXX").string();
  // `mkdtemp` replaces the X's in place, so `pattern` then holds the real name.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The directory itself comes first, since the walk below has to open it.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  // Tests may leave read-only entries behind; make them removable first.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    // A directory is visited before its content, so it is opened up before the iterator steps into
    // it.
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
  }
  std::filesystem::remove_all(path_, ignored);
}

bool RunCommand(const std::string& command) { return std::system(command.c_str()) == 0; }

}  // namespace tamboro::testing
