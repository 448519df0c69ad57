/*
 * Picks the decoder for a WAV format by its format tag, in two steps that must agree. The first
 * asks the codec of that tag which PCM format it would yield, and this is also where the source's
 * fields are checked. The second repeats that question, compares the answer with the format the
 * caller wants and only then builds the codec. A new tag needs a case in both switches.
 */
#include "platform/codec/CodecRegistry.h"

#include "platform/codec/ALawCodec.h"
#include "platform/codec/ByteTableCodec.h"
#include "platform/codec/ExtensibleCodec.h"
#include "platform/codec/GsmCodec.h"
#include "platform/codec/ImaAdpcmCodec.h"
#include "platform/codec/MsAdpcmCodec.h"
#include "platform/codec/MuLawCodec.h"

namespace tamboro {

namespace {

// The extra bytes and cbSize play no part, so formats that differ only there count as the same.
bool SameFormat(const WaveFormatEx& a, const WaveFormatEx& b) {
  return a.wFormatTag == b.wFormatTag && a.nChannels == b.nChannels &&
         a.nSamplesPerSec == b.nSamplesPerSec && a.nBlockAlign == b.nBlockAlign &&
         a.wBitsPerSample == b.wBitsPerSample;
}

}  // namespace

bool SuggestPcmFormat(const WaveFormatEx& source, WaveFormatEx& pcm) {
  switch (source.wFormatTag) {
    case kWaveFormatImaAdpcm:
      return ImaAdpcmCodec::Suggest(source, pcm);
    case kWaveFormatMsAdpcm:
      return MsAdpcmCodec::Suggest(source, pcm);
    case kWaveFormatALaw:
    case kWaveFormatMuLaw:
      return ByteTableCodec::Suggest(source, pcm);
    case kWaveFormatGsm610:
      return GsmCodec::Suggest(source, pcm);
    case kWaveFormatExtensible:
      return ExtensibleCodec::Suggest(source, pcm);
    default:
      return false;
  }
}

std::unique_ptr<Codec> OpenCodec(const WaveFormatEx& source, const WaveFormatEx& pcm) {
  WaveFormatEx suggested;
  // This must come before any constructor runs: they divide by the channel count and read the
  // extra bytes without checks of their own.
  if (!SuggestPcmFormat(source, suggested) || !SameFormat(suggested, pcm)) return nullptr;
  switch (source.wFormatTag) {
    case kWaveFormatImaAdpcm:
      return std::make_unique<ImaAdpcmCodec>(source);
    case kWaveFormatMsAdpcm:
      return std::make_unique<MsAdpcmCodec>(source);
    case kWaveFormatALaw:
      return std::make_unique<ByteTableCodec>(source, ALawTable());
    case kWaveFormatMuLaw:
      return std::make_unique<ByteTableCodec>(source, MuLawTable());
    case kWaveFormatGsm610: {
      auto codec = std::make_unique<GsmCodec>(source);
      if (!codec->IsOpen()) return nullptr;
      return codec;
    }
    case kWaveFormatExtensible:
      return std::make_unique<ExtensibleCodec>(source);
    default:
      return nullptr;
  }
}

}  // namespace tamboro
