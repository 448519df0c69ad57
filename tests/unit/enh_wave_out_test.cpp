// The wave output's bookkeeping, driven through the manual device: what it asks of the device,
// which blocks it releases on which notification, and which events it raises.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "platform/EnhWaveOut.h"
#include "platform/ManualDevice.h"
#include "support/AudioTestSupport.h"

// Counts the allocations of the thread that asks, so a test can see a call allocate nothing.
namespace {
// Both are per thread, so allocations made by other threads never disturb the count. The flag is
// raised only around the call under test, which keeps the test's own vectors and messages out of
// it.
thread_local bool tCountAllocations = false;
thread_local int tAllocations = 0;
}  // namespace

// Replaces the allocator of the whole test program, so no other file linked into it may define
// this operator. The library's default new[] forwards here, so arrays are counted as well. A size
// of 0 asks malloc for 1 byte, because malloc(0) may return null and that would be taken for a
// lack of memory.
void* operator new(std::size_t size) {
  if (tCountAllocations) ++tAllocations;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
// Memory from the operator above comes from malloc, so both forms of delete must hand it to free.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace tamboro {
namespace {

using test::PumpPosted;

// The fixture owns the output, which in turn owns the manual device. Time moves only in two steps:
// CompleteNext lets the device finish its oldest block, and PumpPosted delivers the posted
// notifications that raise the handlers. A test that checks events_ or expects a block to be
// released by its done must pump first.
class EnhWaveOutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Posted events need an application object, so it has to exist before the first notification.
    test::EnsureCoreApplication();
    out_ = std::make_unique<TEnhWaveOut>(std::make_unique<ManualDevice>());
    out_->OnOpen = [this](TEnhWaveOut&) { events_ += 'O'; };
    out_->OnDone = [this](TEnhWaveOut&) { events_ += 'D'; };
    out_->OnClose = [this](TEnhWaveOut&) { events_ += 'C'; };
  }

  // The cast holds because SetUp always builds the output on a ManualDevice.
  ManualDevice& device() { return static_cast<ManualDevice&>(out_->audioDevice()); }

  // The main window's format.
  void OpenStereo() {
    out_->setChannels(2);
    out_->setSamples(44100);
    out_->setSampleBits(16);
    ASSERT_TRUE(out_->Open());
  }

  // The fill value identifies the block when a test looks into the device's queue. The local
  // vector is gone on return, which is fine only because Write takes a copy. In the stereo format
  // 320 bytes are 80 frames.
  void WriteFilled(uint8_t value, int32_t length = 320) {
    const std::vector<uint8_t> bytes(length, value);
    out_->Write(bytes.data(), length);
  }

  std::unique_ptr<TEnhWaveOut> out_;
  std::string events_;  // O, D and C in the order they were raised
};

TEST_F(EnhWaveOutTest, OpenRequestsPcmOfThePropertiesAndTheSelectedDevice) {
  struct Case {
    int32_t channels, samples, bits;
    TEWDev dev;
    uint16_t blockAlign;
    uint32_t bytesPerSec;
    int deviceId;
  };
  // The block alignment is channels × bits / 8 and the byte rate is that times the sample rate: 6
  // channels of 24 bits give 18 bytes, and 18 × 48000 = 864000.
  const Case cases[] = {
      {2, 44100, 16, TEWDev::wvMapper, 4, 176400, -1},
      {1, 8000, 8, TEWDev::wvDevice0, 1, 8000, 0},
      {1, 22050, 16, TEWDev::wvDevice9, 2, 44100, 9},
      {6, 48000, 24, TEWDev::wvDevice3, 18, 864000, 3},
  };
  for (const Case& c : cases) {
    out_->setChannels(c.channels);
    out_->setSamples(c.samples);
    out_->setSampleBits(c.bits);
    out_->setDevice(c.dev);
    ASSERT_TRUE(out_->Open());
    const AudioFormat& f = device().LastFormat();
    // Tag 1 is plain PCM, expected even for six channels of 24 bits.
    EXPECT_EQ(f.formatTag, 1);
    EXPECT_EQ(f.channels, c.channels);
    EXPECT_EQ(f.samplesPerSec, static_cast<uint32_t>(c.samples));
    EXPECT_EQ(f.bitsPerSample, c.bits);
    EXPECT_EQ(f.blockAlign, c.blockAlign) << c.channels << "x" << c.bits;
    EXPECT_EQ(f.avgBytesPerSec, c.bytesPerSec) << c.channels << "x" << c.bits;
    EXPECT_EQ(device().LastDeviceId(), c.deviceId);
    out_->Close();
  }
}

