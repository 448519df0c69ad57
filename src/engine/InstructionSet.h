#pragma once
// Which version of the mixer's voice loops runs: chosen once, from what the CPU offers. Every
// version renders the same bytes; they differ only in speed.

namespace tamboro {

// baseline: the code every machine of the build's architecture runs (SSE2 on x86-64, plain
// C++ elsewhere or when the build switches vector code off). avx2: four lanes, products
// settled by a split gain. fma: four lanes, each product rounded exactly by one fused
// multiply-add. avx512: the fma version's arithmetic in eight lanes.
enum class InstructionSet { baseline, avx2, fma, avx512 };

inline constexpr InstructionSet kInstructionSets[] = {
    InstructionSet::baseline, InstructionSet::avx2, InstructionSet::fma, InstructionSet::avx512};

// "sse2" or "portable" for the baseline, "avx2", "fma", "avx512".
const char* NameOf(InstructionSet set) noexcept;

// Whether this build holds the version and this CPU can run it.
bool CanRun(InstructionSet set) noexcept;

// The version in use, chosen at the first call: the one named by the environment variable
// TAMBORO_SIMD when it names one that can run, otherwise the best that can.
InstructionSet ActiveInstructionSet() noexcept;

}  // namespace tamboro
