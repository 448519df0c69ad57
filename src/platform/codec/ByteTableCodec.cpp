/*
 * Decodes one frame per block, a table lookup for each channel's byte; Codec does the looping and
 * the size checks.
 */
#include "platform/codec/ByteTableCodec.h"

namespace tamboro {

bool ByteTableCodec::Suggest(const WaveFormatEx& source, WaveFormatEx& pcm) {
  // Zero channels would give blocks of 0 bytes, and Codec divides by the block sizes.
  if (source.nChannels == 0 || source.wBitsPerSample != 8 ||
      source.nBlockAlign != source.nChannels) {
    return false;
  }
  pcm = Pcm16Like(source);
  return true;
}

// The table is held by reference, so it must outlive the codec.
ByteTableCodec::ByteTableCodec(const WaveFormatEx& source, const std::array<int16_t, 256>& table)
    : Codec(source.nChannels, 2u * source.nChannels), table_(table), channels_(source.nChannels) {}

bool ByteTableCodec::DecodeBlock(const uint8_t* block, uint8_t* pcm) {
  for (int c = 0; c < channels_; ++c) Store16(pcm + 2 * c, table_[block[c]]);
  return true;
}

}  // namespace tamboro
