#pragma once
// Writes the sounds folder: the metronome click and each kit with its nine sample files.

#include <filesystem>

#include "Kit.h"

namespace kitgen {

// The kit file (name line, then one sample file name per pad) and the nine WAV files.
void WriteKit(const std::filesystem::path& folder, const TKit& kit);
// "metro.nome": a short bright click, 44100 Hz 16-bit mono.
void WriteMetronome(const std::filesystem::path& folder);

}  // namespace kitgen
