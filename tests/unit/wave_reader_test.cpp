// The PCM reader and the float decoding of whole files.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "formats/PCMWaveReader.h"
#include "platform/TamboroError.h"
#include "support/WavBuilder.h"

namespace tamboro {
namespace {

using testing::Append16;
using testing::Append32;
using testing::Bytes;
using testing::FmtBody;
using testing::RiffFile;
using testing::TempDir;

struct Decoded {
  std::vector<float> values;  // the first `count` floats
  int32_t rate = 0;
  int32_t channels = 0;
};

Decoded Decode(const std::string& path) {
  Decoded d;
  // LoadWaveAsFloat has to overwrite this. It counts floats over all channels, not frames: 3
  // stereo frames give 6.
  int32_t count = -1;
  auto floats = LoadWaveAsFloat(path, d.rate, d.channels, count);
  // The values are copied because the buffer is released when floats goes out of scope.
  d.values.assign(floats.get(), floats.get() + count);
  return d;
}

// Gives the text of the error, or an empty string when the file decodes, which then fails the
// comparison with an expected message. Exceptions of other types pass through and fail the test.
std::string DecodeError(const std::string& path) {
  try {
    Decode(path);
  } catch (const TamboroError& e) {
    return e.what();
  }
  return "";
}

// ---- the conversion table, one mono file per row ----

struct ConversionCase {
  // Becomes part of the test's name, so it must be unique in the table and made of letters, digits
  // and underscores.
  const char* name;
  uint16_t tag;
  // The bits that count in a sample; the room it takes is given by blockAlign, as with 20 bits in
  // 3 bytes.
  uint16_t bits;
  uint16_t blockAlign;  // one channel
  Bytes samples;        // raw bytes of the frames
  // Compared for exact equality. The quotients are worked out as doubles and rounded to float
  // once, so a decoder that rounds at another point can miss by the last bit.
  std::vector<float> expected;
};

class Conversion : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(Conversion, GivesExactFloats) {
  const ConversionCase& c = GetParam();
  TempDir dir;
  testing::WriteBytes(
      dir / "in.wav",
      RiffFile({{"fmt ", FmtBody(c.tag, 1, 8000, c.bits, c.blockAlign)}, {"data", c.samples}}));
  const Decoded d = Decode(dir / "in.wav");
  EXPECT_EQ(d.rate, 8000);
  EXPECT_EQ(d.channels, 1);
  // Stops the test on a wrong count, before the loop indexes past the decoded values.
  ASSERT_EQ(d.values.size(), c.expected.size());
  for (size_t i = 0; i < c.expected.size(); ++i) {
    EXPECT_EQ(d.values[i], c.expected[i]) << "sample " << i;
  }
}

// The cast wraps negative values to their two's complement, so -1 becomes 0xFFFF.
Bytes Le16(std::initializer_list<int> values) {
  Bytes b;
  for (int v : values) Append16(b, static_cast<uint16_t>(v));
  return b;
}

Bytes Le32(std::initializer_list<uint32_t> values) {
  Bytes b;
  for (uint32_t v : values) Append32(b, v);
  return b;
}

// Copies the bit pattern instead of converting the number, so the file holds exactly the given
// float.
Bytes Floats(std::initializer_list<float> values) {
  Bytes b;
  for (float v : values) {
    uint32_t w;
    std::memcpy(&w, &v, 4);
    Append32(b, w);
  }
  return b;
}

// Bytes map to 2v/255 - 1, so 128 gives 1/255 and no byte gives zero. From 16 to 24 bits positive
// values are divided by the largest positive one and negative values by its counterpart:
// 16384/32767, but -1/32768. The 20 bits sit at the top of their 3 bytes, so 0x10 in the lowest
// byte is 1. With 24 bits in 4 bytes the fourth byte, 0x55, is ignored. 32-bit integers use 2^31
// for both signs. Floats pass through without clipping, as -3.5 shows.
INSTANTIATE_TEST_SUITE_P(
    Table, Conversion,
    ::testing::Values(ConversionCase{"u8",
                                     1,
                                     8,
                                     1,
                                     {0, 255, 128, 127},
                                     {-1.0f, 1.0f, static_cast<float>(256.0 / 255 - 1),
                                      static_cast<float>(254.0 / 255 - 1)}},
                      ConversionCase{"s16",
                                     1,
                                     16,
                                     2,
                                     Le16({32767, 0, -32768, 16384, -1}),
                                     {1.0f, 0.0f, -1.0f, static_cast<float>(16384.0 / 32767),
                                      static_cast<float>(-1.0 / 32768)}},
                      ConversionCase{"s20_in_3_bytes",
                                     1,
                                     20,
                                     3,
                                     {0x00, 0x00, 0x80, 0xF0, 0xFF, 0x7F, 0x10, 0x00, 0x00},
                                     {-1.0f, 1.0f, static_cast<float>(1.0 / 524287)}},
                      ConversionCase{
                          "s24_in_3_bytes",
                          1,
                          24,
                          3,
                          {0x00, 0x00, 0x80, 0xFF, 0xFF, 0x7F, 0x01, 0x00, 0x00, 0xFF, 0xFF, 0xFF},
                          {-1.0f, 1.0f, static_cast<float>(1.0 / 8388607),
                           static_cast<float>(-1.0 / 8388608)}},
                      ConversionCase{"s24_in_4_bytes",
                                     1,
                                     24,
                                     4,
                                     {0x00, 0x00, 0x80, 0x55, 0xFF, 0xFF, 0x7F, 0x55},
                                     {-1.0f, 1.0f}},
                      ConversionCase{"s32_integers",
                                     1,
                                     32,
                                     4,
                                     Le32({0x80000000u, 0x7FFFFFFFu, 0x10000u, 0}),
                                     {-1.0f, static_cast<float>(2147483647.0 / 2147483648.0),
                                      static_cast<float>(65536.0 / 2147483648.0), 0.0f}},
                      ConversionCase{"float_passes_unchanged",
                                     3,
                                     32,
                                     4,
                                     Floats({0.25f, -3.5f, 1e-30f}),
                                     {0.25f, -3.5f, 1e-30f}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- whole files ----

TEST(WaveReader, StereoFileGivesTwoFloatsPerFrame) {
  TempDir dir;
  // Three frames with left and right alternating. Index 3 below is the right value of the second
  // frame, 100.
  const Bytes data = Le16({32767, -32768, 0, 100, -100, 5});
  testing::WriteBytes(dir / "s.wav", testing::PcmWave(2, 44100, 16, data));
  const Decoded d = Decode(dir / "s.wav");
  EXPECT_EQ(d.rate, 44100);
  EXPECT_EQ(d.channels, 2);
  ASSERT_EQ(d.values.size(), 6u);
  EXPECT_EQ(d.values[0], 1.0f);
  EXPECT_EQ(d.values[1], -1.0f);
  EXPECT_EQ(d.values[3], static_cast<float>(100.0 / 32767));
}

TEST(WaveReader, ListBehindDataIsNotDecoded) {
  TempDir dir;
  // Read as samples, the closing 0x7F bytes would give large values, so running on past the data
  // chunk would show.
  const Bytes list = {'I', 'N', 'F', 'O', 'I', 'C', 'M', 'T', 4, 0, 0, 0, 0x7F, 0x7F, 0x7F, 0x7F};
  testing::WriteBytes(
      dir / "l.wav",
      RiffFile({{"fmt ", FmtBody(1, 1, 8000, 16, 2)}, {"data", Le16({1, 2, 3})}, {"LIST", list}}));
  TFileWaveStream stream(dir / "l.wav", nullptr);
  TPCMWaveReader reader(stream);
  // The hint is the size of the whole file, more than the data needs. It must not extend what is
  // read: the count stays at 3.
  reader.SetSizeHint(stream.fileSize());
  auto floats = reader.ReadAllAsFloat(false);
  ASSERT_EQ(reader.floatCount(), 3);
  EXPECT_EQ(floats[2], static_cast<float>(3.0 / 32767));
}

TEST(WaveReader, ReadStopsAtTotalFrames) {
  TempDir dir;
  testing::WriteBytes(dir / "r.wav", testing::PcmWave(1, 8000, 16, Le16({1, 2, 3, 4, 5})));
  TFileWaveStream stream(dir / "r.wav", nullptr);
  TPCMWaveReader reader(stream);
  ASSERT_EQ(reader.totalFrames(), 5);
  int16_t buffer[10] = {};
  EXPECT_EQ(reader.Read(buffer, 3), 3);
  // The result is the number of frames delivered, which is less than asked for at the end. They
  // are written from the start of the buffer, so 4 and 5 replace 1 and 2.
  EXPECT_EQ(reader.Read(buffer, 3), 2);  // straddles the end
  EXPECT_EQ(buffer[0], 4);
  EXPECT_EQ(buffer[1], 5);
  // At the end the answer is 0 rather than an error, which lets callers loop until they get it.
  EXPECT_EQ(reader.Read(buffer, 3), 0);
  EXPECT_EQ(reader.Read(buffer, 0), 0);
}

TEST(WaveReader, MixToMonoTakesTheMeanOfEachFrame) {
  TempDir dir;
  testing::WriteBytes(dir / "m.wav",
                      testing::PcmWave(2, 8000, 16, Le16({32767, 0, -32768, 32767, 0, 0})));
  TFileWaveStream stream(dir / "m.wav", nullptr);
  TPCMWaveReader reader(stream);
  auto floats = reader.ReadAllAsFloat(true);
  ASSERT_EQ(reader.floatCount(), 3);
  EXPECT_EQ(floats[0], 0.5f);
  // The mean is taken after the conversion to float: -32768 and 32767 become -1 and 1 and cancel.
  // Added as integers they would leave -1 and a result just below zero.
  EXPECT_EQ(floats[1], 0.0f);
  EXPECT_EQ(floats[2], 0.0f);
}

// Frames wider than the 8 bytes the read buffer was planned for, across several reads.
TEST(WaveReader, WideFramesAreReadWhole) {
  // With 2 bytes a sample these are frames of 16 and 128 bytes.
  for (const int channels : {8, 64}) {
    TempDir dir;
    const int frames = 13001;
    Bytes data;
    for (int f = 0; f < frames; ++f) {
      // The remainder keeps values below 30000, positive as 16-bit samples. Neighbouring channels
      // differ by 1 and neighbouring frames by 3, so a slipped read gives a wrong value.
      for (int c = 0; c < channels; ++c) Append16(data, static_cast<uint16_t>((f * 3 + c) % 30000));
    }
    testing::WriteBytes(dir / "w.wav",
                        testing::PcmWave(static_cast<uint16_t>(channels), 8000, 16, data));
    const Decoded d = Decode(dir / "w.wav");
    ASSERT_EQ(d.values.size(), static_cast<size_t>(frames * channels));
    for (const int f : {0, 5999, 6000, 12000, 13000}) {
      // The last channel is the first to go wrong if a frame is cut short.
      const int c = channels - 1;
      EXPECT_EQ(d.values[static_cast<size_t>(f * channels + c)],
                static_cast<float>(((f * 3 + c) % 30000) / 32767.0))
          << channels << " channels, frame " << f;
    }
  }
}

TEST(WaveReader, TruncatedDataCountsOnlyWhatIsThere) {
  TempDir dir;
  Bytes file = RiffFile({{"fmt ", FmtBody(1, 1, 8000, 16, 2)}, {"data", Le16({7, 8, 9, 10})}});
  // Of the 8 data bytes 5 remain: two whole samples, 7 and 8, and half of a third, which is
  // dropped.
  file.resize(file.size() - 3);  // the data chunk still claims 4 samples
  testing::WriteBytes(dir / "t.wav", file);
  const Decoded d = Decode(dir / "t.wav");
  ASSERT_EQ(d.values.size(), 2u);
  EXPECT_EQ(d.values[1], static_cast<float>(8.0 / 32767));
}

// ---- refused formats ----

struct RefusedCase {
  const char* name;
  // The body of the fmt chunk is the part that varies; the data is the same for every row.
  Bytes fmt;
  const char* message;
};

class Refused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(Refused, RaisesItsMessage) {
  TempDir dir;
  // The 64 zero bytes make the data chunk non-empty, so a refusal cannot be put down to missing
  // samples.
  testing::WriteBytes(dir / "x.wav", RiffFile({{"fmt ", GetParam().fmt}, {"data", Bytes(64, 0)}}));
  EXPECT_EQ(DecodeError(dir / "x.wav"), GetParam().message);
}

// Error 07 meets PCM and float formats with an unusable sample size or no channels. Error 06 is
// about room: 2 channels of 2 bytes need 4 bytes a frame, and the format grants 2. Error 26 meets
// formats that would need a converter when none fits. In ima_3_bits the extra bytes say 505
// samples a block, which is right for 4 bits, (256 - 4) * 2 + 1, so the bit count is what is
// wrong.
INSTANTIATE_TEST_SUITE_P(
    Formats, Refused,
    ::testing::Values(
        RefusedCase{"bits_12", FmtBody(1, 1, 8000, 12, 2), "Error 07: Unsupported sample format."},
        RefusedCase{"bits_64_float", FmtBody(3, 1, 8000, 64, 8),
                    "Error 07: Unsupported sample format."},
        RefusedCase{"float_16", FmtBody(3, 1, 8000, 16, 2), "Error 07: Unsupported sample format."},
        RefusedCase{"no_channels", FmtBody(1, 0, 8000, 16, 2),
                    "Error 07: Unsupported sample format."},
        RefusedCase{"frame_smaller_than_samples", FmtBody(1, 2, 8000, 16, 2),
                    "Error 06: Invalid block alignment."},
        RefusedCase{"unknown_tag", FmtBody(0x1234, 1, 8000, 16, 2, true),
                    "Error 26: Cannot suggest pcm format."},
        RefusedCase{"ima_3_bits", FmtBody(0x11, 1, 8000, 3, 256, true, {0xF9, 0x01}),
                    "Error 26: Cannot suggest pcm format."},
        RefusedCase{"gsm_stereo", FmtBody(0x31, 2, 8000, 0, 65, true, {0x40, 0x01}),
                    "Error 26: Cannot suggest pcm format."},
        RefusedCase{"extensible_of_unknown_subformat",
                    FmtBody(0xFFFE, 1, 8000, 16, 2, true,
                            {16, 0,    4, 0,    0, 0, 0x11, 0, 0,    0,    0,
                             0,  0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71}),
                    "Error 26: Cannot suggest pcm format."}),
    [](const auto& info) { return std::string(info.param.name); });

// A 2-channel IMA ADPCM format of 40-byte blocks: 8 header bytes, then 32 bytes of nibbles.
constexpr uint16_t kImaBlockBytes = 40;
// The two extra bytes are the samples per block, 33 in little-endian order, and must agree with
// kImaFramesPerBlock.
Bytes ImaFmt() { return FmtBody(0x11, 2, 8000, 4, kImaBlockBytes, true, {33, 0}); }
// A frame takes two 4-bit nibbles, one byte, so the 32 bytes hold 32 frames. One more comes from
// the header, which stores each channel's first sample: 33.
constexpr int kImaFramesPerBlock = (40 - 8) + 1;

Bytes ImaBlocks(int count) {
  Bytes b;
  // An arbitrary but repeatable pattern, so that every call with the same count builds the same
  // blocks.
  for (int i = 0; i < count * kImaBlockBytes; ++i) b.push_back(static_cast<uint8_t>((i * 37) & 0xFF));
  // Step indexes within 0..88 in every header.
  for (int blk = 0; blk < count; ++blk) {
    // Each channel has 4 header bytes, a 16-bit sample followed by its step index, which puts the
    // indexes at offsets 2 and 6. The pattern alone could put values above 88 there.
    b[static_cast<size_t>(blk * kImaBlockBytes + 2)] = 10;
    b[static_cast<size_t>(blk * kImaBlockBytes + 6)] = 20;
  }
  return b;
}

TEST(WaveReader, ConvertedOutputGrowsBeyondItsFirstRoom) {
  TempDir dir;
  testing::WriteBytes(dir / "i.wav", RiffFile({{"fmt ", ImaFmt()}, {"data", ImaBlocks(40)}}));
  std::vector<float> expected;
  {
    TFileWaveStream stream(dir / "i.wav", nullptr);
    TPCMWaveReader reader(stream);
    // A generous hint gives the reference; the second reader below gets a hint of 1 for the same
    // file. The hint may affect how the buffer grows, but not the floats.
    reader.SetSizeHint(1 << 20);
    auto floats = reader.ReadAllAsFloat(false);
    expected.assign(floats.get(), floats.get() + reader.floatCount());
  }
  // 40 blocks of 33 frames in 2 channels are 2640 floats.
  ASSERT_EQ(expected.size(), static_cast<size_t>(40 * kImaFramesPerBlock * 2));
  TFileWaveStream stream(dir / "i.wav", nullptr);
  TPCMWaveReader reader(stream);
  reader.SetSizeHint(1);
  auto floats = reader.ReadAllAsFloat(false);
  ASSERT_EQ(reader.floatCount(), static_cast<int32_t>(expected.size()));
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), floats.get()));
}

// Reading a chunk at a time gives the floats of the whole read, whatever the chunk size, for
// plain PCM and for a converted format whose blocks the chunks cut anywhere.
TEST(WaveReader, FloatsReadInChunksMatchTheWholeRead) {
  TempDir dir;
  Bytes pcm;
  for (int i = 0; i < 3 * 1000; ++i) {
    // The product wraps at 16 bits, which spreads the samples over both signs.
    const auto v = static_cast<uint16_t>(i * 7919);
    pcm.push_back(static_cast<uint8_t>(v & 0xFF));
    pcm.push_back(static_cast<uint8_t>(v >> 8));
  }
  testing::WriteBytes(dir / "p.wav", RiffFile({{"fmt ", FmtBody(1, 3, 44100, 16, 6)}, {"data", pcm}}));
  testing::WriteBytes(dir / "i.wav", RiffFile({{"fmt ", ImaFmt()}, {"data", ImaBlocks(7)}}));
  for (const char* name : {"p.wav", "i.wav"}) {
    std::vector<float> whole;
    {
      TFileWaveStream stream(dir / name, nullptr);
      TPCMWaveReader reader(stream);
      auto floats = reader.ReadAllAsFloat(false);
      whole.assign(floats.get(), floats.get() + reader.floatCount());
    }
    // Two empty results would compare as equal, so an unread file has to be caught here.
    ASSERT_FALSE(whole.empty()) << name;
    // The PCM file has 1000 frames, the converted one 7 * 33 = 231. Chunks of 1 and 7 cut inside
    // the blocks, 500 divides the PCM file without remainder, and 4096 is more than either file
    // holds.
    for (int chunkFrames : {1, 7, 500, 4096}) {
      TFileWaveStream stream(dir / name, nullptr);
      TPCMWaveReader reader(stream);
      const int channels = reader.pcmFormat().nChannels;
      std::vector<float> chunk(static_cast<size_t>(chunkFrames) * channels);
      std::vector<float> chunks;
      // ReadFloats takes and returns frames, so the buffer and the copied range are multiplied by
      // the channels. A return of 0 ends the loop.
      while (const int32_t frames = reader.ReadFloats(chunk.data(), chunkFrames))
        chunks.insert(chunks.end(), chunk.begin(), chunk.begin() + frames * channels);
      EXPECT_EQ(chunks, whole) << name << " in chunks of " << chunkFrames;
    }
  }
}

TEST(WaveReader, ConvertedReadAcrossFillsMatchesOneRead) {
  TempDir dir;
  testing::WriteBytes(dir / "i.wav", RiffFile({{"fmt ", ImaFmt()}, {"data", ImaBlocks(700)}}));
  TFileWaveStream stream(dir / "i.wav", nullptr);
  TPCMWaveReader whole(stream);
  const int32_t total = whole.totalFrames();
  // The total counts decoded frames, not blocks or bytes: 700 * 33 = 23100.
  ASSERT_EQ(total, 700 * kImaFramesPerBlock);
  std::vector<int16_t> all(static_cast<size_t>(total) * 2);
  ASSERT_EQ(whole.Read(all.data(), total), total);

  TFileWaveStream again(dir / "i.wav", nullptr);
  TPCMWaveReader pieces(again);
  std::vector<int16_t> joined;
  // 997 is 30 blocks and 7 frames, so successive reads stop at different places within a block.
  // The 24th read is short, with 169 frames.
  int16_t buffer[2 * 997];
  for (int32_t n; (n = pieces.Read(buffer, 997)) > 0;)
    joined.insert(joined.end(), buffer, buffer + 2 * n);
  EXPECT_EQ(joined, all);
}

TEST(WaveReader, MissingSourceBlocksEndTheReading) {
  TempDir dir;
  // The data chunk claims 10 blocks, the file holds 2.
  Bytes file = RiffFile({{"fmt ", ImaFmt()}, {"data", ImaBlocks(10)}});
  // Cuts at a block boundary, so the two blocks left are whole. They give 2 * 33 * 2 = 132 floats,
  // and the missing eight end the reading without an error.
  file.resize(file.size() - 8 * kImaBlockBytes);
  testing::WriteBytes(dir / "cut.wav", file);
  const Decoded d = Decode(dir / "cut.wav");
  EXPECT_EQ(d.values.size(), static_cast<size_t>(2 * kImaFramesPerBlock * 2));
}

TEST(WaveReader, UndecodableBlockRaises) {
  TempDir dir;
  // Microsoft ADPCM, one predictor pair only, and a block that names predictor 5.
  Bytes extra = {4, 0, 1, 0, 0, 1, 0, 0};
  Bytes block(16, 0);
  // A block begins with its predictor number. The format itself is accepted, so the error arises
  // when the block is converted, as its message shows, and not when the file is opened.
  block[0] = 5;
  testing::WriteBytes(dir / "ms.wav", RiffFile({{"fmt ", FmtBody(2, 1, 8000, 4, 16, true, extra)},
                                                {"data", block}}));
  EXPECT_EQ(DecodeError(dir / "ms.wav"), "Error 34: Unable to convert sample.");
}

}  // namespace
}  // namespace tamboro