TEST_F(EnhWaveOutTest, DefaultsAreMonoEightKilohertzEightBitsOnThePreferredDevice) {
  EXPECT_EQ(out_->channels(), 1);
  EXPECT_EQ(out_->samples(), 8000);
  EXPECT_EQ(out_->SampleBits(), 8);
  EXPECT_EQ(out_->device(), TEWDev::wvMapper);
  EXPECT_FALSE(out_->IsOpen());
}

TEST(EnhWaveOutDeviceToId, MapsMapperAndTheTenDevices) {
  EXPECT_EQ(TEnhWaveOut::DeviceToId(TEWDev::wvMapper), -1);
  for (int n = 0; n <= 9; ++n) {
    // Device n has the enum value n + 1, so the ten devices take 1 to 10. The values 11 and -1
    // tested below lie outside the enum's devices and give the mapper's id.
    EXPECT_EQ(TEnhWaveOut::DeviceToId(static_cast<TEWDev>(n + 1)), n);
  }
  EXPECT_EQ(TEnhWaveOut::DeviceToId(static_cast<TEWDev>(11)), -1);
  EXPECT_EQ(TEnhWaveOut::DeviceToId(static_cast<TEWDev>(-1)), -1);
}

TEST_F(EnhWaveOutTest, WriteCopiesTheCallersBytes) {
  OpenStereo();
  std::vector<uint8_t> buffer(1200 * 4);
  // Multiplying by 7 runs through all 256 byte values before repeating, so a copy that is shifted
  // or cut short does not compare equal.
  for (size_t i = 0; i < buffer.size(); ++i) buffer[i] = static_cast<uint8_t>(i * 7);
  const std::vector<uint8_t> original = buffer;
  out_->Write(buffer.data(), static_cast<int32_t>(buffer.size()));
  std::fill(buffer.begin(), buffer.end(), 0xEE);  // the main window re-renders at once

  ASSERT_EQ(device().InFlight(), 1u);
  const auto queued = device().QueuedBytes(0);
  EXPECT_EQ(std::vector<uint8_t>(queued.begin(), queued.end()), original);
  EXPECT_NE(queued.data(), buffer.data());
}

// The engine's cycle: three short priming blocks, then each done answered by a full block.
// Once the first full blocks are out, a write reuses a released copy and allocates nothing.
TEST_F(EnhWaveOutTest, AfterTheFirstCycleAWriteAllocatesNothing) {
  OpenStereo();
  for (int i = 0; i < 3; ++i) WriteFilled(0, 320);
  PumpPosted();
  for (int i = 0; i < 12; ++i) {
    ASSERT_TRUE(device().CompleteNext());
    PumpPosted();
    // Built before counting starts, so that its own allocation is not charged to Write.
    const std::vector<uint8_t> bytes(1024, static_cast<uint8_t>(i + 1));
    tAllocations = 0;
    tCountAllocations = true;
    out_->Write(bytes.data(), static_cast<int32_t>(bytes.size()));
    // Counting stops before the checks, since a failing one allocates its message.
    tCountAllocations = false;
    // The first three dones release the 320-byte priming copies, which are too short for 1024
    // bytes. The done of round 3 releases the block written in round 0, the first copy long enough
    // to be used again.
    if (i >= 3) {
      EXPECT_EQ(tAllocations, 0) << "write " << i;
    }
    const auto queued = device().QueuedBytes(device().InFlight() - 1);
    EXPECT_EQ(std::vector<uint8_t>(queued.begin(), queued.end()), bytes);
  }
  EXPECT_EQ(out_->QueueLength(), 3u);
  // A shorter block in a longer copy plays only its own bytes.
  ASSERT_TRUE(device().CompleteNext());
  PumpPosted();
  WriteFilled(77, 100);
  EXPECT_EQ(device().QueuedBytes(device().InFlight() - 1).size(), 100u);
}

