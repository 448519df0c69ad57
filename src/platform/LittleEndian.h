/*
 * Stores and loads 16- and 32-bit integers one byte at a time, so neither the machine's own byte
 * order nor the alignment of the buffer matters. Put and Get check no bounds: the caller supplies
 * 2 or 4 valid bytes.
 */
#pragma once
// Little-endian integers in byte buffers: the byte order of RIFF, WAV and beat files.

#include <cstdint>
#include <vector>

namespace tamboro {

inline void PutLe16(uint8_t* at, uint16_t value) {
  at[0] = static_cast<uint8_t>(value);
  at[1] = static_cast<uint8_t>(value >> 8);
}

// The low half goes first: 0x12345678 becomes 78 56 34 12.
inline void PutLe32(uint8_t* at, uint32_t value) {
  PutLe16(at, static_cast<uint16_t>(value));
  PutLe16(at + 2, static_cast<uint16_t>(value >> 16));
}

inline void AppendLe16(std::vector<uint8_t>& out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

inline void AppendLe32(std::vector<uint8_t>& out, uint32_t value) {
  AppendLe16(out, static_cast<uint16_t>(value));
  AppendLe16(out, static_cast<uint16_t>(value >> 16));
}

inline uint16_t GetLe16(const uint8_t* at) { return static_cast<uint16_t>(at[0] | at[1] << 8); }

inline uint32_t GetLe32(const uint8_t* at) {
  return static_cast<uint32_t>(GetLe16(at)) | static_cast<uint32_t>(GetLe16(at + 2)) << 16;
}

}  // namespace tamboro
