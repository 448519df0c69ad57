#pragma once
// Microsoft ADPCM (format tag 0x02), 4 bits per sample with a two-coefficient predictor:
// each block starts with predictor, delta and two samples per channel, then one nibble per
// sample, high nibble first, channels in turn. The coefficient sets are in the format's
// extra bytes.

#include <vector>

#include "platform/codec/Codec.h"

namespace tamboro {

class MsAdpcmCodec : public Codec {
 public:
  // The 16-bit PCM format of a valid source; false when the source cannot be decoded.
  static bool Suggest(const WaveFormatEx& source, WaveFormatEx& pcm);
  explicit MsAdpcmCodec(const WaveFormatEx& source);

 protected:
  bool DecodeBlock(const uint8_t* block, uint8_t* pcm) override;

 private:
  struct ChannelState {
    int64_t c1 = 0, c2 = 0, delta = 0, s1 = 0, s2 = 0;
  };
  int channels_;
  uint32_t framesPerBlock_;
  std::vector<int32_t> coefficients_;  // pairs
  std::vector<ChannelState> states_;
};

}  // namespace tamboro
