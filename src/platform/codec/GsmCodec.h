#pragma once
// GSM 6.10 (format tag 0x31) over libgsm, in the WAV49 framing: 65-byte blocks of two frames
// (33 and 32 bytes) that decode to 320 mono samples. The decoder state runs on from block
// to block, as the frames of a stream depend on each other.

#include "platform/codec/Codec.h"

struct gsm_state;

namespace tamboro {

class GsmCodec : public Codec {
 public:
  // The 16-bit mono PCM format of a valid source; false when it cannot be decoded.
  static bool Suggest(const WaveFormatEx& source, WaveFormatEx& pcm);
  explicit GsmCodec(const WaveFormatEx& source);
  ~GsmCodec() override;

  // Whether libgsm could create its decoder.
  bool IsOpen() const { return gsm_ != nullptr; }

 protected:
  bool DecodeBlock(const uint8_t* block, uint8_t* pcm) override;

 private:
  gsm_state* gsm_;
};

}  // namespace tamboro
