#include "engine/SoundPath.h"

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>

#if defined(TAMBORO_SOUND_PATH_CHECK) && defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>

// The sanitizer runtime's allocator hooks (GCC ships no header for them).
extern "C" int __sanitizer_install_malloc_and_free_hooks(
    void (*malloc_hook)(const volatile void* pointer, size_t size),
    void (*free_hook)(const volatile void* pointer));
#endif

namespace tamboro {
namespace {

thread_local bool onPath = false;

#ifdef TAMBORO_SOUND_PATH_CHECK
[[noreturn]] void Fail(const char* what) {
  onPath = false;  // the report itself may allocate
  std::fprintf(stderr, "tamboro: sound path: %s\n", what);
#ifdef __SANITIZE_ADDRESS__
  __sanitizer_print_stack_trace();
#endif
  std::abort();
}

// The times this thread gave up its core to wait (the kernel's voluntary context switches),
// and its page faults.
rusage ThreadUsage() noexcept {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return usage;
}

#ifdef __SANITIZE_ADDRESS__
void AllocationHook(const volatile void*, size_t) {
  if (onPath) Fail("allocated on the sound's path");
}
void FreeHook(const volatile void*) {
  if (onPath) Fail("freed on the sound's path");
}
[[maybe_unused]] const bool hooksInstalled =
    __sanitizer_install_malloc_and_free_hooks(AllocationHook, FreeHook) != 0;
#endif
#endif

}  // namespace

SoundPathScope::SoundPathScope(bool on) noexcept : outer_(onPath) {
  if (!on || outer_) return;
#ifdef TAMBORO_SOUND_PATH_CHECK
  const rusage usage = ThreadUsage();
  switchesAtStart_ = usage.ru_nvcsw;
  faultsAtStart_ = usage.ru_minflt + usage.ru_majflt;
#endif
  onPath = true;
}

SoundPathScope::~SoundPathScope() {
  if (outer_ || !onPath) return;
  onPath = false;
#ifdef TAMBORO_SOUND_PATH_CHECK
  const rusage usage = ThreadUsage();
  if (usage.ru_nvcsw != switchesAtStart_ && usage.ru_minflt + usage.ru_majflt == faultsAtStart_)
    Fail("waited on the sound's path");
#endif
}

bool OnSoundPath() noexcept { return onPath; }

}  // namespace tamboro
