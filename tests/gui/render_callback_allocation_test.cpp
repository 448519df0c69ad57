// The render callback allocates and frees nothing while the window plays: every period the
// card asks for (the MIDI input's notes taken, the frames rendered), the device's own MIDI
// notes, keys, effects, REC-N-REV from its press to its end, and periods grown by a restart;
// nor does any change of the state that the window makes while the sound plays, since a
// device's thread runs those. This executable counts every call of the C allocator made inside
// the engine's Render and PlayNote, as the device calls them, and on the sound's path
// wherever it runs (the sanitizer build has an allocator of its own and skips this; its debug
// check catches the same on the path).

#include <cstddef>
#include <cstring>
#include <fstream>
#include <memory>

#include "AppFixture.h"
#include "engine/SoundPath.h"
#include "platform/ManualMidiInput.h"
#include "platform/RenderSource.h"

namespace {
thread_local bool inCallback = false;
std::atomic<long> callbackCalls{0};
}  // namespace

#ifndef __SANITIZE_ADDRESS__
namespace {
void Count() {
  if (inCallback || tamboro::OnSoundPath()) callbackCalls.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* pointer, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* pointer);

void* malloc(size_t size) {
  Count();
  return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) {
  Count();
  return __libc_calloc(count, size);
}
void* realloc(void* pointer, size_t size) {
  Count();
  return __libc_realloc(pointer, size);
}
void* memalign(size_t alignment, size_t size) {
  Count();
  return __libc_memalign(alignment, size);
}
void* aligned_alloc(size_t alignment, size_t size) {
  Count();
  return __libc_memalign(alignment, size);
}
int posix_memalign(void** result, size_t alignment, size_t size) {
  Count();
  *result = __libc_memalign(alignment, size);
  return *result != nullptr || size == 0 ? 0 : ENOMEM;
}
void free(void* pointer) {
  if (pointer != nullptr) Count();
  __libc_free(pointer);
}
}
#endif

namespace tamboro::testing {
namespace {

// Stands between the device and the window's engine, marking the calls of the callback.
class CountedCallback final : public RenderSource {
 public:
  explicit CountedCallback(RenderSource& engine) : engine_(engine) {}
  void Render(int16_t* out, uint32_t frames) noexcept override {
    inCallback = true;
    engine_.Render(out, frames);
    inCallback = false;
  }
  void PlayNote(uint8_t note, uint8_t velocity) noexcept override {
    inCallback = true;
    engine_.PlayNote(note, velocity);
    inCallback = false;
  }

 private:
  RenderSource& engine_;
};

// 128-frame periods make many callbacks for each thing played. The test pulls every period
// on its own thread, as the card's callback would.
class RenderCallbackAllocation : public AppTest {
 protected:
  void BeforeShow() override {
    std::ofstream(appDir() / "settings.ini") << "[Tamboro]\nbufferSize=128\nkeyboard=0\n";
    auto input = std::make_unique<ManualMidiInput>(std::vector<std::string>{});
    midi_ = input.get();
    main().AttachMidiInput(std::move(input));
  }
  // The window has (re)started the stream on its engine: the device calls it through the
  // counter from now on.
  void CountTheCallback() {
    ASSERT_TRUE(device().IsStarted());
    if (!callback_) callback_.emplace(main().engine());
    device().Start(*callback_);
  }
  bool ReverseRuns() { return s().render.reverseArmed || s().render.reverseActive; }
  // Holds B for `held` periods, then plays until the reverse has ended.
  void ReverseOnce(int held) {
    Press(Qt::Key_B);
    ASSERT_TRUE(ReverseRuns());
    Play(held);
    Release(Qt::Key_B);
    for (int period = 0; period < 10 * 44100 / 128 && ReverseRuns(); ++period) Play(1);
    ASSERT_FALSE(ReverseRuns());
  }
  ManualMidiInput* midi_ = nullptr;
  std::optional<CountedCallback> callback_;
};

TEST_F(RenderCallbackAllocation, PlayingKeysMidiEffectsAndReverseAllocateNothingThere) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "the sanitizer's allocator is not counted";
#else
  inCallback = true;
  void* volatile probe = std::malloc(16);
  std::free(probe);
  inCallback = false;
  ASSERT_GE(callbackCalls.load(), 2) << "the counter sees the callback's allocations";
  callbackCalls = 0;

  ASSERT_EQ(device().LastBlockFrames(), 128u);
  CountTheCallback();
  for (int round = 0; round < 3; ++round) {
    for (int qtKey : {Qt::Key_Q, Qt::Key_S, Qt::Key_C}) {
      Hit(qtKey);
      Play(10);
    }
    for (uint8_t note : {36, 38, 42}) {
      midi_->Send({0x99, note, 100});
      Play(10);
    }
    device().PlayNote(46, 90);
    Play(10);
    Press(Qt::Key_V);
    Press(Qt::Key_N);
    Play(100);
    Release(Qt::Key_V);
    Release(Qt::Key_N);
    ReverseOnce(100);
    // The loop's keys and clicks: tempo, quantize, groove, kit, bars, a mute, undo and redo,
    // the labels, the switches, CLEAR and SYNC.
    for (int qtKey : {Qt::Key_Period, Qt::Key_Comma, Qt::Key_Escape, Qt::Key_F2, Qt::Key_2,
                      Qt::Key_1, Qt::Key_BracketRight, Qt::Key_BracketLeft, Qt::Key_Backspace}) {
      Hit(qtKey);
      Play(2);
    }
    Hit(Qt::Key_Backspace, Qt::ShiftModifier);
    Hit(Qt::Key_Q, Qt::ShiftModifier);
    Hit(Qt::Key_Q, Qt::ShiftModifier);
    Hit(Qt::Key_Q, Qt::ControlModifier);
    Play(2);
    for (const char* name : {"tempolabel", "barlabel", "groovelabel", "kitlabel", "quant8",
                             "metro_label", "delay_label", "overdrive_label", "syncbutton"}) {
      Click(name);
      Play(2);
    }
  }
  EXPECT_EQ(callbackCalls.load(), 0)
      << "allocator calls in the render callback and the changes while playing";
  // The callback did take the notes meanwhile: the kick's note is in the grid.
  EXPECT_FALSE(Hits(7).empty());

  // Larger periods after a restart (as the settings dialog makes), and a card that asks for
  // more frames at once than the mix buffer holds.
  main().StopSound();
  s().bufferSize = 1024;
  main().RestartPlayback();
  ASSERT_EQ(device().LastBlockFrames(), 1024u);
  CountTheCallback();
  Hit(Qt::Key_Q);
  Play(20);
  ASSERT_EQ(device().Pull(kMaxBufferSize + 1000).size(), size_t{kMaxBufferSize + 1000} * 2);
  EXPECT_EQ(callbackCalls.load(), 0)
      << "allocator calls in the render callback with larger periods";
#endif
}

}  // namespace
}  // namespace tamboro::testing
