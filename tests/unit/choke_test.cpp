// Choke groups: a hit stops the other pads of its group with an exact linear fade, and the
// groups come from a kit's "choke" lines.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "commands/Kits.h"
#include "engine/Mixer.h"
#include "engine/Rounding.h"
#include "render_fixture.h"
#include "support/RecordingHost.h"
#include "support/WavBuilder.h"

namespace tamboro {
namespace {

using testing::MakeEngine;
using testing::MixFrames;
using testing::SetSample;

constexpr int kOnset = 1000;
constexpr int kFrames = 4000;

// A noisy sound of `frames` frames, well inside 16 bits so that sums never clip.
std::vector<int16_t> Noise(int frames, int channels, unsigned seed) {
  std::vector<int16_t> v(static_cast<size_t>(frames) * channels);
  for (int16_t& x : v) {
    seed = seed * 1103515245u + 12345u;
    x = static_cast<int16_t>(static_cast<int>(seed >> 16) % 9000 - 4500);
  }
  return v;
}

struct Case {
  const char* name;
  int openRate;  // the open hat's file rate: 44100 plays exactly, others interpolate
  bool stereo;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class ChokeFade : public ::testing::TestWithParam<Case> {
 protected:
  // Renders with the open hat (pad 2) hit at 0 unless `closedOnly`, and the closed hat (pad 1)
  // at kOnset unless `openOnly`; the two are one choke group.
  std::vector<int16_t> Render(bool open, bool closed) {
    auto s = MakeEngine(host);
    const Case& c = GetParam();
    SetSample(*s, 2, Noise(3000, c.stereo ? 2 : 1, 7), c.stereo, c.openRate);
    SetSample(*s, 1, Noise(1500, 1, 99), false, 44100);
    s->kits->chokeGroups[0][0] = s->kits->chokeGroups[0][1] = 1;
    if (open) TriggerVoice(*s, 2, 1.0);
    auto out = MixFrames(*s, kOnset);
    if (closed) TriggerVoice(*s, 1, 1.0);
    const auto rest = MixFrames(*s, kFrames - kOnset);
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
  }

  SilentHost host;
};

TEST_P(ChokeFade, CutsTheOpenHatWithAnExactLinearFade) {
  const auto cut = Render(true, true);
  const auto closedAlone = Render(false, true);
  const auto openAlone = Render(true, false);
  for (int i = 0; i < 2 * kOnset; ++i) ASSERT_EQ(cut[i], openAlone[i]) << i;
  int open = 0;
  int worstStep = 0;
  int worstOpenStep = 0;
  for (int k = 0; k < kChokeFadeFrames; ++k) {
    for (int side = 0; side < 2; ++side) {
      const int i = 2 * (kOnset + k) + side;
      const int64_t faded =
          NearestQuotient(int64_t{openAlone[i]} * (kChokeFadeFrames - k), kChokeFadeFrames);
      ASSERT_EQ(cut[i] - closedAlone[i], faded) << "frame " << k << " side " << side;
      open = std::max(open, std::abs(openAlone[i]));
      if (k > 0) {
        worstStep = std::max(
            worstStep, std::abs((cut[i] - closedAlone[i]) - (cut[i - 2] - closedAlone[i - 2])));
        worstOpenStep = std::max(worstOpenStep, std::abs(openAlone[i] - openAlone[i - 2]));
      }
    }
  }
  // Click-free: the fade adds no step beyond the sound's own and one 256th of its level.
  EXPECT_LE(worstStep, worstOpenStep + open / kChokeFadeFrames + 1);
  // From 256 frames after the closed hat's onset on, only the closed hat sounds.
  for (int i = 2 * (kOnset + kChokeFadeFrames); i < 2 * kFrames; ++i)
    ASSERT_EQ(cut[i], closedAlone[i]) << i;
  EXPECT_NE(cut, closedAlone);
}

INSTANTIATE_TEST_SUITE_P(Voices, ChokeFade,
                         ::testing::Values(Case{"exact_mono", 44100, false},
                                           Case{"exact_stereo", 44100, true},
                                           Case{"interpolated_mono", 48000, false},
                                           Case{"interpolated_stereo", 22050, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Choke, OnlyOtherPadsOfTheSameGroupAreCut) {
  SilentHost host;
  auto s = MakeEngine(host);
  for (int pad = 1; pad <= 5; ++pad) SetSample(*s, pad, Noise(3000, 1, pad));
  s->kits->chokeGroups[0] = {1, 1, 2, 2, 0, 0, 0, 0, 0};
  for (int pad : {2, 3, 5, 2}) TriggerVoice(*s, pad, 1.0);
  MixFrames(*s, 10);
  auto fading = [&](int pad) {
    int n = 0;
    for (const TVoice& v : s->render.voices)
      n += v.active && v.sampleIndex == pad && v.fadeLeft > 0;
    return n;
  };
  // Pad 2 hit twice does not choke itself.
  EXPECT_EQ(fading(2), 0);
  TriggerVoice(*s, 1, 1.0);
  EXPECT_EQ(fading(2), 2);
  EXPECT_EQ(fading(3), 0);
  EXPECT_EQ(fading(5), 0);
  EXPECT_EQ(fading(1), 0);
  MixFrames(*s, kChokeFadeFrames);
  for (const TVoice& v : s->render.voices) EXPECT_FALSE(v.active && v.sampleIndex == 2);
}

TEST(Choke, KitLinesAfterThePadsMakeTheGroups) {
  testing::TempDir dir;
  const std::filesystem::path sounds = dir.path() / "sounds";
  std::filesystem::create_directory(sounds);
  std::ofstream(sounds / "a.kit") << "A\n\n\n\n\n\n\n\n\n\n"
                                     "# a comment\nchoke 1 2\nchoke 7\tx\nchoke 6 8 9 \r\n"
                                     "chokes 3 4\n";
  std::ofstream(sounds / "b.kit") << "B\n";
  testing::RecordingHost host;
  auto s = std::make_unique<EngineState>();
  ApplyStartValues(*s);
  s->soundsFolders = {sounds.string() + "/"};
  s->kits->chokeGroups[1][0] = 5;  // left over from an earlier load
  LoadKits(*s, host);
  ASSERT_EQ(s->kits->kitCount, 2);
  const std::array<uint8_t, kPadCount> first = {1, 1, 0, 0, 0, 2, 0, 2, 2};
  EXPECT_EQ(s->kits->chokeGroups[0], first);
  EXPECT_EQ(s->kits->chokeGroups[1], (std::array<uint8_t, kPadCount>{}));
}

}  // namespace
}  // namespace tamboro