// Open only posts the notification, so a caller can finish its own setup before OnOpen runs.
TEST_F(EnhWaveOutTest, OnOpenComesFromTheEventLoopNotFromOpen) {
  OpenStereo();
  EXPECT_EQ(events_, "");
  PumpPosted();
  EXPECT_EQ(events_, "O");
}

TEST_F(EnhWaveOutTest, EachDoneReleasesItsBlockInWriteOrder) {
  OpenStereo();
  WriteFilled(1);
  WriteFilled(2);
  WriteFilled(3);
  PumpPosted();
  ASSERT_TRUE(device().CompleteNext());
  PumpPosted();
  EXPECT_EQ(events_, "OD");
  EXPECT_EQ(out_->QueueLength(), 2u);
  // The block filled with 2 is now at the head, so the one released was the oldest.
  EXPECT_EQ(device().QueuedBytes(0)[0], 2);
  ASSERT_TRUE(device().CompleteNext());
  ASSERT_TRUE(device().CompleteNext());
  // Two blocks finish before this single pump, and each still raises its own OnDone.
  PumpPosted();
  EXPECT_EQ(events_, "ODDD");
  EXPECT_EQ(out_->QueueLength(), 0u);
}

TEST_F(EnhWaveOutTest, ResetWithThreeQueuedGivesExactlyThreeOnDone) {
  OpenStereo();
  for (uint8_t v = 1; v <= 3; ++v) WriteFilled(v);
  PumpPosted();
  out_->Reset();
  EXPECT_EQ(device().ResetCalls(), 1);
  EXPECT_TRUE(out_->IsOpen());
  PumpPosted();
  // The second pump would bring out any done that was raised beyond the three.
  PumpPosted();
  EXPECT_EQ(events_, "ODDD");
  EXPECT_EQ(out_->QueueLength(), 0u);
}

// Reset reaches the device only while the output counts as busy. Opening alone does not make it
// busy, and the done of the last block ends it.
TEST_F(EnhWaveOutTest, ResetWithNothingOutstandingDoesNotCallTheDevice) {
  OpenStereo();
  out_->Reset();
  EXPECT_EQ(device().ResetCalls(), 0);

  WriteFilled(1);
  device().CompleteNext();
  PumpPosted();
  out_->Reset();
  EXPECT_EQ(device().ResetCalls(), 0) << "every block was already back";

  WriteFilled(2);
  out_->Reset();
  out_->Reset();  // reset pending: the first one already handed everything back
  EXPECT_EQ(device().ResetCalls(), 1);
}

TEST_F(EnhWaveOutTest, CloseFreesEveryBlockAtOnceAndLateDonesFreeNothing) {
  OpenStereo();
  for (uint8_t v = 1; v <= 3; ++v) WriteFilled(v);
  PumpPosted();
  out_->Close();
  EXPECT_EQ(out_->QueueLength(), 0u);
  EXPECT_FALSE(out_->IsOpen());
  EXPECT_EQ(device().CloseCalls(), 1);
  // Close empties the queue itself, without waiting for the dones. These are still posted and come
  // out at the next pump, before OnClose.
  EXPECT_EQ(events_, "O");

  PumpPosted();
  EXPECT_EQ(events_, "ODDDC");
  EXPECT_EQ(out_->QueueLength(), 0u);
}

TEST_F(EnhWaveOutTest, ALateDoneOfAnEarlierOpeningNeverReleasesACurrentBlock) {
  OpenStereo();
  WriteFilled(1);
  // Taken before Close, because the device numbers each opening and the forged done below must
  // carry the old number.
  const uint32_t firstOpening = device().Generation();
  out_->Close();  // its done notification is still on its way
  ASSERT_TRUE(out_->Open());
  WriteFilled(2);
  ASSERT_EQ(device().InFlight(), 1u);
  // The worst case: the stale notification names the address the new block now has.
  device().PostDone(device().QueuedBlock(0), firstOpening);
  PumpPosted();

  // The address matches the queued block, so only the opening's number can tell that the done is
  // stale.
  EXPECT_EQ(out_->QueueLength(), 1u);
  // Nothing was pumped until now, so the events come in the order they were posted: O, the D of
  // block 1 and C from the first opening, O of the second, then the forged D.
  EXPECT_EQ(events_, "ODCOD") << "the late notifications still raise OnDone";

  device().CompleteNext();
  PumpPosted();
  EXPECT_EQ(out_->QueueLength(), 0u);
}

