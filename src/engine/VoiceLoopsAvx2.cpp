// The AVX2 versions of the voice loops. Each is compiled in its own namespace and target
// region, so nothing built for these instructions is shared with code that every machine runs;
// the choice between them and the baseline is made at run time (InstructionSet.h).

#include "engine/VoiceLoops.h"

#if defined(__x86_64__) && !defined(TAMBORO_NO_SIMD)

#include <immintrin.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/Rounding.h"

#pragma GCC push_options
#pragma GCC target("avx2")
namespace tamboro::avx2_loops {
#define TAMBORO_FMA_LOOPS 0
#include "engine/VoiceLoopsAvx2Body.h"
#undef TAMBORO_FMA_LOOPS
}  // namespace tamboro::avx2_loops
#pragma GCC pop_options

#pragma GCC push_options
#pragma GCC target("avx2,fma")
namespace tamboro::fma_loops {
#define TAMBORO_FMA_LOOPS 1
#include "engine/VoiceLoopsAvx2Body.h"
#undef TAMBORO_FMA_LOOPS
}  // namespace tamboro::fma_loops
#pragma GCC pop_options

namespace tamboro {

const VoiceLoops kAvx2VoiceLoops = {avx2_loops::Scale, avx2_loops::MonoGrid, avx2_loops::StereoGrid,
                                    avx2_loops::Delay, avx2_loops::Blend};
const VoiceLoops kFmaVoiceLoops = {fma_loops::Scale, fma_loops::MonoGrid, fma_loops::StereoGrid,
                                   fma_loops::Delay, fma_loops::Blend};

}  // namespace tamboro

#endif
