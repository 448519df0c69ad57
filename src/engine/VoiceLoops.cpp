/*
 * Picks the loop table for an instruction set; without x86-64 vector code, each request gets the
 * baseline table.
 */
#include "engine/VoiceLoops.h"

namespace tamboro {

const VoiceLoops& VoiceLoopsOf(InstructionSet set) noexcept {
#if defined(__x86_64__) && !defined(TAMBORO_NO_SIMD)
  if (set == InstructionSet::avx512) return kAvx512VoiceLoops;
  if (set == InstructionSet::fma) return kFmaVoiceLoops;
  if (set == InstructionSet::avx2) return kAvx2VoiceLoops;
#else
  (void)set;
#endif
  return kBaselineVoiceLoops;
}

}  // namespace tamboro
