#pragma once
// The sound's path: the device's thread while it renders a period or plays its own MIDI note,
// and every change of the state made while the sound plays (which runs there). Nothing on it
// may wait (a lock, a file, a sleep) or allocate: a 128-frame period lasts 2.9 ms, and the
// allocator and the kernel answer in their own time.
//
// Builds with TAMBORO_SOUND_PATH_CHECK (the debug builds) check the rule: a thread that
// blocks while on the path, or allocates or frees there (where the sanitizer's allocator
// tells), ends the program with a message. A block that came with a page fault is the
// kernel's paging (the first run of code, memory another thread maps meanwhile), not the
// path's wait.

namespace tamboro {

// The calling thread is on the sound's path while one lives (when `on`); scopes nest.
class SoundPathScope {
 public:
  explicit SoundPathScope(bool on = true) noexcept;
  ~SoundPathScope();
  SoundPathScope(const SoundPathScope&) = delete;
  SoundPathScope& operator=(const SoundPathScope&) = delete;

 private:
  bool outer_;
  // Read where the check is built in.
  [[maybe_unused]] long switchesAtStart_ = 0;
  [[maybe_unused]] long faultsAtStart_ = 0;
};

// True while the calling thread is on the sound's path.
bool OnSoundPath() noexcept;

}  // namespace tamboro
