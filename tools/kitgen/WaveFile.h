#pragma once
// The one place where kitgen writes a sound file.

#include <filesystem>
#include <span>

namespace kitgen {

struct TWaveFormat {
  int rate;
  int bits;  // 8, 16 or 24
  int channels;
};

// Writes interleaved samples in -1..1 as an integer PCM WAV file through the project's WAV
// stream, whose "fmt " chunk directly follows the WAVE tag: the layout the sample loader accepts.
// The file appears complete or not at all: it is written under a temporary name and renamed.
// Throws std::runtime_error (the stream's own errors included) on failure.
void WriteWave(const std::filesystem::path& path, const TWaveFormat& format,
               std::span<const float> interleaved);

}  // namespace kitgen
