/*
 * Decodes WAV49 blocks through one libgsm decoder that lives as long as the codec. The constructor
 * creates it and the destructor frees it; since creation can fail, IsOpen must be true before a
 * block is decoded.
 */
#include "platform/codec/GsmCodec.h"

#include <gsm.h>

#include <cstring>

namespace tamboro {

namespace {

constexpr uint16_t kBlockBytes = 65;
constexpr int kFrameSamples = 160;
constexpr int kBlockSamples = 2 * kFrameSamples;
constexpr int kFirstFrameBytes = 33;

}  // namespace

bool GsmCodec::Suggest(const WaveFormatEx& source, WaveFormatEx& pcm) {
  if (source.nChannels != 1 || source.nBlockAlign != kBlockBytes) return false;
  pcm = Pcm16Like(source);
  return true;
}

GsmCodec::GsmCodec(const WaveFormatEx&)
    : Codec(kBlockBytes, 2 * kBlockSamples), gsm_(gsm_create()) {
  int wav49 = 1;
  // Without this option libgsm would expect plain 33-byte frames instead of the alternating 33 and
  // 32.
  if (gsm_ != nullptr) gsm_option(gsm_, GSM_OPT_WAV49, &wav49);
}

GsmCodec::~GsmCodec() {
  if (gsm_ != nullptr) gsm_destroy(gsm_);
}

bool GsmCodec::DecodeBlock(const uint8_t* block, uint8_t* pcm) {
  gsm_signal samples[kBlockSamples];
  // libgsm takes non-const frames; it only reads them.
  gsm_byte frames[kBlockBytes];
  std::memcpy(frames, block, kBlockBytes);
  // The order matters, as the second call continues from the first one's state and fills samples
  // 160 to 319.
  if (gsm_decode(gsm_, frames, samples) < 0 ||
      gsm_decode(gsm_, frames + kFirstFrameBytes, samples + kFrameSamples) < 0) {
    return false;
  }
  for (int i = 0; i < kBlockSamples; ++i) Store16(pcm + 2 * i, samples[i]);
  return true;
}

}  // namespace tamboro
