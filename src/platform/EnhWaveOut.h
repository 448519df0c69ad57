#pragma once
// The wave output component: one output stream of PCM blocks. The caller sets the format,
// opens, and hands it blocks; each block is copied and queued on the audio device, and when
// the device has played it (or a reset or close handed it back) the copy is released and
// OnDone is raised. Released copies are kept and reused, so once the first blocks of a size have
// been written, writing allocates nothing: the engine thread never waits on the allocator.
// Everything here runs on the thread that created the component (the window's engine thread); the
// device's notifications are posted to a hidden QObject of this component and handled by that
// thread's event loop. The component owns its device and every queued copy.

#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/AudioDevice.h"

namespace tamboro {

class AudioDeviceEvent;

enum class TEWOutCap {
  ocStereo,
  ocLRVolume,
  ocPitch,
  ocPlaybackRate,
  ocSync,
  ocVolume,
  ocSampleAccurate
};
// A set of TEWOutCap: member n at bit n.
using TEWOutCaps = uint32_t;

constexpr TEWOutCaps CapsOf(TEWOutCap cap) { return TEWOutCaps{1} << static_cast<int>(cap); }

enum class TEWDev {
  wvMapper,
  wvDevice0,
  wvDevice1,
  wvDevice2,
  wvDevice3,
  wvDevice4,
  wvDevice5,
  wvDevice6,
  wvDevice7,
  wvDevice8,
  wvDevice9
};

class TEnhWaveOut : public QObject {
 public:
  explicit TEnhWaveOut(std::unique_ptr<AudioDevice> device, QObject* parent = nullptr);
  ~TEnhWaveOut() override;

  // What the selected device can do; empty when the query fails.
  TEWOutCaps capabilities() const;
  // The selected device's volume, left channel; writing sets both channels.
  uint16_t volume() const;
  void setVolume(uint16_t value);

  // The format and device of the next Open; an open stream is not changed.
  int32_t channels() const { return channels_; }
  void setChannels(int32_t value) { channels_ = value; }
  int32_t samples() const { return samples_; }
  void setSamples(int32_t value) { samples_ = value; }
  int32_t SampleBits() const { return sampleBits_; }
  void setSampleBits(int32_t value) { sampleBits_ = value; }
  TEWDev device() const { return device_; }
  void setDevice(TEWDev value) { device_ = value; }

  // The open stream's identifier (the number of its opening); 0 while closed.
  uint32_t DeviceID() const { return opened_ ? generation_ : 0; }

  std::function<void(TEnhWaveOut&)> OnOpen;
  std::function<void(TEnhWaveOut&)> OnDone;
  std::function<void(TEnhWaveOut&)> OnClose;

  // Opens the device with the current properties (closing it first if it is open). A failure
  // prints one line on stderr.
  bool Open();
  // Copies `length` bytes and queues them; the caller may overwrite `data` at once.
  void Write(const void* data, int32_t length);
  // Hands every queued block back through OnDone (later, from the event loop).
  void Reset();
  // Resets, stops the device and releases every queued block before returning.
  void Close();
  bool IsOpen() const { return opened_; }

  // -1 (the preferred device) for wvMapper, 0..9 for wvDevice0..wvDevice9, else -1.
  static int DeviceToId(TEWDev device);

  AudioDevice& audioDevice() { return *audio_; }
  // Blocks written and not yet released.
  size_t QueueLength() const { return queue_.size(); }
  // Blocks of the open stream still on the device: written to this opening and not yet
  // reported done. Late notifications of an earlier opening leave it as it is.
  size_t BlocksPlaying() const;
  // Makes sure `count` copies of at least `bytes` bytes are ready for Write, so that writing
  // blocks of that size allocates nothing; copies grown here are made now.
  void Reserve(size_t count, uint32_t bytes);

 private:
  class Notifier;
  struct Entry {
    std::unique_ptr<AudioBlock> block;
    uint32_t capacity = 0;    // bytes of block->data, at least block->length
    uint32_t generation = 0;  // the opening it was handed to; 0 = never handed to the device
  };

  // Blocks a stream keeps in flight, with room to spare; only more than this allocates again.
  static constexpr size_t kReservedBlocks = 16;

  void HandleMessage(const AudioDeviceEvent& message);
  void ReleaseHeader(const AudioBlock* header, uint32_t generation);
  Entry TakeFreeBlock(uint32_t length);
  void ReleaseAll();

  std::unique_ptr<AudioDevice> audio_;
  std::unique_ptr<QObject> notifier_;
  std::vector<Entry> queue_;  // in the order written
  std::vector<Entry> free_;   // released copies, ready for reuse
  bool opened_ = false;
  bool busy_ = false;
  uint32_t generation_ = 0;
  int32_t channels_ = 1;
  int32_t samples_ = 8000;
  int32_t sampleBits_ = 8;
  TEWDev device_ = TEWDev::wvMapper;
};

}  // namespace tamboro