TEST_F(EnhWaveOutTest, ADoneForAnUnknownBlockReleasesNothingButRaisesOnDone) {
  OpenStereo();
  WriteFilled(1);
  // A block that was never written, so its address matches nothing in the queue; the null pointer
  // is the other unmatched case. Both still raise OnDone, so a handler cannot take one D to mean
  // that one block was released.
  const AudioBlock stranger;
  device().PostDone(nullptr, device().Generation());
  device().PostDone(&stranger, device().Generation());
  PumpPosted();
  EXPECT_EQ(events_, "ODD");
  EXPECT_EQ(out_->QueueLength(), 1u);

  device().CompleteNext();
  PumpPosted();
  EXPECT_EQ(out_->QueueLength(), 0u);
}

// Busy is a flag of its own, not just a look at the queue. The write sets it even while closed, so
// the first Reset reaches the device; that Reset clears it, so the second does not. The done then
// names no block and releases nothing, but it sets the flag again because the queue still holds
// one.
TEST_F(EnhWaveOutTest, ADoneRecomputesBusyFromTheQueue) {
  OpenStereo();
  out_->Close();
  WriteFilled(1);  // stays queued: the output is closed
  out_->Reset();
  ASSERT_EQ(device().ResetCalls(), 1);
  out_->Reset();
  ASSERT_EQ(device().ResetCalls(), 1);
  device().PostDone(nullptr, device().Generation());
  PumpPosted();
  out_->Reset();
  EXPECT_EQ(device().ResetCalls(), 2) << "the queue is not empty, so the output is busy again";
}

// The block is queued in the output but never passed to the device, and a later Open does not send
// it. QueueLength and InFlight can therefore differ.
TEST_F(EnhWaveOutTest, AWriteWhileClosedIsNeverPlayedAndGoesAtTheNextClose) {
  WriteFilled(9);
  EXPECT_EQ(out_->QueueLength(), 1u);
  EXPECT_EQ(device().InFlight(), 0u);
  OpenStereo();
  EXPECT_EQ(device().InFlight(), 0u);
  out_->Close();
  EXPECT_EQ(out_->QueueLength(), 0u);
}

TEST_F(EnhWaveOutTest, AFailedOpenStaysClosedAndSaysWhyOnOneLine) {
  device().SetOpenFails(true);
  out_->setChannels(2);
  out_->setSamples(44100);
  out_->setSampleBits(16);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(out_->Open());
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(out_->IsOpen());
  EXPECT_EQ(out_->DeviceID(), 0u);
  // The line on stderr must name both the device and its reason.
  EXPECT_NE(err.find("manual"), std::string::npos) << err;
  EXPECT_NE(err.find("the test refuses to open it"), std::string::npos) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  PumpPosted();
  EXPECT_EQ(events_, "");

  out_->Close();
  // The device was never opened, so Close must not reach it.
  EXPECT_EQ(device().CloseCalls(), 0);
}

// DeviceID is 0 while closed and changes with every opening. The block written last is still in
// flight, which is why no D appears among the events.
TEST_F(EnhWaveOutTest, OpensAgainAfterCloseAsANewStream) {
  OpenStereo();
  const uint32_t first = out_->DeviceID();
  EXPECT_NE(first, 0u);
  out_->Close();
  EXPECT_EQ(out_->DeviceID(), 0u);
  ASSERT_TRUE(out_->Open());
  EXPECT_NE(out_->DeviceID(), first);
  WriteFilled(5);
  EXPECT_EQ(device().InFlight(), 1u);
  PumpPosted();
  EXPECT_EQ(events_, "OCO");
}

// Opening again goes through a full close, so the block of the first opening is dropped from the
// queue and not carried over.
TEST_F(EnhWaveOutTest, OpeningAnOpenOutputClosesItFirst) {
  OpenStereo();
  WriteFilled(1);
  ASSERT_TRUE(out_->Open());
  EXPECT_EQ(device().CloseCalls(), 1);
  EXPECT_EQ(device().OpenCalls(), 2);
  EXPECT_EQ(out_->QueueLength(), 0u);
  EXPECT_TRUE(out_->IsOpen());
}

