#pragma once
// The wave format record of a WAV file's "fmt " chunk (the fields of WAVEFORMATEX) with its
// extra bytes, and its little-endian byte form.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tamboro {

constexpr uint16_t kWaveFormatPcm = 0x0001;
constexpr uint16_t kWaveFormatMsAdpcm = 0x0002;
constexpr uint16_t kWaveFormatIeeeFloat = 0x0003;
constexpr uint16_t kWaveFormatALaw = 0x0006;
constexpr uint16_t kWaveFormatMuLaw = 0x0007;
constexpr uint16_t kWaveFormatImaAdpcm = 0x0011;
constexpr uint16_t kWaveFormatGsm610 = 0x0031;
constexpr uint16_t kWaveFormatMpegLayer3 = 0x0055;
constexpr uint16_t kWaveFormatExtensible = 0xFFFE;

constexpr int kWaveFormatPcmBytes = 16;  // tag .. bits per sample
constexpr int kWaveFormatExBytes = 18;   // with cbSize

struct WaveFormatEx {
  uint16_t wFormatTag = 0;
  uint16_t nChannels = 0;
  uint32_t nSamplesPerSec = 0;
  uint32_t nAvgBytesPerSec = 0;
  uint16_t nBlockAlign = 0;
  uint16_t wBitsPerSample = 0;
  uint16_t cbSize = 0;
  std::vector<uint8_t> extra;  // cbSize bytes behind the 18-byte record

  // The first 16 bytes (tag .. bits per sample).
  static WaveFormatEx FromPcmBytes(const uint8_t* bytes);
  // The 18-byte record followed by the extra bytes.
  std::vector<uint8_t> ToBytes() const;
  // The same record without extra bytes (cbSize 0).
  WaveFormatEx Head() const;
  // The 16-bit little-endian word at `offset` of the extra bytes, or 0 when it is not there.
  uint16_t ExtraWord(size_t offset) const;
};

// An integer PCM format (IEEE float with `isFloat`): block alignment and byte rate follow
// from channels and bits.
WaveFormatEx MakePcmFormat(uint32_t sampleRate, uint16_t channels, uint16_t bits,
                           bool isFloat = false);

}  // namespace tamboro
