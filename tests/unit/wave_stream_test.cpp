// The RIFF WAVE stream: header walking, frame positioning, numbered errors, write mode.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "formats/WaveStream.h"
#include "platform/TamboroError.h"
#include "support/WavBuilder.h"

namespace tamboro {
namespace {

using testing::Bytes;
using testing::Chunk;
using testing::FmtBody;
using testing::Load32;
using testing::RiffFile;
using testing::TempDir;

// Opens the path in read mode, which a null format selects, and returns the error text. An empty
// result means the file opened, so a case that wrongly succeeds shows up as a mismatch with its
// message.
std::string ErrorOf(const std::string& path) {
  try {
    TFileWaveStream stream(path, nullptr);
  } catch (const TamboroError& e) {
    return e.what();
  }
  return "";
}

// The argument counts bytes, not frames. The step of 7 is odd, so the first 256 bytes all differ
// (1, 8, 15, 22, ...) and a read from the wrong offset cannot match by chance.
Bytes Frames(int bytes) {
  Bytes b;
  for (int i = 0; i < bytes; ++i) b.push_back(static_cast<uint8_t>(i * 7 + 1));
  return b;
}

// PCM, stereo, 16 bits: a 16-byte body without cbSize. With a block alignment of 4, the 20 bytes
// of kData make 5 frames.
const Bytes kFmt16 = FmtBody(1, 2, 44100, 16, 4);
const Bytes kData = Frames(20);
// The payload is 16 bytes, so with its 8-byte header the chunk moves whatever follows it by 24.
const Chunk kList{"LIST", {'I', 'N', 'F', 'O', 'I', 'S', 'F', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0}};

// ---- read mode: layouts that must read ----

struct LayoutCase {
  // Becomes the suffix of the test name, so it must be unique in its suite and hold only letters,
  // digits and underscores.
  const char* name;
  Bytes file;
  // Byte offset of the data payload, behind the chunk's 8-byte header.
  int32_t dataStart;
  // In whole frames, not bytes.
  int32_t length;
  Bytes firstFrame;
};

class WaveStreamLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(WaveStreamLayout, FindsFormatAndData) {
  const LayoutCase& c = GetParam();
  TempDir dir;
  testing::WriteBytes(dir / "in.wav", c.file);
  TFileWaveStream stream(dir / "in.wav", nullptr);
  EXPECT_EQ(stream.format().wFormatTag, 1);
  EXPECT_EQ(stream.format().nChannels, 2);
  EXPECT_EQ(stream.format().nSamplesPerSec, 44100u);
  EXPECT_EQ(stream.format().nBlockAlign, 4);
  EXPECT_EQ(stream.format().wBitsPerSample, 16);
  // Holds for the 40-byte 'fmt' case too: with the PCM tag, the 22 extra bytes in the file are not
  // taken into the format.
  EXPECT_EQ(stream.format().cbSize, 0);
  EXPECT_TRUE(stream.format().extra.empty());
  EXPECT_EQ(stream.dataStart(), c.dataStart);
  EXPECT_EQ(stream.length(), c.length);
  EXPECT_EQ(stream.fileSize(), static_cast<int32_t>(c.file.size()));
  uint8_t frame[4] = {};
  // Nothing seeks before this read, so the constructor must leave the stream at the first frame,
  // even where 'fmt' comes after 'data' and was found later.
  ASSERT_EQ(stream.Read(frame, 1), 1);
  EXPECT_EQ(Bytes(frame, frame + 4), c.firstFrame);
}

// Copied from kData during static initialization, so it has to stay below kData in this file.
const Bytes kFirst = {kData[0], kData[1], kData[2], kData[3]};

// The plain offset is 12 (RIFF header) + 8 + 16 ('fmt') + 8 ('data' header) = 44; a LIST chunk in
// front makes it 68. The 3-byte junk chunk takes 8 + 3 + 1 pad byte = 12, giving 56, so a walk
// that forgets the padding misses the next header. With 15 data bytes the length rounds down to 3
// frames, and the 3 bytes left over do not count.
INSTANTIATE_TEST_SUITE_P(
    Layouts, WaveStreamLayout,
    ::testing::Values(
        LayoutCase{"plain", RiffFile({{"fmt ", kFmt16}, {"data", kData}}), 44, 5, kFirst},
        LayoutCase{"data_before_fmt", RiffFile({{"data", kData}, {"fmt ", kFmt16}}), 20, 5, kFirst},
        LayoutCase{"list_before", RiffFile({kList, {"fmt ", kFmt16}, {"data", kData}}), 68, 5,
                   kFirst},
        LayoutCase{"list_between", RiffFile({{"fmt ", kFmt16}, kList, {"data", kData}}), 68, 5,
                   kFirst},
        LayoutCase{"list_after", RiffFile({{"fmt ", kFmt16}, {"data", kData}, kList}), 44, 5,
                   kFirst},
        LayoutCase{"odd_chunk_before",
                   RiffFile({{"junk", {1, 2, 3}}, {"fmt ", kFmt16}, {"data", kData}}), 56, 5,
                   kFirst},
        LayoutCase{"fmt_of_18_bytes",
                   RiffFile({{"fmt ", FmtBody(1, 2, 44100, 16, 4, true)}, {"data", kData}}), 46, 5,
                   kFirst},
        LayoutCase{"fmt_of_40_bytes_is_skipped_whole",
                   RiffFile({{"fmt ", FmtBody(1, 2, 44100, 16, 4, true, Bytes(22, 0xEE))},
                             {"data", kData}}),
                   68, 5, kFirst},
        LayoutCase{"odd_data_size", RiffFile({{"fmt ", kFmt16}, {"data", Frames(15)}}), 44, 3,
                   kFirst}),
    [](const auto& info) { return std::string(info.param.name); });

// For a tag other than PCM, cbSize and the extra bytes are kept. The 'fmt' body is 16 + 2 + 3 = 21
// bytes, so a pad byte precedes 'data'. Length follows the block alignment: 512 / 256 = 2.
TEST(WaveStream, AdpcmFormatKeepsItsExtraBytes) {
  TempDir dir;
  const Bytes extra = {0xF9, 0x01, 0xAA};
  testing::WriteBytes(
      dir / "a.wav",
      RiffFile({{"fmt ", FmtBody(0x11, 1, 22050, 4, 256, true, extra)}, {"data", Frames(512)}}));
  TFileWaveStream stream(dir / "a.wav", nullptr);
  EXPECT_EQ(stream.format().wFormatTag, 0x11);
  EXPECT_EQ(stream.format().cbSize, 3);
  EXPECT_EQ(stream.format().extra, extra);
  EXPECT_EQ(stream.length(), 2);
}

// Read is bounded by the end of the file and not by length(), which would be 5 here. A caller that
// wants only the samples has to limit its own count.
TEST(WaveStream, ReadStopsAtEndOfFileAndRunsOnBehindData) {
  TempDir dir;
  testing::WriteBytes(dir / "in.wav", RiffFile({{"fmt ", kFmt16}, {"data", kData}, kList}));
  TFileWaveStream stream(dir / "in.wav", nullptr);
  uint8_t buffer[400];
  // 20 data bytes, then the 24 bytes of the LIST chunk: 11 whole frames.
  EXPECT_EQ(stream.Read(buffer, 100), 11);
  EXPECT_EQ(stream.Read(buffer, 100), 0);
}

// The second argument picks the origin: 0 the data start, 1 the current frame, 2 the end of the
// data. Results are absolute frame numbers.
TEST(WaveStream, SeekCountsFramesFromDataStart) {
  TempDir dir;
  testing::WriteBytes(dir / "in.wav", RiffFile({{"fmt ", kFmt16}, {"data", kData}}));
  TFileWaveStream stream(dir / "in.wav", nullptr);
  EXPECT_EQ(stream.Seek(3, 0), 3);
  uint8_t frame[4];
  ASSERT_EQ(stream.Read(frame, 1), 1);
  // Frame 3 starts at byte 3 * 4 = 12 of the data.
  EXPECT_EQ(frame[0], kData[12]);
  // The read moved the position from 3 to 4, so two back is 2.
  EXPECT_EQ(stream.Seek(-2, 1), 2);
  EXPECT_EQ(stream.Seek(-1, 2), 4);
  stream.SetPosition(0);
  ASSERT_EQ(stream.Read(frame, 1), 1);
  EXPECT_EQ(frame[0], kData[0]);
}

// Frame -1 would be byte 40, which exists in the file but belongs to the 'data' header. The limit
// is therefore the data start, not the start of the file.
TEST(WaveStream, SeekBeforeDataRaises) {
  TempDir dir;
  testing::WriteBytes(dir / "in.wav", RiffFile({{"fmt ", kFmt16}, {"data", kData}}));
  TFileWaveStream stream(dir / "in.wav", nullptr);
  EXPECT_THROW(
      {
        try {
          stream.Seek(-1, 0);
        } catch (const TamboroError& e) {
          EXPECT_STREQ(e.what(), "Error 10: Cannot seek in file.");
          // Rethrown so that the outer EXPECT_THROW sees the exception; the inner catch only
          // checks the text.
          throw;
        }
      },
      TamboroError);
  EXPECT_THROW(stream.Seek(-100, 1), TamboroError);
}

// ---- read mode: every message a file can provoke ----

struct ErrorCase {
  const char* name;
  Bytes file;
  const char* message;
};

class WaveStreamError : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(WaveStreamError, RaisesItsMessage) {
  TempDir dir;
  testing::WriteBytes(dir / "bad.wav", GetParam().file);
  EXPECT_EQ(ErrorOf(dir / "bad.wav"), GetParam().message);
}

// Keeps the first n bytes, to cut a file or a chunk body short. An n above the size would append
// zeros instead.
Bytes Head(Bytes b, size_t n) {
  b.resize(n);
  return b;
}

// Only the tag changes, from RIFF to RIFX, so the refusal comes from the tag alone.
Bytes BigEndianRifx() {
  Bytes b = RiffFile({{"fmt ", kFmt16}, {"data", kData}});
  b[3] = 'X';
  return b;
}

// Each file is valid up to the point its message names. In fmt_outside_riff_size the RIFF size of
// 32 ends the form at byte 8 + 32 = 40, just where 'fmt' starts, so the chunk is in the file but
// not found. The cut at 30 leaves 10 of the 16 'fmt' bytes. The cut at 36 keeps the whole file,
// which ends where cbSize would follow, and the cut at 40 leaves 2 of the 4 extra bytes.
INSTANTIATE_TEST_SUITE_P(
    Errors, WaveStreamError,
    ::testing::Values(
        ErrorCase{"empty", {}, "Error 12: Invalid multimedia file!"},
        ErrorCase{
            "seven_bytes", {'R', 'I', 'F', 'F', 0, 0, 0}, "Error 12: Invalid multimedia file!"},
        ErrorCase{"rifx", BigEndianRifx(), "Error 13: Not a wave file!"},
        ErrorCase{"avi_form", RiffFile({{"fmt ", kFmt16}}, "AVI "), "Error 13: Not a wave file!"},
        ErrorCase{"text", Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!', '!'},
                  "Error 13: Not a wave file!"},
        ErrorCase{"no_fmt", RiffFile({{"data", kData}}), "Error 14: Cannot find 'fmt' chunk!"},
        ErrorCase{"fmt_outside_riff_size",
                  RiffFile({{"data", kData}, {"fmt ", kFmt16}}, "WAVE", 32),
                  "Error 14: Cannot find 'fmt' chunk!"},
        ErrorCase{"fmt_of_14_bytes", RiffFile({{"fmt ", Head(kFmt16, 14)}, {"data", kData}}),
                  "Error 15: Abnormal 'fmt' size!"},
        ErrorCase{"fmt_cut_by_file_end", Head(RiffFile({{"fmt ", kFmt16}}), 30),
                  "Error 16: Cannot read 'fmt' chunk!"},
        ErrorCase{"adpcm_without_cbsize",
                  Head(RiffFile({{"fmt ", FmtBody(0x11, 1, 8000, 4, 256)}}), 36),
                  "Error 17: Cannot read 'waveformatex' length!"},
        ErrorCase{
            "adpcm_extra_cut",
            Head(RiffFile({{"fmt ", FmtBody(0x11, 1, 8000, 4, 256, true, {1, 2, 3, 4})}}), 40),
            "Error 18: Cannot read 'waveformatex'!"},
        ErrorCase{"mpeg_layer3",
                  RiffFile({{"fmt ", FmtBody(0x55, 2, 44100, 0, 1, true, Bytes(12, 0))},
                            {"data", kData}}),
                  "Error 19: MPEG Layer-3 compression is not supported."},
        ErrorCase{"no_data", RiffFile({{"fmt ", kFmt16}, kList}),
                  "Error 23: Cannot find 'data' chunk!"},
        ErrorCase{"block_align_zero",
                  RiffFile({{"fmt ", FmtBody(1, 2, 44100, 16, 0)}, {"data", kData}}),
                  "Error 06: Invalid block alignment."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WaveStream, MissingFileRaisesOpenError) {
  TempDir dir;
  EXPECT_EQ(ErrorOf(dir / "missing.wav"), "Error 24: Cannot open file.");
  // A folder exists but is no file; it must give the same open error, not a later one about its
  // contents.
  EXPECT_EQ(ErrorOf(dir.path().string()), "Error 24: Cannot open file.");
}

TEST(WaveStream, ReadOnlyFileReads) {
  TempDir dir;
  testing::WriteBytes(dir / "ro.wav", RiffFile({{"fmt ", kFmt16}, {"data", kData}}));
  // Without write permission, opening fails for an ordinary user if read mode asks for write
  // access.
  ASSERT_EQ(chmod((dir / "ro.wav").c_str(), 0444), 0);
  {
    TFileWaveStream stream(dir / "ro.wav", nullptr);
    EXPECT_EQ(stream.length(), 5);
  }
  // Reading never changes the file.
  EXPECT_EQ(testing::ReadBytes(dir / "ro.wav"), RiffFile({{"fmt ", kFmt16}, {"data", kData}}));
}

// ---- write mode ----

struct WriteCase {
  const char* name;
  WaveFormatEx format;
  int frames;
};

class WaveStreamWrite : public ::testing::TestWithParam<WriteCase> {};

// Passing a format selects write mode. The inner scope matters: the sizes and the pad byte are
// checked only once the destructor has run.
TEST_P(WaveStreamWrite, SizesMatchContentsAfterDestruction) {
  const WriteCase& c = GetParam();
  TempDir dir;
  const int align = c.format.nBlockAlign;
  const Bytes frames = Frames(c.frames * align);
  {
    TFileWaveStream stream(dir / "out.wav", &c.format);
    // Two writes: appending must continue where the last one ended.
    EXPECT_EQ(stream.Write(frames.data(), 1), 1);
    EXPECT_EQ(stream.Write(frames.data() + align, c.frames - 1), c.frames - 1);
  }
  const Bytes file = testing::ReadBytes(dir / "out.wav");
  // The written 'fmt' body includes the 2-byte cbSize even for PCM, hence 18 and not 16.
  const size_t fmtSize = 18 + c.format.extra.size();
  const size_t dataSize = frames.size();
  // An odd chunk gets a pad byte. For mono8_odd this is 12 + 8 + 18 + 8 + 3 + 1 = 50.
  ASSERT_EQ(file.size(), 12 + 8 + fmtSize + (fmtSize & 1) + 8 + dataSize + (dataSize & 1));
  EXPECT_EQ(Bytes(file.begin(), file.begin() + 4), (Bytes{'R', 'I', 'F', 'F'}));
  // The RIFF size leaves out its own 8-byte header but counts the pad bytes: 42 for the 50-byte
  // file.
  EXPECT_EQ(Load32(file, 4), file.size() - 8);
  EXPECT_EQ(Bytes(file.begin() + 8, file.begin() + 16),
            (Bytes{'W', 'A', 'V', 'E', 'f', 'm', 't', ' '}));
  EXPECT_EQ(Load32(file, 16), fmtSize);
  WaveFormatEx written = c.format;
  // WithExtra fills extra without touching cbSize, so the expected header takes the count from the
  // extra bytes.
  written.cbSize = static_cast<uint16_t>(written.extra.size());
  const Bytes fmt = written.ToBytes();
  EXPECT_EQ(Bytes(file.begin() + 20, file.begin() + 20 + static_cast<long>(fmtSize)), fmt);
  const size_t dataHeader = 20 + fmtSize + (fmtSize & 1);
  EXPECT_EQ(Bytes(file.begin() + static_cast<long>(dataHeader),
                  file.begin() + static_cast<long>(dataHeader) + 4),
            (Bytes{'d', 'a', 't', 'a'}));
  // The chunk size excludes the pad byte, otherwise mono8_odd would read back as 4 frames.
  EXPECT_EQ(Load32(file, dataHeader + 4), dataSize);
  EXPECT_EQ(Bytes(file.begin() + static_cast<long>(dataHeader) + 8,
                  file.begin() + static_cast<long>(dataHeader + 8 + dataSize)),
            frames);
  if (dataSize & 1) {
    EXPECT_EQ(file.back(), 0);
  }

  // And it reads back as what was written.
  TFileWaveStream back(dir / "out.wav", nullptr);
  EXPECT_EQ(back.length(), c.frames);
  EXPECT_EQ(back.format().wFormatTag, c.format.wFormatTag);
  EXPECT_EQ(back.format().extra, c.format.extra);
}

// A non-PCM tag, whose extra bytes are read back.
WaveFormatEx WithExtra(WaveFormatEx f, Bytes extra) {
  // Under the PCM tag the reader leaves extra empty, and the read-back comparison would fail.
  f.wFormatTag = kWaveFormatALaw;
  f.extra = std::move(extra);
  return f;
}

// mono8_odd has 3 data bytes and needs a pad byte behind 'data'; odd_extra has a 21-byte 'fmt'
// body and needs one before it. stereo24 covers a block alignment of 6, which is no power of two.
INSTANTIATE_TEST_SUITE_P(
    Formats, WaveStreamWrite,
    ::testing::Values(WriteCase{"mono8_odd", MakePcmFormat(22050, 1, 8), 3},
                      WriteCase{"stereo16", MakePcmFormat(44100, 2, 16), 100},
                      WriteCase{"stereo24", MakePcmFormat(48000, 2, 24), 7},
                      WriteCase{"float", MakePcmFormat(44100, 1, 32, true), 9},
                      WriteCase{"odd_extra", WithExtra(MakePcmFormat(8000, 1, 8), {9, 8, 7}), 4}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WaveStream, WriteModeHeaderIs46BytesAndSoxReadsIt) {
  TempDir dir;
  const WaveFormatEx format = MakePcmFormat(44100, 2, 16);
  // Left and right alternate, so four values are two frames, the second at both ends of the 16-bit
  // range.
  const int16_t frames[] = {1000, -1000, 32767, -32768};
  {
    TFileWaveStream stream(dir / "out.wav", &format);
    stream.Write(frames, 2);
  }
  EXPECT_EQ(testing::ReadBytes(dir / "out.wav").size(), 46u + 8u);
  // sox sees two stereo frames at 44100 Hz.
  ASSERT_TRUE(testing::RunCommand("test \"$(soxi -s " + (dir / "out.wav") + ")\" = 2"));
  ASSERT_TRUE(testing::RunCommand("test \"$(soxi -r " + (dir / "out.wav") + ")\" = 44100"));
  ASSERT_TRUE(testing::RunCommand("test \"$(soxi -c " + (dir / "out.wav") + ")\" = 2"));
}

// The stream does not create parent folders. Write mode has its own number, 25, where read mode
// reports 24.
TEST(WaveStream, WriteModeInMissingFolderRaises) {
  TempDir dir;
  const WaveFormatEx format = MakePcmFormat(44100, 2, 16);
  try {
    TFileWaveStream stream(dir / "no/such/out.wav", &format);
    FAIL() << "no error";
  } catch (const TamboroError& e) {
    EXPECT_STREQ(e.what(), "Error 25: Cannot open file stream.");
  }
}

}  // namespace
}  // namespace tamboro
