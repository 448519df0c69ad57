/*
 * Converts a beat's kit name to the framed bytes that follow the record, and back. Encoding writes
 * magic, version and a single chunk. Decoding settles size, magic and version before it walks the
 * chunks, and each refusal leaves through Problem with an empty tail, so a half-read kit name
 * never gets out.
 */
#include "formats/BeatTail.h"

#include <algorithm>

#include "platform/LittleEndian.h"

namespace tamboro {

namespace {

constexpr char kMagic[4] = {'T', 'M', 'B', 'T'};
constexpr uint16_t kVersion = 1;
constexpr std::size_t kHeaderBytes = 6;       // magic and version
constexpr std::size_t kChunkHeaderBytes = 8;  // tag and length
constexpr char kKitNameTag[4] = {'K', 'I', 'T', 'N'};

// Reads four bytes without checking, so the caller must first make sure that `at` holds them.
bool IsTag(std::span<const uint8_t> at, const char (&tag)[4]) {
  return std::equal(tag, tag + 4, at.begin());
}

void AppendChunk(std::vector<uint8_t>& out, const char (&tag)[4], const std::string& data) {
  out.insert(out.end(), tag, tag + 4);
  AppendLe32(out, static_cast<uint32_t>(data.size()));
  out.insert(out.end(), data.begin(), data.end());
}

// The reasons start with "they" or "a chunk" because ReadBeatFile puts them in brackets after "the
// bytes after the 18,464th".
DecodedBeatTail Problem(std::string reason) { return {{}, std::move(reason)}; }

}  // namespace

std::vector<uint8_t> EncodeBeatTail(const BeatTail& tail) {
  std::vector<uint8_t> out(kMagic, kMagic + 4);
  AppendLe16(out, kVersion);
  AppendChunk(out, kKitNameTag, tail.kitName);
  return out;
}

DecodedBeatTail DecodeBeatTail(std::span<const uint8_t> bytes) {
  if (bytes.empty()) return {};
  if (bytes.size() > kMaxBeatTailBytes) return Problem("they are longer than 1 MiB");
  if (bytes.size() < kHeaderBytes || !IsTag(bytes, kMagic))
    return Problem("they are not a Tamboro beat tail");
  const uint16_t version = GetLe16(&bytes[4]);
  if (version != kVersion)
    return Problem("their version " + std::to_string(version) + " is not one this Tamboro reads");
  DecodedBeatTail decoded;
  bool kitNamed = false;
  for (std::size_t at = kHeaderBytes; at < bytes.size();) {
    if (bytes.size() - at < kChunkHeaderBytes) return Problem("they end inside a chunk");
    const std::span<const uint8_t> chunk = bytes.subspan(at);
    const uint32_t length = GetLe32(&chunk[4]);
    // Compared with what remains, not added to `at`, so a huge length cannot wrap. With 20 bytes
    // left, a length of 12 passes and 13 is refused.
    if (length > chunk.size() - kChunkHeaderBytes) return Problem("a chunk runs past their end");
    const auto data = chunk.subspan(kChunkHeaderBytes, length);
    // Of a tag given twice, the first counts.
    if (IsTag(chunk, kKitNameTag) && !kitNamed) {
      decoded.tail.kitName.assign(data.begin(), data.end());
      kitNamed = true;
    }
    at += kChunkHeaderBytes + length;
  }
  return decoded;
}

}  // namespace tamboro
