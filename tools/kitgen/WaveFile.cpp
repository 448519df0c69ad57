#include "WaveFile.h"

#include <cmath>
#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace kitgen {
namespace {

void PutLittleEndian(std::vector<char>& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

void PutTag(std::vector<char>& out, const char (&tag)[5]) { out.insert(out.end(), tag, tag + 4); }

// 8-bit WAV data is unsigned around 128; wider data is signed two's complement.
void PutSample(std::vector<char>& out, float value, int bits) {
  const double clamped = std::fmax(-1.0, std::fmin(1.0, static_cast<double>(value)));
  const double full = std::ldexp(1.0, bits - 1) - 1.0;
  const auto level = static_cast<std::int32_t>(std::nearbyint(clamped * full));
  if (bits == 8) {
    PutLittleEndian(out, static_cast<std::uint32_t>(level + 128), 1);
  } else {
    PutLittleEndian(out, static_cast<std::uint32_t>(level), bits / 8);
  }
}

}  // namespace

void WriteWave(const std::filesystem::path& path, const TWaveFormat& format,
               std::span<const float> interleaved) {
  if (format.bits != 8 && format.bits != 16 && format.bits != 24) {
    throw std::runtime_error("unsupported sample size " + std::to_string(format.bits));
  }
  const std::uint32_t blockAlign = format.channels * format.bits / 8;
  const std::uint32_t dataBytes = interleaved.size() * format.bits / 8;
  const std::uint32_t padding = dataBytes % 2;

  std::vector<char> bytes;
  bytes.reserve(44 + dataBytes + padding);
  PutTag(bytes, "RIFF");
  PutLittleEndian(bytes, 36 + dataBytes + padding, 4);
  PutTag(bytes, "WAVE");
  PutTag(bytes, "fmt ");
  PutLittleEndian(bytes, 16, 4);
  PutLittleEndian(bytes, 1, 2);  // integer PCM
  PutLittleEndian(bytes, format.channels, 2);
  PutLittleEndian(bytes, format.rate, 4);
  PutLittleEndian(bytes, format.rate * blockAlign, 4);
  PutLittleEndian(bytes, blockAlign, 2);
  PutLittleEndian(bytes, format.bits, 2);
  PutTag(bytes, "data");
  PutLittleEndian(bytes, dataBytes, 4);
  for (float value : interleaved) PutSample(bytes, value, format.bits);
  if (padding != 0) bytes.push_back(0);

  std::filesystem::path partial = path;
  partial += ".partial";
  {
    std::ofstream file(partial, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    file.close();
    if (!file) throw std::runtime_error("cannot write " + partial.string());
  }
  std::filesystem::rename(partial, path);
}

}  // namespace kitgen
