#pragma once
// A codec that turns each byte into one 16-bit sample through a table (the G.711 laws).

#include <array>

#include "platform/codec/Codec.h"

namespace tamboro {

class ByteTableCodec : public Codec {
 public:
  // The 16-bit PCM format of an 8-bit source with one byte per channel.
  static bool Suggest(const WaveFormatEx& source, WaveFormatEx& pcm);
  ByteTableCodec(const WaveFormatEx& source, const std::array<int16_t, 256>& table);

 protected:
  bool DecodeBlock(const uint8_t* block, uint8_t* pcm) override;

 private:
  const std::array<int16_t, 256>& table_;
  int channels_;
};

}  // namespace tamboro
