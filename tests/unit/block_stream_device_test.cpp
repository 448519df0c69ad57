// The queue every playing device shares. The test thread plays the part of the device's
// playing thread (it calls Render); the done notifications come through the stream's poster
// thread and are delivered by the event loop.
#include <gtest/gtest.h>

#include <QObject>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/AudioDeviceEvent.h"
#include "platform/BlockStream.h"
#include "support/AudioTestSupport.h"

namespace tamboro {
namespace {

// Records the notifications it receives.
class Receiver : public QObject {
 public:
  // The block is kept as a bare address, used by the tests only to tell which block came back and
  // in what order.
  struct Seen {
    AudioDeviceEvent::Kind kind;
    uint32_t generation;
    const AudioBlock* block;
  };
  std::vector<Seen> seen;

  // Qt calls this for each event delivered to the receiver. The type check has to come first,
  // because it is what makes the downcast below valid; other events go to the base class.
  bool event(QEvent* e) override {
    if (e->type() != AudioDeviceEvent::EventType()) return QObject::event(e);
    const auto& n = static_cast<const AudioDeviceEvent&>(*e);
    seen.push_back({n.kind(), n.generation(), n.block()});
    return true;
  }

  // Keeps the order of arrival, so comparing the result with a list of addresses checks the order
  // of completion as well as the set of blocks.
  std::vector<const AudioBlock*> DoneBlocks() const {
    std::vector<const AudioBlock*> blocks;
    for (const Seen& s : seen) {
      if (s.kind == AudioDeviceEvent::Kind::done) blocks.push_back(s.block);
    }
    return blocks;
  }
};

// Every byte has the same value, so a rendered byte shows which block it came from. The caller
// keeps ownership, and Submit is given only a reference.
std::unique_ptr<AudioBlock> Filled(uint8_t value, uint32_t length) {
  auto block = std::make_unique<AudioBlock>();
  block->data = std::make_unique<uint8_t[]>(length);
  std::memset(block->data.get(), value, length);
  block->length = length;
  return block;
}

// Spells out expected output as runs: {{1, 36}, {2, 28}} becomes 36 bytes of 1 followed by 28
// bytes of 2.
std::vector<uint8_t> Bytes(std::initializer_list<std::pair<uint8_t, size_t>> runs) {
  std::vector<uint8_t> bytes;
  for (const auto& [value, count] : runs) bytes.insert(bytes.end(), count, value);
  return bytes;
}

constexpr uint32_t kFullVolume = 0xFFFFFFFFu;

class BlockStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::EnsureCoreApplication();
    // 7 is the generation that every notification must carry, 2 the number of channels.
    stream_.Open(&receiver_, 7, 2);
  }
  // A test that closes the stream itself clears open_, so that it is not closed a second time
  // here. The final pump delivers what is still posted while receiver_ exists.
  void TearDown() override {
    if (open_) stream_.Close();
    test::PumpPosted();
  }

  std::vector<uint8_t> Render(size_t bytes, uint32_t volume = kFullVolume) {
    // The 0xAA filling makes bytes that Render leaves untouched differ from silence, which is 0.
    std::vector<uint8_t> out(bytes, 0xAA);
    stream_.Render(out.data(), out.size(), volume);
    return out;
  }

  // Notifications arrive from another thread, so this runs the event loop until they are there.
  // The count is the total since the test began, not the number of new ones.
  bool WaitForDone(size_t count) {
    return test::PumpUntil([&] { return receiver_.DoneBlocks().size() >= count; });
  }

  Receiver receiver_;
  BlockStream stream_;
  bool open_ = true;
};

TEST_F(BlockStreamTest, PlaysBlocksBackToBackThenSilenceAndCountsTheUnderrun) {
  auto a = Filled(1, 100);
  auto b = Filled(2, 60);
  stream_.Submit(*a);
  stream_.Submit(*b);
  EXPECT_EQ(Render(64), Bytes({{1, 64}}));
  // The first call used 64 of a's 100 bytes, so this one takes the last 36 and then 28 of b,
  // leaving 32.
  EXPECT_EQ(Render(64), Bytes({{1, 36}, {2, 28}}));
  EXPECT_EQ(stream_.Underruns(), 0u);
  EXPECT_EQ(Render(64), Bytes({{2, 32}, {0, 32}}));
  EXPECT_EQ(stream_.Underruns(), 1u);
  EXPECT_EQ(Render(8), Bytes({{0, 8}}));
  EXPECT_EQ(stream_.Underruns(), 2u);
  // Underruns counts calls that had to add silence, whereas this counts frames: 40 silent bytes at
  // 4 bytes a stereo frame are 10.
  EXPECT_EQ(stream_.SilentFrames(), (32u + 8u) / 4);

  ASSERT_TRUE(WaitForDone(2));
  EXPECT_EQ(receiver_.DoneBlocks(), (std::vector<const AudioBlock*>{a.get(), b.get()}));
  for (const auto& s : receiver_.seen) EXPECT_EQ(s.generation, 7u);
}

