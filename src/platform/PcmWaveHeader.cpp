/*
 * Fills a zeroed array field by field at fixed offsets. The two size fields are left to
 * SetPcmWaveSizes, which can also patch an existing header once the data length is known.
 */
#include "platform/PcmWaveHeader.h"

#include <algorithm>

#include "platform/LittleEndian.h"

namespace tamboro {

namespace {

constexpr uint16_t kBitsPerSample = 16;
constexpr uint16_t kFormatPcm = 1;
constexpr uint32_t kFormatBytes = 16;

}  // namespace

std::array<uint8_t, kWaveHeaderBytes> PcmWaveHeader(uint32_t sampleRate, uint16_t channels,
                                                    uint32_t dataBytes) {
  std::array<uint8_t, kWaveHeaderBytes> header{};
  const auto blockAlign = static_cast<uint16_t>(channels * kBitsPerSample / 8);
  std::copy_n("RIFF", 4, header.begin());
  std::copy_n("WAVEfmt ", 8, header.begin() + 8);
  PutLe32(&header[16], kFormatBytes);
  PutLe16(&header[20], kFormatPcm);
  PutLe16(&header[22], channels);
  PutLe32(&header[24], sampleRate);
  // Bytes per second: 44100 Hz stereo has a blockAlign of 2 * 16 / 8 = 4, giving 176400.
  PutLe32(&header[28], sampleRate * blockAlign);
  PutLe16(&header[32], blockAlign);
  PutLe16(&header[34], kBitsPerSample);
  std::copy_n("data", 4, header.begin() + 36);
  SetPcmWaveSizes(header.data(), dataBytes);
  return header;
}

void SetPcmWaveSizes(uint8_t* header, uint32_t dataBytes) {
  // The RIFF size leaves out its own tag and size field. The sum is 32-bit, so dataBytes may be at
  // most 4294967259.
  PutLe32(header + kRiffSizeOffset, dataBytes + (kWaveHeaderBytes - 8));
  PutLe32(header + kDataSizeOffset, dataBytes);
}

}  // namespace tamboro
