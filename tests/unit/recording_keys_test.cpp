// The keys' rules that need no clock position: tap tempo over the timer's wrap, and the kit a
// digit key or the kit label picks.

#include <gtest/gtest.h>

#include <cstdint>

#include "engine/Recording.h"
#include "render_fixture.h"

namespace tamboro {
namespace {

TEST(TapTempo, FollowsFourTapsAcrossTheTimersWrap) {
  SilentHost host;
  auto s = testing::MakeEngine(host);
  // 500 ms apart, the second tap past the 32-bit timer's wrap: 120 beats a minute.
  const int32_t first = INT32_MAX - 200;
  for (int tap = 0; tap < 4; ++tap) {
    TapTempo(*s, host, static_cast<int32_t>(static_cast<uint32_t>(first) + 500u * tap));
  }
  EXPECT_EQ(s->song.tempo, 120);
  // Taps 3 s apart or more leave the tempo as it is.
  for (int tap = 0; tap < 4; ++tap) TapTempo(*s, host, 10000 * tap);
  EXPECT_EQ(s->song.tempo, 120);
}

struct KitCase {
  int kitCount;
  int digit;
  int kitIndex;
};

TEST(SelectKitOfDigit, PicksTheKitOrTheFirstWhenItIsNotLoaded) {
  for (const KitCase c : {KitCase{10, 1, 0}, KitCase{10, 9, 8}, KitCase{10, 0, 9}, KitCase{3, 3, 2},
                          KitCase{3, 4, 0}, KitCase{3, 0, 0}}) {
    EngineState s;
    s.kits->kitCount = c.kitCount;
    s.song.kitIndex = 1;
    SelectKitOfDigit(s, c.digit);
    EXPECT_EQ(s.song.kitIndex, c.kitIndex) << c.kitCount << " kits, digit " << c.digit;
  }
}

TEST(NextKit, GoesRoundTheLoadedKits) {
  EngineState s;
  s.kits->kitCount = 3;
  s.song.kitIndex = 1;
  NextKit(s);
  EXPECT_EQ(s.song.kitIndex, 2);
  NextKit(s);
  EXPECT_EQ(s.song.kitIndex, 0);
}

}  // namespace
}  // namespace tamboro