// Silence before the first block of an opening or a reset is the start of the sound; only a
// queue that runs dry after a whole call was played from blocks is an underrun.
TEST_F(BlockStreamTest, CountsAGapOnlyWhenTheQueueRunsDryWhilePlaying) {
  Render(64);
  auto a = Filled(1, 40);
  stream_.Submit(*a);
  Render(64);  // the priming: part block, part silence
  EXPECT_EQ(stream_.Gaps(), 0u);
  auto b = Filled(2, 64);
  auto c = Filled(3, 32);
  stream_.Submit(*b);
  stream_.Submit(*c);
  Render(64);
  EXPECT_EQ(stream_.Gaps(), 0u);
  // Only the 32 bytes of c are left for a call of 64, so the queue runs dry in mid-call. The next
  // call, silent throughout, counts as a further gap.
  Render(64);
  EXPECT_EQ(stream_.Gaps(), 1u);
  Render(64);
  EXPECT_EQ(stream_.Gaps(), 2u);
  auto d = Filled(4, 64);
  stream_.Submit(*d);
  stream_.Reset();
  Render(64);
  Render(64);
  EXPECT_EQ(stream_.Gaps(), 2u) << "a reset empties the queue on purpose";
  EXPECT_GT(stream_.Underruns(), stream_.Gaps());
  // The fourth is d, which the reset handed back unplayed.
  ASSERT_TRUE(WaitForDone(4));
}

// A device whose playing thread runs before the writer has queued its second block (a busy
// machine, at the period that straddles the first block's end) must not play the first block
// and then a gap: with a start threshold it waits, silent, until the queue holds enough.
TEST(BlockStreamStart, TheFirstBlocksPlayBackToBackWhenTheWriterIsLate) {
  test::EnsureCoreApplication();
  Receiver receiver;
  BlockStream stream;
  // The threshold is 80 bytes, exactly two of the 40-byte blocks below.
  stream.Open(&receiver, 1, 2, /*startBytes=*/2 * 40);
  auto render = [&stream](size_t bytes) {
    std::vector<uint8_t> out(bytes, 0xAA);
    stream.Render(out.data(), out.size(), kFullVolume);
    return out;
  };
  auto a = Filled(1, 40);
  auto b = Filled(2, 40);
  auto c = Filled(3, 40);
  stream.Submit(*a);
  EXPECT_EQ(render(32), Bytes({{0, 32}})) << "one block is not enough to start";
  stream.Submit(*b);
  EXPECT_EQ(render(32), Bytes({{1, 32}}));
  EXPECT_EQ(render(32), Bytes({{1, 8}, {2, 24}}));
  // The queue now holds 16 bytes of b and 40 of c, less than the threshold, yet playing goes on:
  // the threshold applies to starting only.
  stream.Submit(*c);
  EXPECT_EQ(render(32), Bytes({{2, 16}, {3, 16}}));
  EXPECT_EQ(stream.Gaps(), 0u);

  // A reset starts the count again; three short blocks start it too, as the engine primes.
  stream.Reset();
  std::vector<std::unique_ptr<AudioBlock>> primes;
  // Three blocks of 4 bytes make 12, far below the 80-byte threshold, so it is their number that
  // starts the stream. After two of them it is still silent.
  for (uint8_t v : {4, 5, 6}) primes.push_back(Filled(v, 4));
  EXPECT_EQ(render(8), Bytes({{0, 8}})) << "the reset handed the rest of c back";
  stream.Submit(*primes[0]);
  stream.Submit(*primes[1]);
  EXPECT_EQ(render(8), Bytes({{0, 8}}));
  stream.Submit(*primes[2]);
  EXPECT_EQ(render(16), Bytes({{4, 4}, {5, 4}, {6, 4}, {0, 4}}));
  EXPECT_EQ(stream.Gaps(), 0u);
  stream.Close();
  test::PumpPosted();
}

TEST_F(BlockStreamTest, ABlockIsDoneOnlyWhenItsLastByteHasBeenPlayed) {
  auto a = Filled(1, 64);
  stream_.Submit(*a);
  // One byte short of the end, and not a whole number of frames: progress through a block is kept
  // in bytes.
  Render(63);
  test::PumpPosted();
  EXPECT_TRUE(receiver_.DoneBlocks().empty());
  Render(1);
  ASSERT_TRUE(WaitForDone(1));
}

