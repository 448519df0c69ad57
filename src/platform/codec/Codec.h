#pragma once
// One open conversion of a compressed WAV encoding into PCM, a whole source block at a time.
// Every encoding here has fixed-size blocks that each yield the same number of PCM frames,
// so the size queries are exact. A codec may keep decoder state between blocks (GSM does);
// it is used by one reader on one thread.

#include <cstdint>

#include "platform/LittleEndian.h"
#include "platform/WaveFormat.h"

namespace tamboro {

class Codec {
 public:
  Codec(uint32_t sourceBlockBytes, uint32_t pcmBlockBytes);
  virtual ~Codec() = default;
  Codec(const Codec&) = delete;
  Codec& operator=(const Codec&) = delete;

  // PCM bytes that the whole blocks of `sourceBytes` yield; false when that is none.
  bool SourceToPcmBytes(uint32_t sourceBytes, uint32_t& pcmBytes) const;
  // Source bytes (whole blocks) needed for `pcmBytes` of PCM; false when that is none.
  bool PcmToSourceBytes(uint32_t pcmBytes, uint32_t& sourceBytes) const;
  // Records the room of the two buffers; false when either cannot hold one block.
  bool Prepare(uint32_t sourceRoom, uint32_t pcmRoom);
  // Decodes the whole blocks of `source` (at most the prepared room); false when a block is
  // damaged beyond decoding. `pcmUsed` is the PCM bytes written.
  bool Convert(const uint8_t* source, uint32_t sourceBytes, uint8_t* pcm, uint32_t& pcmUsed);

 protected:
  // Decodes one source block into pcmBlockBytes of PCM.
  virtual bool DecodeBlock(const uint8_t* block, uint8_t* pcm) = 0;

 private:
  uint32_t sourceBlockBytes_;
  uint32_t pcmBlockBytes_;
  uint32_t sourceRoom_ = 0;
  uint32_t pcmRoom_ = 0;
};

// The 16-bit PCM format of the source's rate and channels that most codecs decode to.
inline WaveFormatEx Pcm16Like(const WaveFormatEx& source) {
  return MakePcmFormat(source.nSamplesPerSec, source.nChannels, 16);
}

// Clamps a decoder's intermediate value to the 16-bit range.
inline int32_t ClampTo16(int32_t v) { return v > 32767 ? 32767 : (v < -32768 ? -32768 : v); }

// Stores a 16-bit sample (already in range) in little-endian order.
inline void Store16(uint8_t* p, int32_t v) { PutLe16(p, static_cast<uint16_t>(v)); }

}  // namespace tamboro
