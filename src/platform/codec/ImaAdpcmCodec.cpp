/*
 * Decodes IMA ADPCM blocks, each on its own: the running value and step index restart from the
 * block's header. Suggest admits only block sizes that hold whole words for every channel, and the
 * constructor relies on that when it derives the PCM size. DecodeBlock finishes one channel before
 * it starts the next, writing into interleaved output.
 */
#include "platform/codec/ImaAdpcmCodec.h"

namespace tamboro {

namespace {

constexpr int kStepSizes[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,   21,    23,
    25,    28,    31,    34,    37,    41,    45,    50,    55,    60,    66,   73,    80,
    88,    97,    107,   118,   130,   143,   157,   173,   190,   209,   230,  253,   279,
    307,   337,   371,   408,   449,   494,   544,   598,   658,   724,   796,  876,   963,
    1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,  2272,  2499,  2749, 3024,  3327,
    3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,  9493, 10442, 11487,
    12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};

constexpr int kIndexAdjust[8] = {-1, -1, -1, -1, 2, 4, 6, 8};

int ClampIndex(int index) { return index < 0 ? 0 : (index > 88 ? 88 : index); }

}  // namespace

// The extra frame is the sample in the header. A mono block of 256 bytes gives (256 - 4) * 2 + 1 =
// 505 frames; the subtraction would wrap for a block smaller than its headers, which Suggest
// refuses.
uint32_t ImaAdpcmCodec::FramesPerBlock(const WaveFormatEx& source) {
  const uint32_t header = 4u * source.nChannels;
  return (source.nBlockAlign - header) * 2u / source.nChannels + 1u;
}

bool ImaAdpcmCodec::Suggest(const WaveFormatEx& source, WaveFormatEx& pcm) {
  const uint32_t channels = source.nChannels;
  if (channels == 0 || source.wBitsPerSample != 4) return false;
  // Whole 4-byte words per channel behind the headers.
  if (source.nBlockAlign <= 4 * channels || (source.nBlockAlign - 4 * channels) % (4 * channels)) {
    return false;
  }
  pcm = Pcm16Like(source);
  return true;
}

ImaAdpcmCodec::ImaAdpcmCodec(const WaveFormatEx& source)
    : Codec(source.nBlockAlign, FramesPerBlock(source) * 2u * source.nChannels),
      channels_(source.nChannels),
      framesPerBlock_(FramesPerBlock(source)) {}

bool ImaAdpcmCodec::DecodeBlock(const uint8_t* block, uint8_t* pcm) {
  const int stride = 2 * channels_;
  const uint8_t* words = block + 4 * channels_;
  for (int ch = 0; ch < channels_; ++ch) {
    const uint8_t* header = block + 4 * ch;
    int32_t value = static_cast<int16_t>(GetLe16(header));
    // The header byte can be up to 255, but the step table ends at 88.
    int index = ClampIndex(header[2]);
    Store16(pcm + 2 * ch, value);
    // Sample n (from 1) of this channel: word (n-1)/8 of the channel, nibble (n-1)%8, low first.
    for (uint32_t n = 1; n < framesPerBlock_; ++n) {
      const uint32_t k = n - 1;
      // In stereo, sample 10 of channel 1 has k = 9: byte 8 + 4 + 0 = 12, high nibble.
      const uint8_t byte = words[(k / 8) * 4 * channels_ + 4 * ch + (k % 8) / 2];
      const int code = (k % 2 == 0) ? (byte & 0x0F) : (byte >> 4);
      int step = kStepSizes[index];
      // The shifts drop fractions one by one, so they must not be merged: step 7 with code 3 gives
      // 0 + 3 + 1 = 4.
      int diff = step >> 3;
      if (code & 4) diff += step;
      if (code & 2) diff += step >> 1;
      if (code & 1) diff += step >> 2;
      value = ClampTo16((code & 8) ? value - diff : value + diff);
      index = ClampIndex(index + kIndexAdjust[code & 7]);
      Store16(pcm + n * stride + 2 * ch, value);
    }
  }
  return true;
}

}  // namespace tamboro