TEST_F(BlockStreamTest, ResetHandsBackTheBlocksWrittenBeforeItAndPlaysTheOnesAfter) {
  auto a = Filled(1, 100);
  auto b = Filled(2, 100);
  auto c = Filled(3, 100);
  stream_.Submit(*a);
  stream_.Submit(*b);
  EXPECT_EQ(Render(8), Bytes({{1, 8}}));  // a is playing
  stream_.Reset();
  stream_.Submit(*c);
  EXPECT_EQ(Render(16), Bytes({{3, 16}}));
  ASSERT_TRUE(WaitForDone(2));
  EXPECT_EQ(receiver_.DoneBlocks(), (std::vector<const AudioBlock*>{a.get(), b.get()}));

  // Only 16 of c's 100 bytes were played, so it is still the stream's until Close hands it back,
  // after a and b.
  stream_.Close();
  open_ = false;
  test::PumpPosted();
  EXPECT_EQ(receiver_.DoneBlocks(), (std::vector<const AudioBlock*>{a.get(), b.get(), c.get()}));
}

TEST_F(BlockStreamTest, ResetWhileNothingPlaysKeepsLaterBlocks) {
  // With nothing queued there is nothing to hand back, and neither reset may linger and discard
  // the block submitted next.
  stream_.Reset();
  stream_.Reset();
  auto a = Filled(4, 8);
  stream_.Submit(*a);
  EXPECT_EQ(Render(8), Bytes({{4, 8}}));
}

TEST_F(BlockStreamTest, CloseHandsBackEveryBlockInOrderAfterTheFinishedOnes) {
  auto a = Filled(1, 32);
  auto b = Filled(2, 32);
  auto c = Filled(3, 32);
  stream_.Submit(*a);
  stream_.Submit(*b);
  stream_.Submit(*c);
  Render(40);  // a finished, b half played
  stream_.Close();
  open_ = false;
  test::PumpPosted();
  EXPECT_EQ(receiver_.DoneBlocks(), (std::vector<const AudioBlock*>{a.get(), b.get(), c.get()}));
  EXPECT_EQ(receiver_.seen.size(), 3u) << "the device, not the stream, says closed";
}

TEST_F(BlockStreamTest, ReopensWithANewGeneration) {
  // The same object can be opened again after Close; its notifications then carry the new number.
  stream_.Close();
  stream_.Open(&receiver_, 8, 2);
  auto a = Filled(1, 4);
  stream_.Submit(*a);
  Render(4);
  ASSERT_TRUE(WaitForDone(1));
  EXPECT_EQ(receiver_.seen.back().generation, 8u);
}

TEST_F(BlockStreamTest, ABlockBeyondTheCapacityComesBackAtOnceUnplayed) {
  std::vector<std::unique_ptr<AudioBlock>> blocks;
  // The bound is inclusive, so this submits one block more than the queue holds. Nothing is
  // rendered meanwhile, so no place becomes free.
  for (size_t i = 0; i <= BlockStream::kCapacity; ++i) {
    blocks.push_back(Filled(static_cast<uint8_t>(i + 1), 2));
    stream_.Submit(*blocks.back());
  }
  test::PumpPosted();
  EXPECT_EQ(receiver_.DoneBlocks(), (std::vector<const AudioBlock*>{blocks.back().get()}));
  EXPECT_EQ(Render(4), Bytes({{1, 2}, {2, 2}}));
}

// The low 16 bits scale the left channel and the high 16 the right: 0x8000FFFF leaves the left at
// 1000 and halves the right to 500. Mono uses the low half alone, so 0xFFFF4000 is a quarter and
// turns 400 into 100.
TEST_F(BlockStreamTest, VolumeScalesEachChannelByItsHalfOfTheWord) {
  struct Case {
    uint16_t channels;
    uint32_t volume;
    std::vector<int16_t> in, out;
  };
  const Case cases[] = {
      {2, 0xFFFFFFFFu, {1000, -1000}, {1000, -1000}}, {2, 0x8000FFFFu, {1000, 1000}, {1000, 500}},
      {2, 0xFFFF0000u, {-32768, 32767}, {0, 32767}},  {2, 0x00000000u, {32767, -32768}, {0, 0}},
      {1, 0x0000FFFFu, {1000, -2000}, {1000, -2000}}, {1, 0xFFFF4000u, {-32768, 400}, {-8192, 100}},
  };
  for (const Case& c : cases) {
    stream_.Close();
    stream_.Open(&receiver_, 9, c.channels);
    auto block = std::make_unique<AudioBlock>();
    block->length = static_cast<uint32_t>(c.in.size() * 2);
    block->data = std::make_unique<uint8_t[]>(block->length);
    std::memcpy(block->data.get(), c.in.data(), block->length);
    stream_.Submit(*block);
    const std::vector<uint8_t> bytes = Render(block->length, c.volume);
    std::vector<int16_t> samples(c.in.size());
    std::memcpy(samples.data(), bytes.data(), bytes.size());
    EXPECT_EQ(samples, c.out) << std::hex << c.volume;
    // The target is one more than the blocks already delivered. Waiting here keeps the block alive
    // until the stream is done with it, before the next case reopens the stream.
    ASSERT_TRUE(WaitForDone(receiver_.DoneBlocks().size() + 1));
  }
}

}  // namespace
}  // namespace tamboro
