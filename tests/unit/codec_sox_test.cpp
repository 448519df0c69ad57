// Every codec against sox: the same file decoded by sox and by the reader gives exactly the
// same samples (all of these codecs are integer arithmetic, so no tolerance is needed).

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "formats/PCMWaveReader.h"
#include "support/WavBuilder.h"

namespace tamboro {
namespace {

using testing::Bytes;
using testing::TempDir;

struct SoxCase {
  const char* name;
  const char* encode;    // sox output options of the encoded file
  uint16_t expectedTag;  // the format tag sox writes
  int bits;              // bits of the decoded samples (32: float data)
  bool wholeBlocks;      // decodes whole blocks: may give more samples than sox
};

class CodecAgainstSox : public ::testing::TestWithParam<SoxCase> {};

std::vector<float> SoxReference(const std::string& encoded, const std::string& raw, int bits) {
  const std::string type = bits == 32 ? "f32" : "s32";
  EXPECT_TRUE(testing::RunCommand("sox " + encoded + " -t " + type + " " + raw));
  const Bytes bytes = testing::ReadBytes(raw);
  std::vector<float> out(bytes.size() / 4);
  for (size_t i = 0; i < out.size(); ++i) {
    uint32_t word = testing::Load32(bytes, 4 * i);
    if (bits == 32) {
      std::memcpy(&out[i], &word, 4);
      continue;
    }
    const int32_t v = static_cast<int32_t>(word) >> (32 - bits);
    const double full = std::ldexp(1.0, bits - 1);
    out[i] = static_cast<float>(v > 0 ? v / (full - 1) : v / full);
  }
  return out;
}

TEST_P(CodecAgainstSox, DecodesAsSoxDoes) {
  const SoxCase& c = GetParam();
  TempDir dir;
  const std::string source = dir / "source.wav";
  const std::string encoded = dir / "encoded.wav";
  // A chord with a sweep and noise: every nibble code and step size gets used.
  ASSERT_TRUE(testing::RunCommand("sox -n -r 22050 -c 2 -b 24 " + source +
                                  " synth 0.7 sine 220-3000 square 331 whitenoise gain -4"));
  ASSERT_TRUE(testing::RunCommand("sox " + source + " " + c.encode + " " + encoded));
  ASSERT_EQ(testing::ReadBytes(encoded).at(20), c.expectedTag & 0xFF);

  const std::vector<float> reference = SoxReference(encoded, dir / "ref.raw", c.bits);
  ASSERT_GT(reference.size(), 1000u);
  int32_t rate = 0, channels = 0, count = 0;
  auto floats = LoadWaveAsFloat(encoded, rate, channels, count);
  ASSERT_GE(count, static_cast<int32_t>(reference.size()));
  if (!c.wholeBlocks) {
    EXPECT_EQ(count, static_cast<int32_t>(reference.size()));
  }
  const double lsb = c.bits == 32 ? 0.0 : std::ldexp(1.0, 1 - c.bits);
  size_t mismatches = 0;
  double worst = 0.0;
  for (size_t i = 0; i < reference.size(); ++i) {
    const double diff = std::fabs(static_cast<double>(floats[i]) - reference[i]);
    worst = std::max(worst, diff);
    if (diff != 0.0) ++mismatches;
  }
  EXPECT_EQ(mismatches, 0u) << "worst difference " << worst / (lsb == 0 ? 1 : lsb) << " LSB";
}

INSTANTIATE_TEST_SUITE_P(
    Codecs, CodecAgainstSox,
    ::testing::Values(SoxCase{"ima_adpcm_stereo", "-e ima-adpcm", 0x11, 16, true},
                      SoxCase{"ima_adpcm_mono", "-c 1 -e ima-adpcm", 0x11, 16, true},
                      SoxCase{"ms_adpcm_stereo", "-e ms-adpcm", 0x02, 16, true},
                      SoxCase{"ms_adpcm_mono", "-c 1 -e ms-adpcm", 0x02, 16, true},
                      SoxCase{"a_law", "-e a-law", 0x06, 16, false},
                      SoxCase{"mu_law", "-e u-law", 0x07, 16, false},
                      SoxCase{"gsm_full_rate", "-r 8000 -c 1 -e gsm-full-rate", 0x31, 16, true},
                      SoxCase{"extensible_24_bit", "-b 24", 0xFE, 24, false},
                      SoxCase{"extensible_4_channels_16_bit", "-b 16 -c 4", 0xFE, 16, false},
                      SoxCase{"extensible_32_bit_integers", "-b 32 -c 3 -e signed-integer", 0xFE,
                              32, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tamboro
