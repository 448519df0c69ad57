// Decoding a whole WAV file with LoadWaveAsFloat, side by side with sox decoding the same
// file to raw floats (sox in.wav -t f32 out.raw) in the same run. The "sox_over_ours"
// counter is how many times longer sox takes (process start included, as a user of sox
// pays it).

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "formats/PCMWaveReader.h"

namespace {

struct BenchFiles {
  std::string folder;
  BenchFiles() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "tamboro-bench-XXXXXX").string();
    folder = mkdtemp(pattern.data()) ? pattern : "/tmp";
    Make("stereo16.wav", "-b 16");
    Make("stereo24.wav", "-b 24 -t wavpcm");
  }
  ~BenchFiles() { std::filesystem::remove_all(folder); }
  void Make(const std::string& name, const std::string& options) const {
    const std::string command = "sox -n -r 44100 -c 2 " + options + " " + folder + "/" + name +
                                " synth 10 sine 100-5000 whitenoise gain -6";
    if (std::system(command.c_str()) != 0) std::abort();
  }
  std::string Path(const std::string& name) const { return folder + "/" + name; }
};

const BenchFiles& Files() {
  static const BenchFiles files;
  return files;
}

double Decode(const std::string& path) {
  const auto start = std::chrono::steady_clock::now();
  int32_t rate = 0, channels = 0, count = 0;
  auto floats = tamboro::LoadWaveAsFloat(path, rate, channels, count);
  benchmark::DoNotOptimize(floats.get());
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double SoxDecode(const std::string& path) {
  const auto start = std::chrono::steady_clock::now();
  const std::string command = "sox " + path + " -t f32 " + path + ".raw";
  if (std::system(command.c_str()) != 0) std::abort();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_LoadWaveAsFloatVsSox(benchmark::State& state, const char* name) {
  const std::string path = Files().Path(name);
  double ours = 0.0;
  double sox = 0.0;
  for (auto _ : state) {
    const double a = Decode(path);
    const double b = SoxDecode(path);
    state.SetIterationTime(a);
    ours += a;
    sox += b;
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["ours_ms"] = 1000.0 * ours / n;
  state.counters["sox_ms"] = 1000.0 * sox / n;
  state.counters["sox_over_ours"] = sox / ours;
}

BENCHMARK_CAPTURE(BM_LoadWaveAsFloatVsSox, stereo16_10s, "stereo16.wav")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadWaveAsFloatVsSox, stereo24_10s, "stereo24.wav")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
