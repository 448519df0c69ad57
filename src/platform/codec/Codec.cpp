/*
 * Does the size arithmetic and the block loop shared by the codecs, while a derived class supplies
 * the two block sizes and DecodeBlock. Prepare records how much room the buffers have, and Convert
 * refuses work that exceeds it.
 */
#include "platform/codec/Codec.h"

namespace tamboro {

Codec::Codec(uint32_t sourceBlockBytes, uint32_t pcmBlockBytes)
    : sourceBlockBytes_(sourceBlockBytes), pcmBlockBytes_(pcmBlockBytes) {}

bool Codec::SourceToPcmBytes(uint32_t sourceBytes, uint32_t& pcmBytes) const {
  // Rounds down, as a partial block cannot be decoded: with blocks of 2 source and 4 PCM bytes, 5
  // source bytes give 8.
  const uint64_t bytes = static_cast<uint64_t>(sourceBytes / sourceBlockBytes_) * pcmBlockBytes_;
  if (bytes == 0 || bytes > UINT32_MAX) return false;
  pcmBytes = static_cast<uint32_t>(bytes);
  return true;
}

bool Codec::PcmToSourceBytes(uint32_t pcmBytes, uint32_t& sourceBytes) const {
  // Rounds up, so the source covers the whole request: with the same blocks, 9 PCM bytes need 3
  // blocks, 6 source bytes.
  const uint64_t blocks = (static_cast<uint64_t>(pcmBytes) + pcmBlockBytes_ - 1) / pcmBlockBytes_;
  const uint64_t bytes = blocks * sourceBlockBytes_;
  if (bytes == 0 || bytes > UINT32_MAX) return false;
  sourceBytes = static_cast<uint32_t>(bytes);
  return true;
}

bool Codec::Prepare(uint32_t sourceRoom, uint32_t pcmRoom) {
  if (sourceRoom < sourceBlockBytes_ || pcmRoom < pcmBlockBytes_) return false;
  sourceRoom_ = sourceRoom;
  pcmRoom_ = pcmRoom;
  return true;
}

bool Codec::Convert(const uint8_t* source, uint32_t sourceBytes, uint8_t* pcm, uint32_t& pcmUsed) {
  pcmUsed = 0;
  if (sourceBytes > sourceRoom_) return false;
  const uint32_t blocks = sourceBytes / sourceBlockBytes_;
  if (static_cast<uint64_t>(blocks) * pcmBlockBytes_ > pcmRoom_) return false;
  for (uint32_t b = 0; b < blocks; ++b) {
    // On failure pcmUsed still counts the blocks decoded before this one.
    if (!DecodeBlock(source + static_cast<size_t>(b) * sourceBlockBytes_, pcm + pcmUsed)) {
      return false;
    }
    pcmUsed += pcmBlockBytes_;
  }
  return true;
}

}  // namespace tamboro
