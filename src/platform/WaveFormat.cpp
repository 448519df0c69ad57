/*
 * Converts a wave format record between its fields and little-endian bytes, and builds new records
 * from rate, channels and sample width.
 */
#include "platform/WaveFormat.h"

#include "platform/LittleEndian.h"

namespace tamboro {

// Needs 16 readable bytes. cbSize and extra keep their defaults, 0 and empty, as the short record
// has neither.
WaveFormatEx WaveFormatEx::FromPcmBytes(const uint8_t* bytes) {
  WaveFormatEx f;
  f.wFormatTag = GetLe16(bytes);
  f.nChannels = GetLe16(bytes + 2);
  f.nSamplesPerSec = GetLe32(bytes + 4);
  f.nAvgBytesPerSec = GetLe32(bytes + 8);
  f.nBlockAlign = GetLe16(bytes + 12);
  f.wBitsPerSample = GetLe16(bytes + 14);
  return f;
}

std::vector<uint8_t> WaveFormatEx::ToBytes() const {
  std::vector<uint8_t> out;
  out.reserve(kWaveFormatExBytes + extra.size());
  AppendLe16(out, wFormatTag);
  AppendLe16(out, nChannels);
  AppendLe32(out, nSamplesPerSec);
  AppendLe32(out, nAvgBytesPerSec);
  AppendLe16(out, nBlockAlign);
  AppendLe16(out, wBitsPerSample);
  AppendLe16(out, cbSize);
  out.insert(out.end(), extra.begin(), extra.end());
  return out;
}

WaveFormatEx WaveFormatEx::Head() const {
  WaveFormatEx f = *this;
  f.extra.clear();
  return f;
}

uint16_t WaveFormatEx::ExtraWord(size_t offset) const {
  // Both bytes of the word must exist: of 3 extra bytes, offset 1 is readable and offset 2 gives
  // 0.
  if (offset + 2 > extra.size()) return 0;
  return GetLe16(extra.data() + offset);
}

WaveFormatEx MakePcmFormat(uint32_t sampleRate, uint16_t channels, uint16_t bits, bool isFloat) {
  WaveFormatEx f;
  f.wFormatTag = isFloat ? kWaveFormatIeeeFloat : kWaveFormatPcm;
  f.nChannels = channels;
  f.nSamplesPerSec = sampleRate;
  f.wBitsPerSample = bits;
  // Bits round up to whole bytes: 12-bit stereo takes 2 * ((12 + 7) / 8) = 4 bytes per frame,
  // which at 44100 Hz makes 176400 bytes per second.
  f.nBlockAlign = static_cast<uint16_t>(channels * ((bits + 7) / 8));
  f.nAvgBytesPerSec = sampleRate * f.nBlockAlign;
  return f;
}

}  // namespace tamboro
