// Samples in the formats libsndfile reads give the same 16-bit values as the WAV file that sox
// decodes from them at their own depth, and a file that nothing reads costs only its pad.

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "commands/Kits.h"
#include "engine/Rounding.h"
#include "support/RecordingHost.h"
#include "support/WavBuilder.h"

namespace tamboro {
namespace {

using testing::RecordingHost;
using testing::RunCommand;
using testing::TempDir;

struct Format {
  const char* name;
  const char* file;           // the name the sample gets, its extension telling sox the format
  const char* options;        // sox's output options for it
  const char* source;         // sox's options for the synthesized source
  const char* decodeAs = "";  // sox's input options when the extension misleads it
};

void PrintTo(const Format& format, std::ostream* out) { *out << format.name; }

class SampleFormats : public ::testing::TestWithParam<Format> {
 protected:
  SampleFormats() {
    ApplyStartValues(*state);
    state->sampleRate = 44100;
  }

  // Entry `entry` loaded from `path`; fails the test when it does not load.
  const TSample& Load(const std::string& path, int entry) {
    LoadSample(*state, host, path, entry);
    EXPECT_TRUE(host.warnings.empty()) << host.warnings.front();
    return state->kits->sampleBank[entry];
  }

  TempDir dir;
  std::unique_ptr<EngineState> state = std::make_unique<EngineState>();
  RecordingHost host;
};

// A drum-like sound: a decaying pair of tones with noise, loud enough to use the whole range.
std::string Synth(const std::string& options, const std::string& out) {
  return "sox -n -D " + options + " '" + out +
         "' synth 0.05 sine 220 sine 1330 whitenoise remix - fade 0 0.05 0.04 norm -3";
}

TEST_P(SampleFormats, GiveTheValuesOfTheWavDecodedFromThem) {
  const Format& f = GetParam();
  const std::string sample = dir / f.file;
  ASSERT_TRUE(RunCommand(Synth(std::string(f.source) + " " + f.options, sample)));
  const std::string wav = dir / "decoded.wav";
  ASSERT_TRUE(RunCommand("sox -D " + std::string(f.decodeAs) + " '" + sample + "' '" + wav + "'"));
  const TSample& other = Load(sample, 1);
  const TSample& reference = Load(wav, 2);
  ASSERT_TRUE(other.loaded);
  ASSERT_TRUE(reference.loaded);
  EXPECT_EQ(other.fileRate, reference.fileRate);
  EXPECT_EQ(other.stereo, reference.stereo);
  ASSERT_EQ(other.length, reference.length);
  ASSERT_GT(other.length, 100);
  int differing = 0;
  for (int32_t i = 0; i < other.length; ++i) differing += other.data[i] != reference.data[i];
  EXPECT_EQ(differing, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Lossless, SampleFormats,
    ::testing::Values(Format{"flac16", "a.flac", "-b 16", "-r 44100 -c 2"},
                      Format{"flac24_at_48k", "a.flac", "-b 24", "-r 48000 -c 1"},
                      Format{"flac8", "a.flac", "-b 8", "-r 22050 -c 1"},
                      Format{"flac_named_wav", "a.wav", "-t flac -b 16", "-r 44100 -c 2",
                             "-t flac"},
                      Format{"flac_four_channels", "a.flac", "-b 16", "-r 44100 -c 4"},
                      Format{"aiff16", "a.aiff", "-b 16", "-r 44100 -c 2"},
                      Format{"aiff24", "a.aif", "-b 24", "-r 32000 -c 1"},
                      Format{"aiff32", "a.aiff", "-b 32", "-r 44100 -c 1"},
                      Format{"aifc_float", "a.aifc", "-e floating-point -b 32", "-r 44100 -c 2"},
                      Format{"caf16", "a.caf", "-b 16", "-r 44100 -c 2"},
                      Format{"w64_24", "a.w64", "-b 24", "-r 44100 -c 2"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SampleFormats, OggVorbisGivesTheFloatsThatSoxDecodes) {
  const std::string ogg = dir / "a.ogg";
  ASSERT_TRUE(RunCommand(Synth("-r 44100 -c 2", ogg)));
  const std::string wav = dir / "decoded.wav";
  ASSERT_TRUE(RunCommand("sox '" + ogg + "' -e floating-point -b 32 '" + wav + "'"));
  const TSample& other = Load(ogg, 1);
  const TSample& reference = Load(wav, 2);
  ASSERT_TRUE(other.loaded);
  EXPECT_TRUE(other.stereo);
  ASSERT_EQ(other.length, reference.length);
  // Both decode through libvorbis; only the last float rounding may differ.
  int32_t worst = 0;
  for (int32_t i = 0; i < other.length; ++i)
    worst = std::max(worst, std::abs(other.data[i] - reference.data[i]));
  EXPECT_LE(worst, 1);
}

// sox writes no Opus: the file is made with libsndfile, whose decoded floats the pad holds,
// each rounded as a float WAV's are.
TEST_F(SampleFormats, OpusGivesTheDecodersFloats) {
  const std::string opus = dir / "a.opus";
  SF_INFO info{};
  info.samplerate = 48000;
  info.channels = 1;
  info.format = SF_FORMAT_OGG | SF_FORMAT_OPUS;
  SNDFILE* out = sf_open(opus.c_str(), SFM_WRITE, &info);
  ASSERT_NE(out, nullptr) << sf_strerror(nullptr);
  std::vector<float> tone(4800);
  for (size_t i = 0; i < tone.size(); ++i) tone[i] = 0.5f * std::sin(0.05f * i);
  ASSERT_EQ(sf_writef_float(out, tone.data(), 4800), 4800);
  sf_close(out);
  SF_INFO readInfo{};
  SNDFILE* in = sf_open(opus.c_str(), SFM_READ, &readInfo);
  ASSERT_NE(in, nullptr);
  std::vector<float> decoded(static_cast<size_t>(readInfo.frames));
  ASSERT_EQ(sf_readf_float(in, decoded.data(), readInfo.frames), readInfo.frames);
  sf_close(in);

  const TSample& sample = Load(opus, 3);
  ASSERT_TRUE(sample.loaded);
  EXPECT_FALSE(sample.stereo);
  EXPECT_EQ(sample.fileRate, 48000);
  ASSERT_EQ(sample.length, readInfo.frames);
  for (int32_t i = 0; i < sample.length; ++i) {
    const int16_t expected =
        static_cast<int16_t>(NearestProduct(std::clamp(decoded[i], -1.0f, 1.0f), 32767.0));
    ASSERT_EQ(sample.data[i], expected) << i;
  }
}

TEST_F(SampleFormats, ADamagedFlacFileIsAWarningAndASilentPad) {
  const std::string flac = dir / "a.flac";
  ASSERT_TRUE(RunCommand(Synth("-r 44100 -c 1", flac)));
  testing::Bytes bytes = testing::ReadBytes(flac);
  bytes.resize(6);  // the magic, then the stream info cut short
  testing::WriteBytes(flac, bytes);
  LoadSample(*state, host, flac, 4);
  EXPECT_FALSE(state->kits->sampleBank[4].loaded);
  ASSERT_EQ(host.warnings.size(), 1u);
  EXPECT_EQ(host.warnings[0], "\"" + flac + "\" is not a valid WAV-file.");
}

}  // namespace
}  // namespace tamboro
