#pragma once
// IMA ADPCM (format tag 0x11), 4 bits per sample: each block starts with one header per
// channel (first sample, step index), then words of eight samples per channel in turn.

#include "platform/codec/Codec.h"

namespace tamboro {

class ImaAdpcmCodec : public Codec {
 public:
  // The 16-bit PCM format of a valid source; false when the source cannot be decoded.
  static bool Suggest(const WaveFormatEx& source, WaveFormatEx& pcm);
  explicit ImaAdpcmCodec(const WaveFormatEx& source);

 protected:
  bool DecodeBlock(const uint8_t* block, uint8_t* pcm) override;

 private:
  static uint32_t FramesPerBlock(const WaveFormatEx& source);
  int channels_;
  uint32_t framesPerBlock_;
};

}  // namespace tamboro
