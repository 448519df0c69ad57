#pragma once
// WAVE_FORMAT_EXTENSIBLE (format tag 0xFFFE) whose sub-format is integer PCM or IEEE float:
// the frames are already PCM, so the conversion hands each frame on unchanged under the
// plain format tag of its sub-format.

#include "platform/codec/Codec.h"

namespace tamboro {

class ExtensibleCodec : public Codec {
 public:
  // The plain PCM or float format of the same frames; false for other sub-formats.
  static bool Suggest(const WaveFormatEx& source, WaveFormatEx& pcm);
  explicit ExtensibleCodec(const WaveFormatEx& source);

 protected:
  bool DecodeBlock(const uint8_t* block, uint8_t* pcm) override;

 private:
  uint16_t frameBytes_;
};

}  // namespace tamboro
