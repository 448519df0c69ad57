/*
 * Decodes Microsoft ADPCM blocks by predicting each sample from the two before it and adding a
 * scaled nibble. Suggest checks the sizes in the extra bytes, and the constructor then copies the
 * coefficient pairs without further tests. DecodeBlock refills every channel's state from the
 * block header, so blocks do not depend on each other.
 */
#include "platform/codec/MsAdpcmCodec.h"

#include <algorithm>
#include <climits>

namespace tamboro {

namespace {

// Factors in 1/256, indexed by the raw nibble: 230 shrinks delta by a tenth, 614 makes it about
// 2.4 times as large.
constexpr int kAdaptation[16] = {230, 230, 230, 230, 307, 409, 512, 614,
                                 768, 614, 512, 409, 307, 230, 230, 230};

// Extra bytes: samples per block, number of coefficient pairs, the pairs.
constexpr size_t kSamplesPerBlockOffset = 0;
constexpr size_t kCoefficientCountOffset = 2;
constexpr size_t kCoefficientsOffset = 4;

// Beyond this any nonzero nibble saturates anyway; the cap keeps damaged blocks from
// overflowing.
constexpr int64_t kMaxDelta = INT32_MAX / 1024;

int16_t Load16(const uint8_t* p) { return static_cast<int16_t>(GetLe16(p)); }

// The most frames a block of this size can hold: two in the header, then one per nibble.
uint32_t MaxFramesPerBlock(const WaveFormatEx& source) {
  // A mono block of 256 bytes gives (256 - 7) * 2 + 2 = 500 frames.
  return (source.nBlockAlign - 7u * source.nChannels) * 2u / source.nChannels + 2u;
}

}  // namespace

bool MsAdpcmCodec::Suggest(const WaveFormatEx& source, WaveFormatEx& pcm) {
  const uint32_t channels = source.nChannels;
  if (channels == 0 || source.wBitsPerSample != 4 || source.nBlockAlign < 7 * channels) {
    return false;
  }
  const uint32_t samples = source.ExtraWord(kSamplesPerBlockOffset);
  const uint32_t pairs = source.ExtraWord(kCoefficientCountOffset);
  // Fewer than two would make the nibble count in DecodeBlock wrap; more than the maximum would
  // read past the block.
  if (samples < 2 || samples > MaxFramesPerBlock(source)) return false;
  if (pairs == 0 || source.extra.size() < kCoefficientsOffset + 4u * pairs) return false;
  pcm = Pcm16Like(source);
  return true;
}

MsAdpcmCodec::MsAdpcmCodec(const WaveFormatEx& source)
    : Codec(source.nBlockAlign, source.ExtraWord(kSamplesPerBlockOffset) * 2u * source.nChannels),
      channels_(source.nChannels),
      framesPerBlock_(source.ExtraWord(kSamplesPerBlockOffset)),
      states_(source.nChannels) {
  const uint32_t pairs = source.ExtraWord(kCoefficientCountOffset);
  for (uint32_t i = 0; i < 2 * pairs; ++i) {
    coefficients_.push_back(Load16(source.extra.data() + kCoefficientsOffset + 2 * i));
  }
}

bool MsAdpcmCodec::DecodeBlock(const uint8_t* block, uint8_t* pcm) {
  const int ch = channels_;
  const size_t pairs = coefficients_.size() / 2;
  for (int c = 0; c < ch; ++c) {
    const uint8_t predictor = block[c];
    // The block names its coefficient pair by index, so a damaged one could point beyond the
    // table.
    if (predictor >= pairs) return false;
    ChannelState& s = states_[static_cast<size_t>(c)];
    s.c1 = coefficients_[2 * predictor];
    s.c2 = coefficients_[2 * predictor + 1];
    s.delta = Load16(block + ch + 2 * c);
    s.s1 = Load16(block + 3 * ch + 2 * c);
    s.s2 = Load16(block + 5 * ch + 2 * c);
    // The header's older sample comes out first.
    Store16(pcm + 2 * c, s.s2);
    Store16(pcm + 2 * (ch + c), s.s1);
  }
  const uint8_t* nibbles = block + 7 * ch;
  const uint32_t count = (framesPerBlock_ - 2) * static_cast<uint32_t>(ch);
  uint8_t* out = pcm + 4 * ch;
  for (uint32_t i = 0; i < count; ++i) {
    const int code = (i % 2 == 0) ? (nibbles[i / 2] >> 4) : (nibbles[i / 2] & 0x0F);
    ChannelState& s = states_[i % static_cast<uint32_t>(ch)];
    // Coefficients are in 1/256: with 512 and -256, samples 100 and 90 predict (51200 - 23040) >>
    // 8 = 110.
    const int64_t predicted = (s.s1 * s.c1 + s.s2 * s.c2) >> 8;
    const int64_t signedCode = code >= 8 ? code - 16 : code;
    const int64_t sum = predicted + signedCode * s.delta;
    const int32_t value = sum > 32767 ? 32767 : (sum < -32768 ? -32768 : static_cast<int32_t>(sum));
    s.s2 = s.s1;
    s.s1 = value;
    // Adapted only after the sample is computed, as this nibble was scaled by the old delta. The
    // floor of 16 keeps delta from shrinking to nothing.
    s.delta = std::clamp<int64_t>((kAdaptation[code] * s.delta) >> 8, 16, kMaxDelta);
    Store16(out + 2 * i, value);
  }
  return true;
}

}  // namespace tamboro
