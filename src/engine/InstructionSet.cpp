/*
 * Picks the instruction set once per run: Choose tries the name in TAMBORO_SIMD, then falls back
 * to the last entry of kInstructionSets that CanRun accepts, and ActiveInstructionSet keeps the
 * answer.
 */
#include "engine/InstructionSet.h"

#include <cstdlib>
#include <cstring>

namespace tamboro {

const char* NameOf(InstructionSet set) noexcept {
  switch (set) {
    case InstructionSet::avx2:
      return "avx2";
    case InstructionSet::fma:
      return "fma";
    case InstructionSet::avx512:
      return "avx512";
    case InstructionSet::baseline:
      break;
  }
#if defined(__SSE2__) && !defined(TAMBORO_NO_SIMD)
  return "sse2";
#else
  return "portable";
#endif
}

bool CanRun(InstructionSet set) noexcept {
  if (set == InstructionSet::baseline) return true;
#if defined(__x86_64__) && !defined(TAMBORO_NO_SIMD)
  __builtin_cpu_init();
  const bool avx2 = __builtin_cpu_supports("avx2");
  if (set == InstructionSet::avx2) return avx2;
  // Each vector version also demands the one before it: fma needs avx2, and avx512 needs fma.
  const bool fma = avx2 && __builtin_cpu_supports("fma");
  if (set == InstructionSet::fma) return fma;
  // These report the processor's support and whether the system saves its registers.
  return fma && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
         __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl");
#else
  return false;
#endif
}

namespace {

InstructionSet Choose() noexcept {
  const char* wanted = std::getenv("TAMBORO_SIMD");
  for (InstructionSet set : kInstructionSets)
    if (wanted && std::strcmp(wanted, NameOf(set)) == 0 && CanRun(set)) return set;
  // Reached too when the variable names an unknown version or one that cannot run. The last
  // runnable entry wins, so kInstructionSets must stay ordered from least to most demanding.
  InstructionSet best = InstructionSet::baseline;
  for (InstructionSet set : kInstructionSets)
    if (CanRun(set)) best = set;
  return best;
}

}  // namespace

InstructionSet ActiveInstructionSet() noexcept {
  // Later changes of the variable have no effect.
  static const InstructionSet active = Choose();
  return active;
}

}  // namespace tamboro
