// The AVX2 version of the voice loops, in a file compiled for AVX2 alone (VoiceLoops.cmake).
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

namespace tamboro::avx2_loops {
#define TAMBORO_FMA_LOOPS 0
#include "engine/VoiceLoopsAvx2Body.h"
#undef TAMBORO_FMA_LOOPS
}  // namespace tamboro::avx2_loops

namespace tamboro {

const VoiceLoops kAvx2VoiceLoops = {avx2_loops::Scale, avx2_loops::MonoGrid, avx2_loops::StereoGrid,
                                    avx2_loops::Delay, avx2_loops::Blend};

}  // namespace tamboro

#endif
