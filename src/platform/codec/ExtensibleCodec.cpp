#include "platform/codec/ExtensibleCodec.h"

#include <algorithm>
#include <cstring>

namespace tamboro {

namespace {

// Extra bytes: valid bits (2), channel mask (4), sub-format GUID (16) whose first two bytes
// are the plain format tag and whose other fourteen are fixed.
constexpr size_t kSubFormatOffset = 6;
constexpr size_t kExtensibleExtraBytes = 22;
constexpr uint8_t kGuidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                   0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

}  // namespace

bool ExtensibleCodec::Suggest(const WaveFormatEx& source, WaveFormatEx& pcm) {
  if (source.extra.size() < kExtensibleExtraBytes || source.nBlockAlign == 0) return false;
  const uint16_t tag = source.ExtraWord(kSubFormatOffset);
  if (tag != kWaveFormatPcm && tag != kWaveFormatIeeeFloat) return false;
  if (!std::equal(std::begin(kGuidTail), std::end(kGuidTail),
                  source.extra.begin() + kSubFormatOffset + 2)) {
    return false;
  }
  pcm = source.Head();
  pcm.wFormatTag = tag;
  pcm.cbSize = 0;
  return true;
}

ExtensibleCodec::ExtensibleCodec(const WaveFormatEx& source)
    : Codec(source.nBlockAlign, source.nBlockAlign), frameBytes_(source.nBlockAlign) {}

bool ExtensibleCodec::DecodeBlock(const uint8_t* block, uint8_t* pcm) {
  std::memcpy(pcm, block, frameBytes_);
  return true;
}

}  // namespace tamboro
