// The AVX2 version of the voice loops that rounds products with fused multiply-adds, in a file
// compiled for AVX2 and FMA (VoiceLoops.cmake).
// Its loops live in a namespace of their own, so nothing built for these instructions is shared
// with code that every machine runs; the choice of version is made at run time
// (InstructionSet.h).

#include "engine/VoiceLoops.h"

#if defined(__x86_64__) && !defined(TAMBORO_NO_SIMD)

#include <immintrin.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/Rounding.h"

namespace tamboro::fma_loops {
#define TAMBORO_FMA_LOOPS 1
#include "engine/VoiceLoopsAvx2Body.h"
#undef TAMBORO_FMA_LOOPS
}  // namespace tamboro::fma_loops

namespace tamboro {

const VoiceLoops kFmaVoiceLoops = {fma_loops::Scale, fma_loops::MonoGrid, fma_loops::StereoGrid,
                                   fma_loops::Delay, fma_loops::Blend};

}  // namespace tamboro

#endif
