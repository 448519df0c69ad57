#include "platform/WaveFormat.h"

namespace tamboro {

namespace {

uint16_t Load16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

uint32_t Load32(const uint8_t* p) {
  return static_cast<uint32_t>(Load16(p)) | static_cast<uint32_t>(Load16(p + 2)) << 16;
}

void Put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, static_cast<uint16_t>(v));
  Put16(out, static_cast<uint16_t>(v >> 16));
}

}  // namespace

WaveFormatEx WaveFormatEx::FromPcmBytes(const uint8_t* bytes) {
  WaveFormatEx f;
  f.wFormatTag = Load16(bytes);
  f.nChannels = Load16(bytes + 2);
  f.nSamplesPerSec = Load32(bytes + 4);
  f.nAvgBytesPerSec = Load32(bytes + 8);
  f.nBlockAlign = Load16(bytes + 12);
  f.wBitsPerSample = Load16(bytes + 14);
  return f;
}

std::vector<uint8_t> WaveFormatEx::ToBytes() const {
  std::vector<uint8_t> out;
  out.reserve(kWaveFormatExBytes + extra.size());
  Put16(out, wFormatTag);
  Put16(out, nChannels);
  Put32(out, nSamplesPerSec);
  Put32(out, nAvgBytesPerSec);
  Put16(out, nBlockAlign);
  Put16(out, wBitsPerSample);
  Put16(out, cbSize);
  out.insert(out.end(), extra.begin(), extra.end());
  return out;
}

WaveFormatEx WaveFormatEx::Head() const {
  WaveFormatEx f = *this;
  f.extra.clear();
  return f;
}

uint16_t WaveFormatEx::ExtraWord(size_t offset) const {
  if (offset + 2 > extra.size()) return 0;
  return Load16(extra.data() + offset);
}

WaveFormatEx MakePcmFormat(uint32_t sampleRate, uint16_t channels, uint16_t bits, bool isFloat) {
  WaveFormatEx f;
  f.wFormatTag = isFloat ? kWaveFormatIeeeFloat : kWaveFormatPcm;
  f.nChannels = channels;
  f.nSamplesPerSec = sampleRate;
  f.wBitsPerSample = bits;
  f.nBlockAlign = static_cast<uint16_t>(channels * ((bits + 7) / 8));
  f.nAvgBytesPerSec = sampleRate * f.nBlockAlign;
  return f;
}

}  // namespace tamboro
