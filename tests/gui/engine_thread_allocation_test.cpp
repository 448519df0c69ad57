// The engine thread's whole cycle allocates and frees nothing while playing: each block
// answered (MIDI notes taken, the block handed over, the next one rendered), the device's done
// notifications it receives, REC-N-REV from its press to its end, and blocks grown by a restart. This executable counts
// every call of the C allocator made on the engine thread (the sanitizer build has an
// allocator of its own and skips this).

#include <cstddef>
#include <cstring>
#include <fstream>

#include "AppFixture.h"
#include "platform/ManualMidiInput.h"

#ifndef __SANITIZE_ADDRESS__
namespace {
thread_local bool onEngineThread = false;
std::atomic<bool> counting{false};
std::atomic<long> engineCalls{0};

void Count() {
  if (onEngineThread && counting.load(std::memory_order_relaxed))
    engineCalls.fetch_add(1, std::memory_order_relaxed);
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

// The null device plays in real time through the same block queue as a sound card, so the
// engine thread runs its cycle by itself; 128-frame blocks make many cycles a second.
class EngineThreadAllocation : public AppTest {
 protected:
  std::string DeviceName() const override { return "null"; }
  void BeforeShow() override {
    std::ofstream(appDir() / "settings.ini") << "[Tamboro]\nbufferSize=128\nkeyboard=0\n";
    auto input = std::make_unique<ManualMidiInput>(std::vector<std::string>{});
    midi_ = input.get();
    main().AttachMidiInput(std::move(input));
  }
  void Play(int milliseconds) { QTest::qWait(milliseconds); }
  bool ReverseRuns() {
    return LockedChange([this] { return s().reverseArmed || s().reverseActive; });
  }
  // Holds B for `held` ms, then plays until the reverse has ended.
  void ReverseOnce(int held) {
    Press(Qt::Key_B);
    Play(held);
    Release(Qt::Key_B);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !ReverseRuns(); }, 10000));
  }
  ManualMidiInput* midi_ = nullptr;
};

TEST_F(EngineThreadAllocation, PlayingKeysMidiEffectsAndReverseAllocateNothingThere) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "the sanitizer's allocator is not counted";
#else
  main().engine().Run([] { onEngineThread = true; });
  counting = true;
  main().engine().Run([] { std::free(std::malloc(16)); });
  ASSERT_GE(engineCalls.load(), 2) << "the counter sees the engine thread's allocations";
  counting = false;
  engineCalls = 0;

  // Warm up: the first blocks of the stream, and the first reverse's buffers (made on the GUI
  // thread).
  Play(8);
  ReverseOnce(10);
  ASSERT_FALSE(s().reverseActive);

  counting = true;
  for (int round = 0; round < 3; ++round) {
    for (int qtKey : {Qt::Key_Q, Qt::Key_S, Qt::Key_C}) {
      Hit(qtKey);
      Play(30);
    }
    for (uint8_t note : {36, 38, 42}) {
      midi_->Send({0x99, note, 100});
      Play(30);
    }
    Press(Qt::Key_V);
    Press(Qt::Key_N);
    Play(300);
    Release(Qt::Key_V);
    Release(Qt::Key_N);
    ReverseOnce(300);
  }
  counting = false;
  EXPECT_EQ(engineCalls.load(), 0) << "allocator calls on the engine thread while playing";
  // The engine thread did take the notes meanwhile: the kick's note is in the grid.
  EXPECT_FALSE(LockedChange([this] { return Hits(7).empty(); }));

  // Larger blocks after a restart (as the settings dialog makes): the copies they need are
  // made while the output opens, not while it plays.
  main().StopSound();
  s().bufferSize = 1024;
  main().RestartPlayback();
  counting = true;
  Hit(Qt::Key_Q);
  Play(500);
  counting = false;
  EXPECT_EQ(engineCalls.load(), 0) << "allocator calls on the engine thread with larger blocks";
#endif
}

}  // namespace
}  // namespace tamboro::testing
