# The vector versions of the mixer's voice loops: each file is compiled for its own instructions,
# with GCC and clang alike, and names its copies of the rounding helpers after them
# (TAMBORO_ISA), so that no code built for newer instructions can be linked into the paths that
# every machine runs. The version is chosen at run time (InstructionSet.h).
if(TAMBORO_VECTOR AND CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64")
  set_source_files_properties(src/engine/VoiceLoopsAvx2.cpp PROPERTIES
    COMPILE_OPTIONS "-mavx2" COMPILE_DEFINITIONS "TAMBORO_ISA=avx2")
  set_source_files_properties(src/engine/VoiceLoopsFma.cpp PROPERTIES
    COMPILE_OPTIONS "-mavx2;-mfma" COMPILE_DEFINITIONS "TAMBORO_ISA=fma")
  set_source_files_properties(src/engine/VoiceLoopsAvx512.cpp PROPERTIES
    COMPILE_OPTIONS "-mavx512f;-mavx512bw;-mavx512dq;-mavx512vl;-mavx2;-mfma"
    COMPILE_DEFINITIONS "TAMBORO_ISA=avx512")
endif()
