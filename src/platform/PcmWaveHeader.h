#pragma once
// The canonical 44-byte header of a 16-bit PCM WAV file ("RIFF", "fmt " of 16 bytes,
// "data"), written by the WAV export and the capture device.

#include <array>
#include <cstdint>

namespace tamboro {

constexpr int kWaveHeaderBytes = 44;
constexpr int kRiffSizeOffset = 4;
constexpr int kDataSizeOffset = 40;

// The header for `dataBytes` bytes of frames; the RIFF size is dataBytes + 36.
std::array<uint8_t, kWaveHeaderBytes> PcmWaveHeader(uint32_t sampleRate, uint16_t channels,
                                                    uint32_t dataBytes);

// Sets both size fields of `header` for `dataBytes` bytes of frames.
void SetPcmWaveSizes(uint8_t* header, uint32_t dataBytes);

}  // namespace tamboro
