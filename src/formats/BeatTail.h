#pragma once
// The beat file's tail: what the 18,464-byte record has no room for, after it, where older
// readers never look. A magic "TMBT", a 16-bit version (1), then chunks to the end of the file,
// each a 4-byte tag, a 32-bit length and that many bytes of data (little-endian). A reader
// skips the tags it does not know, so a later addition is a new tag, not a new version; the
// version changes only when this framing does.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tamboro {

// The longest tail read; the bytes of a longer one are taken for something else.
constexpr std::size_t kMaxBeatTailBytes = 1 << 20;

// What a tail holds.
struct BeatTail {
  std::string kitName;  // KITN: the first line of the kit file the beat was saved on
};

std::vector<uint8_t> EncodeBeatTail(const BeatTail& tail);

// The tail of the bytes after the record: an empty one gives an empty tail. Bytes that are no
// tail of this framing (another magic, another version, a chunk running past the end, more than
// kMaxBeatTailBytes) give the reason, in a user's words, instead.
struct DecodedBeatTail {
  BeatTail tail;
  std::optional<std::string> problem;
};
DecodedBeatTail DecodeBeatTail(std::span<const uint8_t> bytes);

}  // namespace tamboro
