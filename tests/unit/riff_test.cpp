// The RIFF chunk layer: search within a parent, size patching and padding, placeholders.

#include <gtest/gtest.h>

#include "platform/RiffFile.h"
#include "support/WavBuilder.h"

namespace tamboro {
namespace {

using testing::Bytes;
using testing::Load32;
using testing::TempDir;

TEST(RiffFile, FourCCIsLittleEndian) {
  // The first character lands in the lowest byte, so "RIFF" read as a little-endian 32-bit word
  // from a file compares equal: 'R' is 0x52, the last byte of 0x46464952. The space in "fmt "
  // counts as a character and becomes the top byte, 0x20.
  EXPECT_EQ(FourCC("RIFF"), 0x46464952u);
  EXPECT_EQ(FourCC("fmt "), 0x20746D66u);
}

TEST(RiffFile, MissingFileDoesNotOpen) {
  TempDir dir;
  // Both failures come back as a null pointer, not as an exception. Creating a file does not
  // create the folders above it.
  EXPECT_EQ(RiffFile::Open(dir / "missing", RiffOpenMode::read), nullptr);
  EXPECT_EQ(RiffFile::Open(dir / "no/folder", RiffOpenMode::create), nullptr);
}

// A RIFF of form "TEST" holding a LIST (with one odd-sized sub-chunk) and an odd chunk,
// followed by a chunk outside the RIFF.
Bytes Nested() {
  Bytes inner = testing::RiffFile({{"abcd", {1, 2, 3}}}, "INFO");
  // What remains is 16 bytes: the form type (4), the sub-chunk header (8), three data bytes and
  // one pad byte. The offsets checked below rely on this size.
  inner.erase(inner.begin(), inner.begin() + 8);  // keep "INFO" + sub-chunks
  Bytes file = testing::RiffFile({{"LIST", inner}, {"odd1", {9}}}, "TEST");
  const Bytes outside = {'o', 'u', 't', 's', 2, 0, 0, 0, 7, 7};
  file.insert(file.end(), outside.begin(), outside.end());
  return file;
}

TEST(RiffFile, DescendFindsChunksOnlyInsideTheParent) {
  TempDir dir;
  testing::WriteBytes(dir / "n.riff", Nested());
  auto file = RiffFile::Open(dir / "n.riff", RiffOpenMode::read);
  ASSERT_NE(file, nullptr);
  ChunkInfo riff;
  ASSERT_TRUE(file->Descend(riff, nullptr, DescendMode::next));
  EXPECT_EQ(riff.ckid, FourCC("RIFF"));
  EXPECT_EQ(riff.fccType, FourCC("TEST"));
  EXPECT_EQ(riff.dwDataOffset, 8);
  // The data offset points at the form type, but the position is already behind it: 8 header bytes
  // plus 4 for "TEST". The next Descend therefore starts at the first sub-chunk.
  EXPECT_EQ(file->Seek(0, 1), 12);

  ChunkInfo odd;
  odd.ckid = FourCC("odd1");
  ASSERT_TRUE(file->Descend(odd, &riff, DescendMode::findChunk));  // skips the LIST
  EXPECT_EQ(odd.cksize, 1u);
  // RIFF header and form type 12, LIST header 8, LIST data 16, own header 8: the data starts at
  // 44.
  EXPECT_EQ(odd.dwDataOffset, 12 + 8 + 16 + 8);
  uint8_t byte = 0;
  ASSERT_EQ(file->Read(&byte, 1), 1);
  EXPECT_EQ(byte, 9);
  ASSERT_TRUE(file->Ascend(odd));
  EXPECT_EQ(file->Seek(0, 1), odd.dwDataOffset + 2);  // behind the pad byte

  // The search runs forward from the current position, so it has to go back to the first
  // sub-chunk. "outs" does follow in the file; only the end of the parent keeps it from being
  // found.
  ASSERT_EQ(file->Seek(12, 0), 12);
  ChunkInfo outside;
  outside.ckid = FourCC("outs");
  EXPECT_FALSE(file->Descend(outside, &riff, DescendMode::findChunk));

  ASSERT_EQ(file->Seek(12, 0), 12);
  ChunkInfo list;
  ASSERT_TRUE(file->Descend(list, &riff, DescendMode::next));
  EXPECT_EQ(list.ckid, FourCC("LIST"));
  EXPECT_EQ(list.fccType, FourCC("INFO"));
  ChunkInfo sub;
  sub.ckid = FourCC("abcd");
  ASSERT_TRUE(file->Descend(sub, &list, DescendMode::findChunk));
  EXPECT_EQ(sub.cksize, 3u);
}

TEST(RiffFile, SeekRefusesPositionsBeforeTheStart) {
  TempDir dir;
  testing::WriteBytes(dir / "n.riff", Nested());
  auto file = RiffFile::Open(dir / "n.riff", RiffOpenMode::read);
  EXPECT_EQ(file->Seek(-1, 0), -1);
  // The second argument counts from the start (0), the current position (1) or the end (2). The
  // file has 56 bytes, so this lands on 52, and 1000 back from there is refused.
  EXPECT_EQ(file->Seek(-4, 2), static_cast<int64_t>(Nested().size()) - 4);
  EXPECT_EQ(file->Seek(-1000, 1), -1);
}

TEST(RiffFile, CreatedChunksGetTheirSizesAndPadding) {
  TempDir dir;
  {
    auto file = RiffFile::Open(dir / "w.riff", RiffOpenMode::create);
    ChunkInfo riff;
    riff.fccType = FourCC("TEST");
    ASSERT_TRUE(file->CreateChunk(riff, true));
    ChunkInfo a;
    a.ckid = FourCC("aaaa");
    ASSERT_TRUE(file->CreateChunk(a, false));
    const uint8_t three[3] = {1, 2, 3};
    ASSERT_EQ(file->Write(three, 3), 3);
    ASSERT_TRUE(file->Ascend(a));
    EXPECT_EQ(a.cksize, 3u);
    ChunkInfo b;
    b.ckid = FourCC("bbbb");
    b.cksize = 4;  // already right: left as it is
    ASSERT_TRUE(file->CreateChunk(b, false));
    ASSERT_EQ(file->Write(three, 2), 2);
    ASSERT_EQ(file->Write(three, 2), 2);
    ASSERT_TRUE(file->Ascend(b));
    // The parent is closed last, so that its size covers both finished chunks, pad byte included.
    ASSERT_TRUE(file->Ascend(riff));
    ASSERT_TRUE(file->Flush());
  }
  const Bytes expected = testing::RiffFile({{"aaaa", {1, 2, 3}}, {"bbbb", {1, 2, 1, 2}}}, "TEST");
  EXPECT_EQ(testing::ReadBytes(dir / "w.riff"), expected);
  EXPECT_EQ(Load32(expected, 4), expected.size() - 8);
}

TEST(RiffFile, AscendOfAReadChunkWritesNothing) {
  TempDir dir;
  const Bytes original = Nested();
  testing::WriteBytes(dir / "n.riff", original);
  {
    auto file = RiffFile::Open(dir / "n.riff", RiffOpenMode::read);
    ChunkInfo riff;
    ASSERT_TRUE(file->Descend(riff, nullptr, DescendMode::next));
    ChunkInfo list;
    ASSERT_TRUE(file->Descend(list, &riff, DescendMode::next));
    ASSERT_TRUE(file->Ascend(list));
    // The LIST holds an even 16 bytes, so no pad byte is skipped here.
    EXPECT_EQ(file->Seek(0, 1), list.dwDataOffset + list.cksize);
    ASSERT_TRUE(file->Ascend(riff));
  }
  EXPECT_EQ(testing::ReadBytes(dir / "n.riff"), original);
}

}  // namespace
}  // namespace tamboro
