// Kits: importing a Hydrogen drumkit of 30 instruments with three FLAC layers each (one second
// of 24-bit stereo; a third of them at another level, so they are decoded and written as float
// WAV), and loading ten kits of nine WAV files at start-up, as LoadKits does, so the WAV path's
// speed can be compared across versions. Fixtures are made with sox once per run.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "commands/KitImport.h"
#include "commands/Kits.h"
#include "engine/EngineState.h"

namespace tamboro {
namespace {

namespace fs = std::filesystem;

void Sox(const std::string& arguments) {
  if (std::system(("sox -n " + arguments + " >/dev/null 2>&1").c_str()) != 0) std::abort();
}

struct Fixtures {
  fs::path folder;
  Fixtures() {
    std::string pattern = (fs::temp_directory_path() / "tamboro-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    folder = pattern;
    MakeDrumkit();
    MakeWavKits();
  }
  ~Fixtures() { fs::remove_all(folder); }

  void MakeDrumkit() const {
    const fs::path kit = folder / "drumkit";
    fs::create_directories(kit);
    const char* names[] = {"Kick",      "Snare",   "Closed HH",  "Open HH",  "Tom Low",
                           "Floor Tom", "Cowbell", "Side Stick", "Hand Clap"};
    std::string xml =
        "<drumkit_info xmlns=\"http://www.hydrogen-music.org/drumkit\">"
        "<name>Bench</name><instrumentList>";
    for (int i = 0; i < 30; ++i) {
      const std::string name = i < 9 ? names[i] : "Percussion " + std::to_string(i);
      xml += "<instrument><id>" + std::to_string(i) + "</id><name>" + name + "</name><gain>" +
             (i % 3 == 0 ? "0.8" : "1") + "</gain><instrumentComponent>";
      for (int layer = 0; layer < 3; ++layer) {
        const std::string file = std::to_string(i) + "_" + std::to_string(layer) + ".flac";
        Sox("-r 44100 -c 2 -b 24 '" + (kit / file).string() + "' synth 1 sine " +
            std::to_string(60 + 20 * i + layer) + " whitenoise gain -8");
        xml += "<layer><filename>" + file + "</filename><min>" + std::to_string(layer / 3.0) +
               "</min><max>" + std::to_string((layer + 1) / 3.0) + "</max></layer>";
      }
      xml += "</instrumentComponent></instrument>";
    }
    std::ofstream(kit / "drumkit.xml") << xml << "</instrumentList></drumkit_info>\n";
  }

  // Ten kits of nine one-second samples: 16-bit stereo, 24-bit mono and 8-bit mono.
  void MakeWavKits() const {
    const fs::path sounds = folder / "sounds";
    fs::create_directories(sounds);
    const char* formats[] = {"-c 2 -b 16", "-c 1 -b 24 -t wavpcm", "-c 1 -b 8"};
    for (int pad = 0; pad < 9; ++pad) {
      Sox("-r 44100 " + std::string(formats[pad % 3]) + " '" +
          (sounds / (std::to_string(pad) + ".wav")).string() + "' synth 1 sine " +
          std::to_string(100 * (pad + 1)) + " whitenoise gain -6");
    }
    for (int k = 0; k < 10; ++k) {
      std::ofstream kit(sounds / ("kit" + std::to_string(k) + ".kit"));
      kit << "Kit " << k << "\n";
      for (int pad = 0; pad < 9; ++pad) kit << pad << ".wav\n";
    }
  }
};

const Fixtures& Files() {
  static const Fixtures files;
  return files;
}

void BM_ImportFlacDrumkit30(benchmark::State& state) {
  KitImportRequest request;
  request.source = (Files().folder / "drumkit").string();
  request.targetFolder = (Files().folder / "imported").string();
  request.force = true;
  for (auto _ : state) benchmark::DoNotOptimize(ImportKit(request));
}
BENCHMARK(BM_ImportFlacDrumkit30)->Unit(benchmark::kMillisecond);

void BM_LoadTenWavKits(benchmark::State& state) {
  SilentHost host;
  for (auto _ : state) {
    auto s = std::make_unique<EngineState>();
    ApplyStartValues(*s);
    s->soundsFolders = {(Files().folder / "sounds").string() + "/"};
    LoadKits(*s, host);
    benchmark::DoNotOptimize(s->kits->sampleBank[90].data.get());
  }
}
BENCHMARK(BM_LoadTenWavKits)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tamboro
