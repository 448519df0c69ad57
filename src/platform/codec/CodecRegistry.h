#pragma once
// The codecs that turn compressed WAV encodings into PCM, by format tag: IMA ADPCM, Microsoft
// ADPCM, A-law, µ-law, GSM 6.10 and WAVE_FORMAT_EXTENSIBLE with PCM or float data.

#include <memory>

#include "platform/WaveFormat.h"
#include "platform/codec/Codec.h"

namespace tamboro {

// The PCM format that a codec decodes `source` to; false when no codec takes the source.
bool SuggestPcmFormat(const WaveFormatEx& source, WaveFormatEx& pcm);

// Opens the conversion from `source` to `pcm`; nullptr when no codec converts between them.
std::unique_ptr<Codec> OpenCodec(const WaveFormatEx& source, const WaveFormatEx& pcm);

}  // namespace tamboro
