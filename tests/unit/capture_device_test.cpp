// The capture device and its WAV file, read back with sox's soxi and byte by byte.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/CaptureDevice.h"
#include "platform/CaptureWavFile.h"
#include "platform/EnhWaveOut.h"
#include "support/AudioTestSupport.h"

namespace tamboro {
namespace {

// Standard error is merged into the result, so a complaint from soxi shows up in the failed
// comparison. Trailing newlines are cut to let callers compare with plain text such as "44100". If
// the pipe cannot be opened the result is empty.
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

// A file that cannot be opened gives an empty vector.
std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Frames of a 16-bit stereo file's data, assuming the 44-byte header this writer makes.
std::vector<std::pair<int16_t, int16_t>> Frames(const std::vector<uint8_t>& file) {
  std::vector<std::pair<int16_t, int16_t>> frames;
  // An incomplete frame at the end of the file is left out.
  for (size_t at = 44; at + 4 <= file.size(); at += 4) {
    // Samples are stored low byte first. The bytes are joined as an int, and the cast brings the
    // sign back: FF FF becomes -1.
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
  // Before the first append the header alone must already be readable, as a file of no frames.
  EXPECT_EQ(Soxi("-s", path), "0");

  std::vector<uint8_t> written;
  size_t frames = 0;
  for (const size_t count : {1, 256, 1200, 7, 4096}) {
    std::vector<uint8_t> chunk(count * 4);
    // The values run on from chunk to chunk, so byte n of the data is n modulo 256 wherever the
    // chunks are divided.
    for (size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<uint8_t>(written.size() + i);
    int error = 0;
    ASSERT_TRUE(file.Append(chunk.data(), chunk.size(), error)) << error;
    written.insert(written.end(), chunk.begin(), chunk.end());
    frames += count;
    // Read while the writer is still alive: what a SIGTERM at this moment would leave.
    EXPECT_EQ(Soxi("-s", path), std::to_string(frames));
    const std::vector<uint8_t> onDisk = ReadAll(path);
    // This must stop the test on a mismatch, because std::equal below reads as many bytes from the
    // file as were written. Comparing from the start each time also shows that updating the header
    // leaves earlier data alone.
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
  void SetUp() override {
    test::EnsureCoreApplication();
    path_ = dir_.filePath("capture.wav").toStdString();
  }

  // The wave out owns the capture device. path_ is read at the call, so a test that wants another
  // file has to change it first.
  std::unique_ptr<TEnhWaveOut> MakeOut(int32_t rate = 44100) {
    auto out = std::make_unique<TEnhWaveOut>(std::make_unique<CaptureDevice>(path_));
    out->setChannels(2);
    out->setSamples(rate);
    out->setSampleBits(16);
    return out;
  }

  QTemporaryDir dir_;
  std::string path_;
};

TEST_F(CaptureDeviceTest, RecordsEveryFramePlayedIncludingTheSilenceOfUnderruns) {
  constexpr int kFrames = 1200;
  auto out = MakeOut();
  int done = 0;
  out->OnDone = [&done](TEnhWaveOut&) { ++done; };
  ASSERT_TRUE(out->Open());
  int16_t n = 0;
  for (int block = 0; block < 3; ++block) {
    std::vector<int16_t> samples;
    for (int i = 0; i < kFrames; ++i) {
      // n runs from 1 to 3600 over the three blocks, which fits 16 bits and is never 0, so played
      // frames cannot be mistaken for silence. The right channel carries the negative, to show up
      // swapped channels.
      ++n;
      samples.push_back(n);
      samples.push_back(static_cast<int16_t>(-n));
    }
    out->Write(samples.data(), kFrames * 4);
  }
  auto& device = static_cast<CaptureDevice&>(out->audioDevice());
  // done grows only while the event loop runs, so the wait has to pump it.
  ASSERT_TRUE(test::PumpUntil([&] { return done == 3 && device.Underruns() >= 2; }));
  // Closing comes before reading: the file is read twice below, here and by soxi, and the two
  // frame counts must agree.
  out->Close();

  const std::vector<uint8_t> file = ReadAll(path_);
  const auto frames = Frames(file);
  EXPECT_EQ(Soxi("-s", path_), std::to_string(frames.size()));
  EXPECT_EQ(frames.size() % NullDevice::kPeriodFrames, 0u) << "whole periods are recorded";

  // The first frame played has 1 on the left, so the leading zeros are the silence recorded before
  // the first block.
  size_t start = 0;
  while (start < frames.size() && frames[start].first == 0) ++start;
  ASSERT_LT(start + 3 * kFrames, frames.size());
  EXPECT_EQ(start % NullDevice::kPeriodFrames, 0u);
  for (size_t i = 0; i < frames.size(); ++i) {
    // A single stretch covers all three blocks, so silence between two of them would fail here.
    // Its first frame holds 1 and its last 3600.
    const bool inBlocks = i >= start && i < start + 3 * kFrames;
    const int16_t expected = inBlocks ? static_cast<int16_t>(i - start + 1) : 0;
    ASSERT_EQ(frames[i].first, expected) << "frame " << i;
    ASSERT_EQ(frames[i].second, -expected) << "frame " << i;
  }
  EXPECT_GE(frames.size(), start + 3 * kFrames + NullDevice::kPeriodFrames)
      << "the silence after the blocks is recorded too";
}

TEST_F(CaptureDeviceTest, ReopeningAppendsAndAnotherFormatIsRefused) {
  auto out = MakeOut();
  auto& device = static_cast<CaptureDevice&>(out->audioDevice());
  ASSERT_TRUE(out->Open());
  ASSERT_TRUE(test::PumpUntil([&] { return device.Underruns() >= 1; }));
  out->Close();
  const size_t first = ReadAll(path_).size();
  ASSERT_GT(first, 44u);

  ASSERT_TRUE(out->Open());
  // Taken after reopening, so the wait below is for new underruns whatever the counter stood at.
  const uint64_t before = device.Underruns();
  ASSERT_TRUE(test::PumpUntil([&] { return device.Underruns() >= before + 2; }));
  out->Close();
  const size_t second = ReadAll(path_).size();
  EXPECT_GT(second, first);
  // One header has to cover both sessions: all bytes after the first 44, at 4 a frame.
  EXPECT_EQ(Soxi("-s", path_), std::to_string((second - 44) / 4));

  out->setSamples(22050);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(out->Open());
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("another format"), std::string::npos) << err;
  // The refused open must leave the recording at its old length.
  EXPECT_EQ(ReadAll(path_).size(), second);
  test::PumpPosted();
}

TEST_F(CaptureDeviceTest, AnUncreatableFileFailsTheOpenOnOneLine) {
  path_ = "/nonexistent-folder/capture.wav";
  auto out = MakeOut();
  testing::internal::CaptureStderr();
  EXPECT_FALSE(out->Open());
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("capture:/nonexistent-folder/capture.wav"), std::string::npos) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

}  // namespace
}  // namespace tamboro