// The setters only store their values, and Open reads them. An open stream keeps its format until
// it is closed and opened again.
TEST_F(EnhWaveOutTest, PropertyChangesWaitForTheNextOpen) {
  OpenStereo();
  out_->setSamples(22050);
  out_->setChannels(1);
  EXPECT_EQ(device().OpenCalls(), 1);
  EXPECT_EQ(device().LastFormat().samplesPerSec, 44100u);
  out_->Close();
  ASSERT_TRUE(out_->Open());
  EXPECT_EQ(device().LastFormat().samplesPerSec, 22050u);
  EXPECT_EQ(device().LastFormat().channels, 1);
}

TEST_F(EnhWaveOutTest, CapabilitiesFollowTheDevicesReport) {
  struct Case {
    std::optional<AudioDeviceCaps> caps;
    TEWOutCaps expected;
  };
  const uint32_t all = kCapsPitch | kCapsPlaybackRate | kCapsVolume | kCapsLRVolume | kCapsSync |
                       kCapsSampleAccurate;
  // Bit 0 depends on the channel count and is set for exactly two: the four-channel case leaves it
  // clear. The other six bits follow the device's flags, and without a report the set is empty.
  // The capabilities are asked for afresh each time, with no need to open the output.
  const Case cases[] = {
      {std::nullopt, 0},
      {AudioDeviceCaps{2, 0}, 0b0000001},
      {AudioDeviceCaps{1, all}, 0b1111110},
      {AudioDeviceCaps{4, kCapsVolume}, 0b0100000},
      {AudioDeviceCaps{2, kCapsLRVolume | kCapsSync}, 0b0010011},
      {AudioDeviceCaps{2, kCapsPitch | kCapsPlaybackRate}, 0b0001101},
      {AudioDeviceCaps{2, kCapsSampleAccurate}, 0b1000001},
  };
  for (const Case& c : cases) {
    device().SetCapabilities(c.caps);
    EXPECT_EQ(out_->capabilities(), c.expected);
  }
}

TEST_F(EnhWaveOutTest, VolumeReadsTheLeftChannelAndWritesBoth) {
  out_->setVolume(0x1234);
  EXPECT_EQ(device().Volume(), 0x12341234u);
  EXPECT_EQ(out_->volume(), 0x1234);
  // The low 16 bits are the left channel, so 0x0102 is read and the right channel's 0xABCD is
  // ignored.
  device().SetVolume(0xABCD0102u);
  EXPECT_EQ(out_->volume(), 0x0102);
}

TEST_F(EnhWaveOutTest, DestructionDropsTheNotificationsOnTheirWay) {
  int raised = 0;
  out_->OnDone = [&raised](TEnhWaveOut&) { ++raised; };
  out_->OnClose = [&raised](TEnhWaveOut&) { ++raised; };
  OpenStereo();
  for (uint8_t v = 1; v <= 3; ++v) WriteFilled(v);
  // The output goes while its notifications are still posted. The pump that follows must find no
  // receiver for them, or a handler would run on a destroyed object.
  out_.reset();
  PumpPosted();
  EXPECT_EQ(raised, 0);
}

// This is how playback keeps itself going: each done is answered by a write from inside the
// handler, so the output must accept Write while it is raising OnDone. CompleteNext takes the
// device from three blocks to two, and the pump brings it back to three.
TEST_F(EnhWaveOutTest, ADoneHandlerThatWritesKeepsThreeBlocksInFlight) {
  std::vector<uint8_t> rendered(1200 * 4, 0);
  out_->OnDone = [&rendered](TEnhWaveOut& w) {
    w.Write(rendered.data(), static_cast<int32_t>(rendered.size()));
  };
  OpenStereo();
  for (int i = 0; i < 3; ++i) WriteFilled(0, 320);
  for (int i = 0; i < 10; ++i) {
    ASSERT_TRUE(device().CompleteNext());
    PumpPosted();
    EXPECT_EQ(device().InFlight(), 3u);
    EXPECT_EQ(out_->QueueLength(), 3u);
  }
  // After ten rounds the three 320-byte priming blocks are long gone, so the head is one of the
  // handler's 4800-byte blocks.
  EXPECT_EQ(device().QueuedBytes(0).size(), rendered.size());
}

}  // namespace
}  // namespace tamboro
