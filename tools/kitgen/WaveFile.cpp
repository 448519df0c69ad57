/*
 * Samples are first converted to bytes in memory, then written through the stream to a temporary
 * file. That file's size is checked once the stream is gone, and only then is it renamed to the
 * requested path. An error before the rename removes the temporary file and is rethrown with its
 * path in front.
 */
#include "WaveFile.h"

#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "formats/WaveStream.h"
#include "platform/WaveFormat.h"

namespace kitgen {
namespace {

// 8-bit WAV data is unsigned around 128; wider data is signed two's complement, little-endian.
void PutSample(std::vector<std::uint8_t>& out, float value, int bits) {
  // fmin and fmax pass over a NaN, so it ends up as 1.0 instead of reaching the integer cast,
  // where it would be undefined.
  const double clamped = std::fmax(-1.0, std::fmin(1.0, static_cast<double>(value)));
  // Full scale is symmetric: 16 bits span -32767 to 32767, and 8 bits become 1 to 255 after the
  // offset.
  const double full = std::ldexp(1.0, bits - 1) - 1.0;
  const auto level = static_cast<std::int32_t>(std::nearbyint(clamped * full));
  const auto word = static_cast<std::uint32_t>(bits == 8 ? level + 128 : level);
  for (int i = 0; i < bits / 8; ++i) out.push_back(static_cast<std::uint8_t>(word >> (8 * i)));
}

}  // namespace

void WriteWave(const std::filesystem::path& path, const TWaveFormat& format,
               std::span<const float> interleaved) {
  if (format.bits != 8 && format.bits != 16 && format.bits != 24) {
    throw std::runtime_error("unsupported sample size " + std::to_string(format.bits));
  }
  std::vector<std::uint8_t> data;
  data.reserve(interleaved.size() * format.bits / 8);
  for (float value : interleaved) PutSample(data, value, format.bits);

  const tamboro::WaveFormatEx wave =
      tamboro::MakePcmFormat(format.rate, static_cast<std::uint16_t>(format.channels),
                             static_cast<std::uint16_t>(format.bits));
  const auto frames = static_cast<std::int32_t>(interleaved.size() / format.channels);
  std::filesystem::path partial = path;
  // This appends to the file name itself, so the temporary file shares the target's folder and the
  // rename need not cross file systems.
  partial += ".partial";
  try {
    {
      tamboro::TFileWaveStream stream(partial.string(), &wave);
      if (stream.Write(data.data(), frames) != frames) throw std::runtime_error("short write");
    }
    // The stream settles its sizes on destruction and cannot report a failure there; the
    // file's length tells whether everything reached the disk.
    const std::uintmax_t expected =
        8 + 4 + 8 + tamboro::kWaveFormatExBytes + 8 + data.size() + data.size() % 2;
    // RIFF chunks are padded to even length, so a single mono 24-bit frame of 3 bytes counts as 4.
    if (std::filesystem::file_size(partial) != expected) throw std::runtime_error("incomplete");
  } catch (const std::exception& error) {
    // The error_code overload does not throw, so a failed removal cannot replace the original
    // error.
    std::error_code ignored;
    std::filesystem::remove(partial, ignored);
    throw std::runtime_error(partial.string() + ": " + error.what());
  }
  std::filesystem::rename(partial, path);
}

}  // namespace kitgen
