// tamboro-cli decode on real files: its line, its raw floats, its exit statuses.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "support/WavBuilder.h"

namespace tamboro {
namespace {

using testing::Bytes;
using testing::TempDir;

// The tests run the built program itself, so each one skips when this file is absent.
const std::string kCli = std::string(TAMBORO_BUILD_DIR) + "/tamboro-cli";

// Runs the command through the shell and returns its exit code. The arguments are pasted in as
// written, so callers quote their paths. Errors go to the same file as normal output, which lets a
// test read either from there.
int RunDecode(const std::string& arguments, const std::string& stdoutFile) {
  const int status =
      std::system((kCli + " decode " + arguments + " > " + stdoutFile + " 2>&1").c_str());
  // std::system returns a wait status, not the exit code itself, so the code has to be extracted
  // before it is compared.
  return WEXITSTATUS(status);
}

TEST(DecodeCommand, PrintsFormatAndWritesTheFloats) {
  if (!std::filesystem::exists(kCli)) GTEST_SKIP() << "tamboro-cli not built";
  TempDir dir;
  Bytes data;
  // Two stereo frames; the printed count of 4 is samples over both channels, not frames.
  for (int v : {32767, -32768, 0, 16384}) testing::Append16(data, static_cast<uint16_t>(v));
  testing::WriteBytes(dir / "in.wav", testing::PcmWave(2, 22050, 16, data));
  ASSERT_EQ(RunDecode("'" + (dir / "in.wav") + "' -o '" + (dir / "out.f32") + "'", dir / "stdout"),
            0);
  const Bytes line = testing::ReadBytes(dir / "stdout");
  EXPECT_EQ(std::string(line.begin(), line.end()), "rate=22050 channels=2 count=4\n");
  const Bytes raw = testing::ReadBytes(dir / "out.f32");
  ASSERT_EQ(raw.size(), 16u);
  float values[4];
  std::memcpy(values, raw.data(), 16);
  // Positive samples are divided by 32767 and negative ones by 32768, so both extremes reach
  // exactly 1 and -1, and 16384 lands slightly above one half.
  EXPECT_EQ(values[0], 1.0f);
  EXPECT_EQ(values[1], -1.0f);
  EXPECT_EQ(values[2], 0.0f);
  EXPECT_EQ(values[3], static_cast<float>(16384.0 / 32767));
}

TEST(DecodeCommand, AFlacFileGivesTheLineAndFloatsOfItsDecodedWav) {
  if (!std::filesystem::exists(kCli)) GTEST_SKIP() << "tamboro-cli not built";
  TempDir dir;
  ASSERT_TRUE(testing::RunCommand("sox -n -D -r 48000 -c 2 -b 24 '" + (dir / "in.flac") +
                                  "' synth 0.02 sine 300 whitenoise remix - norm -3"));
  // -D turns off sox's dither, which could otherwise alter samples and break the byte comparison
  // below.
  ASSERT_TRUE(testing::RunCommand("sox -D '" + (dir / "in.flac") + "' '" + (dir / "in.wav") + "'"));
  ASSERT_EQ(
      RunDecode("'" + (dir / "in.flac") + "' -o '" + (dir / "flac.f32") + "'", dir / "flac.out"),
      0);
  ASSERT_EQ(RunDecode("'" + (dir / "in.wav") + "' -o '" + (dir / "wav.f32") + "'", dir / "wav.out"),
            0);
  const Bytes line = testing::ReadBytes(dir / "flac.out");
  // 0.02 seconds at 48000 Hz is 960 frames, or 1920 samples in two channels.
  EXPECT_EQ(std::string(line.begin(), line.end()), "rate=48000 channels=2 count=1920\n");
  EXPECT_EQ(testing::ReadBytes(dir / "flac.out"), testing::ReadBytes(dir / "wav.out"));
  EXPECT_EQ(testing::ReadBytes(dir / "flac.f32"), testing::ReadBytes(dir / "wav.f32"));
}

// A sample of more than a minute is cut after it, with a line that says so.
TEST(DecodeCommand, ASampleLongerThanAMinuteIsCutThereAndSaysSo) {
  if (!std::filesystem::exists(kCli)) GTEST_SKIP() << "tamboro-cli not built";
  TempDir dir;
  // 61 seconds of 8-bit silence, whose midpoint is 128. The cut leaves 60 × 8000 = 480000 samples,
  // and the status stays 0 because the cut is a notice, not a failure.
  testing::WriteBytes(dir / "long.wav", testing::PcmWave(1, 8000, 8, Bytes(61 * 8000, 128)));
  ASSERT_EQ(RunDecode("'" + (dir / "long.wav") + "' -o '" + (dir / "out.f32") + "'", dir / "out"),
            0);
  const Bytes lines = testing::ReadBytes(dir / "out");
  EXPECT_EQ(std::string(lines.begin(), lines.end()),
            "\"" + (dir / "long.wav") +
                "\" is longer than 60 seconds, the most a sample may last: it is cut there\n"
                "rate=8000 channels=1 count=480000\n");
  EXPECT_EQ(std::filesystem::file_size(dir / "out.f32"), 480000u * 4);
}

TEST(DecodeCommand, FailureAndUsageStatuses) {
  if (!std::filesystem::exists(kCli)) GTEST_SKIP() << "tamboro-cli not built";
  TempDir dir;
  // RIFX in place of RIFF is enough to be refused.
  testing::WriteBytes(dir / "bad.wav", {'R', 'I', 'F', 'X', 0, 0, 0, 0, 'W', 'A', 'V', 'E'});
  EXPECT_EQ(RunDecode("'" + (dir / "bad.wav") + "'", dir / "out"), 1);
  const Bytes message = testing::ReadBytes(dir / "out");
  EXPECT_EQ(std::string(message.begin(), message.end()), "Error 13: Not a wave file!\n");
  testing::WriteBytes(dir / "bad.ogg", {'O', 'g', 'g', 'S', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  EXPECT_EQ(RunDecode("'" + (dir / "bad.ogg") + "'", dir / "out"), 1);
  const Bytes reason = testing::ReadBytes(dir / "out");
  EXPECT_EQ(std::string(reason.begin(), reason.end()),
            "Cannot read this sample file (File contains data in an unimplemented format.)\n");
  // Status 2 is for wrong arguments: no file, two files, or -o without a name. The test never
  // creates a.wav, so getting 2 instead of 1 shows that the arguments are checked before a file is
  // opened.
  EXPECT_EQ(RunDecode("", dir / "out"), 2);
  EXPECT_EQ(RunDecode("a.wav b.wav", dir / "out"), 2);
  EXPECT_EQ(RunDecode("a.wav -o", dir / "out"), 2);
}

}  // namespace
}  // namespace tamboro
