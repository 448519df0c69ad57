// The capture device and its WAV file, read back with sox's soxi and byte by byte.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/CaptureDevice.h"
#include "platform/CaptureWavFile.h"
#include "support/AudioTestSupport.h"

namespace tamboro {
namespace {

// Runs soxi with one option and returns what it prints, without the final line breaks. Error
// output is included, so a failed comparison shows soxi's own complaint. The path stands in single
// quotes and must not contain one. If the command cannot be started, the result is empty.
std::string Soxi(const std::string& option, const std::string& path) {
  std::string command = "soxi " + option + " '" + path + "' 2>&1";
  std::string output;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
    pclose(pipe);
  }
  while (!output.empty() && output.back() == '\n') output.pop_back();
  return output;
}

// A file that cannot be opened gives an empty vector, so callers notice it through the size they
// check.
std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Frames of a 16-bit stereo file's data, assuming the 44-byte header this writer makes.
std::vector<std::pair<int16_t, int16_t>> Frames(const std::vector<uint8_t>& file) {
  std::vector<std::pair<int16_t, int16_t>> frames;
  // Stops before an incomplete last frame, and gives no frames for a file that holds the header
  // alone.
  for (size_t at = 44; at + 4 <= file.size(); at += 4) {
    // The low byte comes first, and the cast restores the sign: FF FF is 65535 as an int and
    // becomes -1.
    frames.emplace_back(static_cast<int16_t>(file[at] | file[at + 1] << 8),
                        static_cast<int16_t>(file[at + 2] | file[at + 3] << 8));
  }
  return frames;
}

TEST(CaptureWavFile, IsAValidWavAfterEveryAppendWithoutBeingClosed) {
  QTemporaryDir dir;
  const std::string path = dir.filePath("grow.wav").toStdString();
  CaptureWavFile file;
  std::string reason;
  ASSERT_TRUE(file.Create(path, 2, 44100, reason)) << reason;
  // The header must be valid before any sound is written. Option -s counts samples per channel,
  // which equals frames.
  EXPECT_EQ(Soxi("-s", path), "0");

  std::vector<uint8_t> written;
  size_t frames = 0;
  // Uneven sizes, from one frame to 4096, show that the file does not depend on a fixed block. The
  // expected totals are 1, 257, 1457, 1464 and 5560 frames.
  for (const size_t count : {1, 256, 1200, 7, 4096}) {
    std::vector<uint8_t> chunk(count * 4);
    // The pattern runs on across chunks: the first chunk has bytes 0 to 3, and the second starts
    // at 4.
    for (size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<uint8_t>(written.size() + i);
    int error = 0;
    ASSERT_TRUE(file.Append(chunk.data(), chunk.size(), error)) << error;
    written.insert(written.end(), chunk.begin(), chunk.end());
    frames += count;
    // Read while the writer is still alive: what a SIGTERM at this moment would leave.
    EXPECT_EQ(Soxi("-s", path), std::to_string(frames));
    const std::vector<uint8_t> onDisk = ReadAll(path);
    // Exactly 44 bytes more than the data: the sizes in the header are updated in place, and
    // nothing is added after the sound.
    ASSERT_EQ(onDisk.size(), 44 + written.size());
    EXPECT_TRUE(std::equal(written.begin(), written.end(), onDisk.begin() + 44));
  }
  EXPECT_EQ(Soxi("-r", path), "44100");
  EXPECT_EQ(Soxi("-c", path), "2");
  EXPECT_EQ(Soxi("-b", path), "16");
  EXPECT_EQ(Soxi("-e", path), "Signed Integer PCM");
}

TEST(CaptureWavFile, CreatingInAMissingFolderFailsWithTheReason) {
  CaptureWavFile file;
  std::string reason;
  EXPECT_FALSE(file.Create("/nonexistent-folder/x.wav", 2, 44100, reason));
  EXPECT_NE(reason.find("/nonexistent-folder/x.wav"), std::string::npos) << reason;
  EXPECT_FALSE(file.IsOpen());
}

class CaptureDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override { path_ = dir_.filePath("capture.wav").toStdString(); }

  // Plays `source` through `device` until it rendered at least `frames` more frames.
  static void PlayFor(CaptureDevice& device, test::RampSource& source, uint64_t frames) {
    // The source keeps counting across calls, so the target starts from its present count.
    // Rendering may run past the target before Close, which is why tests compare with
    // source.Frames() and not with the number they asked for.
    const uint64_t target = source.Frames() + frames;
    device.Start(source);
    EXPECT_TRUE(test::WaitUntil([&] { return source.Frames() >= target; }));
    device.Close();
  }

  QTemporaryDir dir_;
  std::string path_;
};

// The ramp makes each frame recognisable: frame i holds i + 1 on the left and its negative on the
// right. A lost, repeated or swapped frame therefore shows at its own index.
TEST_F(CaptureDeviceTest, RecordsEveryFrameRendered) {
  constexpr uint32_t kBlock = 1200;
  CaptureDevice device(path_);
  test::RampSource source;
  std::string reason;
  ASSERT_TRUE(device.Open(44100, kBlock, reason)) << reason;
  PlayFor(device, source, 3 * kBlock);

  const auto frames = Frames(ReadAll(path_));
  // Compares the count in the header with the data actually in the file.
  EXPECT_EQ(Soxi("-s", path_), std::to_string(frames.size()));
  ASSERT_EQ(frames.size(), source.Frames());
  EXPECT_EQ(frames.size() % kBlock, 0u) << "whole blocks are recorded";
  for (size_t i = 0; i < frames.size(); ++i) {
    // The cast wraps after 32767 as the 16-bit samples do, so a long recording still compares
    // correctly.
    const auto expected = static_cast<int16_t>(i + 1);
    ASSERT_EQ(frames[i].first, expected) << "frame " << i;
    ASSERT_EQ(frames[i].second, static_cast<int16_t>(-expected)) << "frame " << i;
  }
}

TEST_F(CaptureDeviceTest, ReopeningAppendsAndAnotherRateIsRefused) {
  CaptureDevice device(path_);
  test::RampSource source;
  std::string reason;
  ASSERT_TRUE(device.Open(44100, 256, reason)) << reason;
  PlayFor(device, source, 256);
  const size_t first = ReadAll(path_).size();
  ASSERT_GT(first, 44u);

  // Opening the same device again must continue the file and not start it anew.
  ASSERT_TRUE(device.Open(44100, 256, reason)) << reason;
  PlayFor(device, source, 512);
  const size_t second = ReadAll(path_).size();
  // Each frame takes 4 bytes, two channels of 16 bits, and the source's count covers both runs.
  EXPECT_EQ(second - 44, source.Frames() * 4) << "both openings recorded, one after the other";
  EXPECT_EQ(Soxi("-s", path_), std::to_string((second - 44) / 4));

  // A WAV header names a single rate for the whole file, so sound at 22050 cannot follow sound at
  // 44100. The refusal must leave the earlier recording at its size.
  EXPECT_FALSE(device.Open(22050, 256, reason));
  EXPECT_NE(reason.find("another format"), std::string::npos) << reason;
  EXPECT_EQ(ReadAll(path_).size(), second);
}

TEST_F(CaptureDeviceTest, AnUncreatableFileFailsTheOpenWithItsName) {
  // Constructing the device with a bad path works; the failure is reported by Open.
  CaptureDevice device("/nonexistent-folder/capture.wav");
  std::string reason;
  EXPECT_FALSE(device.Open(44100, 256, reason));
  EXPECT_NE(reason.find("/nonexistent-folder/capture.wav"), std::string::npos) << reason;
}

}  // namespace
}  // namespace tamboro
