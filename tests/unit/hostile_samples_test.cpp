// Hostile and odd samples named by a kit: each costs at most its pad, says what is wrong in a
// warning that names the kit, the pad and the file, leaves the file's mode as it was, and takes
// no more memory than the sound it holds (a minute at most), whatever its header claims.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <new>

#include "commands/Kits.h"
#include "formats/SndFileReader.h"
#include "support/PipeWithoutWriter.h"
#include "support/RecordingHost.h"
#include "support/WavBuilder.h"

// The largest single allocation made through operator new while `watching` is set.
namespace {
std::atomic<bool> watching{false};
std::atomic<std::size_t> largest{0};
}  // namespace

void* operator new(std::size_t size) {
  if (watching.load(std::memory_order_relaxed)) {
    std::size_t seen = largest.load(std::memory_order_relaxed);
    while (size > seen && !largest.compare_exchange_weak(seen, size)) {
    }
  }
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace tamboro {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;
using testing::RecordingHost;
using testing::TempDir;

// The largest allocation that `call` makes.
std::size_t LargestAllocation(const std::function<void()>& call) {
  largest = 0;
  watching = true;
  call();
  watching = false;
  return largest;
}

constexpr std::size_t kKiB = 1024;
constexpr std::size_t kMiB = 1024 * kKiB;

// Ten minutes of silence at 192 kHz: a 360 KB FLAC file. Made once, it takes sox a second.
const std::string& TenMinuteFlac() {
  static TempDir dir;
  static const std::string path = dir / "ten-minutes.flac";
  static const bool made =
      testing::RunCommand("sox -D -n -r 192000 -c 1 -b 16 '" + path + "' trim 0 600");
  EXPECT_TRUE(made);
  return path;
}

// A FLAC file whose header leaves its length open, as sox writes one into a pipe.
void OpenLengthFlac(const std::string& path, const std::string& sound) {
  ASSERT_TRUE(testing::RunCommand("sox -D -n -r 44100 -c 1 -b 16 -t flac - " + sound +
                                  " | cat > '" + path + "'"));
}

Bytes Mono16(int frames) {
  Bytes data;
  for (int i = 0; i < frames; ++i) testing::Append16(data, static_cast<uint16_t>(i * 97));
  return testing::PcmWave(1, 8000, 16, data);
}

struct HostileSample {
  const char* name;
  const char* line;                           // the pad's line in the kit file
  std::function<void(const fs::path&)> make;  // makes the file the line names
  std::string problem;                        // the warning after the pad; empty: it loads
  int32_t length = 0;                         // the values it loads, when it loads
  bool cut = false;                           // longer than a minute: cut and logged
  std::size_t largestLoad = 0;                // the largest allocation loading may make
};

void PrintTo(const HostileSample& sample, std::ostream* out) { *out << sample.name; }

class HostileSamples : public ::testing::TestWithParam<HostileSample> {
 protected:
  HostileSamples() {
    ApplyStartValues(*state);
    state->appDir = dir.path().string() + "/";
    state->soundsFolders = {sounds()};
    fs::create_directory(sounds());
  }
  std::string sounds() const { return dir.path().string() + "/sounds/"; }
  // The mode of what the line names, the link itself where it is one.
  mode_t Mode(const std::string& path) const {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? info.st_mode : 0;
  }

  TempDir dir;
  std::unique_ptr<EngineState> state = std::make_unique<EngineState>();
  RecordingHost host;
};

// Pad 1 names the sample; the kit leaves the other pads empty, as an import does.
TEST_P(HostileSamples, CostAtMostTheirPadAndSayWhatIsWrong) {
  const HostileSample& sample = GetParam();
  const std::string path = sounds() + sample.line;
  sample.make(path);
  std::ofstream(sounds() + "hostile.kit") << "Hostile\n" << sample.line << "\n\n\n\n\n\n\n\n\n";
  const mode_t before = Mode(path);
  std::size_t used = 0;
  EXPECT_TRUE(testing::ReturnsWithoutAWriter(
      {path}, [&] { used = LargestAllocation([&] { LoadKits(*state, host); }); }));

  const std::string pad = "Kit \"Hostile\" (hostile.kit), pad 1: ";
  const TSample& loaded = state->kits->sampleBank[1];
  if (sample.problem.empty()) {
    EXPECT_TRUE(host.warnings.empty()) << host.warnings.front();
    ASSERT_TRUE(loaded.loaded);
    EXPECT_EQ(loaded.length, sample.length);
  } else {
    // The table writes the sounds folder, which only the test knows, as SOUNDS.
    std::string problem = sample.problem;
    problem.replace(problem.find("SOUNDS/"), 7, sounds());
    EXPECT_EQ(host.warnings, std::vector<std::string>{pad + problem});
    EXPECT_FALSE(loaded.loaded);
  }
  const std::string cutLine =
      pad + "\"" + path +
      "\" is longer than 60 seconds, the most a sample may last: it is cut there";
  EXPECT_EQ(std::count(host.log.begin(), host.log.end(), cutLine), sample.cut ? 1 : 0);
  EXPECT_EQ(Mode(path), before) << "reading changed the file's mode";
  EXPECT_LE(used, std::max(sample.largestLoad, 256 * kKiB));
}

// The whole-file decoding (tamboro-cli decode, a kit import at another level) is bounded too.
class DecodedSamples : public HostileSamples {};

TEST_P(DecodedSamples, HoldNoMoreThanAMinute) {
  const HostileSample& sample = GetParam();
  const std::string path = sounds() + sample.line;
  sample.make(path);
  int32_t rate = 0;
  int32_t channels = 0;
  int32_t count = 0;
  bool cut = false;
  const std::size_t used = LargestAllocation([&] {
    std::unique_ptr<float[]> floats = LoadSampleAsFloat(path, rate, channels, count, &cut);
  });
  EXPECT_EQ(count, sample.length);
  EXPECT_EQ(cut, sample.cut);
  EXPECT_LE(used, std::max(2 * sample.largestLoad, 256 * kKiB));
}

// What is no sample file: the pad stays silent with one warning.
std::vector<HostileSample> Refused() {
  return {HostileSample{"missing", "gone.wav", [](const fs::path&) {},
                        "An error occurred while opening \"SOUNDS/gone.wav\""},
          HostileSample{"folder", "folder.wav", [](const fs::path& p) { fs::create_directory(p); },
                        "\"SOUNDS/folder.wav\" is a folder"},
          HostileSample{
              "dangling_link", "link.wav",
              [](const fs::path& p) { fs::create_symlink(p.parent_path() / "nowhere.wav", p); },
              "\"SOUNDS/link.wav\" is a link to nothing"},
          HostileSample{"pipe", "pipe.wav",
                        [](const fs::path& p) { ASSERT_TRUE(testing::MakePipe(p.string())); },
                        "\"SOUNDS/pipe.wav\" is not a regular file"},
          HostileSample{"zero_bytes", "empty.wav", [](const fs::path& p) { std::ofstream{p}; },
                        "\"SOUNDS/empty.wav\" is an empty file"}};
}

// What loads, cut after a minute where it is longer.
std::vector<HostileSample> Loaded() {
  return {HostileSample{"read_only", "ro.wav",
                        [](const fs::path& p) {
                          testing::WriteBytes(p, Mono16(100));
                          fs::permissions(p, fs::perms::owner_read | fs::perms::group_read |
                                                 fs::perms::others_read);
                        },
                        "", 100},
          // 500 frames under a header that claims four gigabytes.
          HostileSample{"wav_data_size_beyond_the_file", "huge.wav",
                        [](const fs::path& p) {
                          Bytes file = Mono16(500);
                          file[40] = file[41] = file[42] = file[43] = 0xFF;
                          file[4] = file[5] = file[6] = file[7] = 0xFF;
                          testing::WriteBytes(p, file);
                        },
                        "", 500, false, 64 * kKiB},
          // 710 bytes that hold five seconds; no length in the header.
          HostileSample{"flac_of_open_length", "open.flac",
                        [](const fs::path& p) { OpenLengthFlac(p, "trim 0 5"); }, "", 5 * 44100,
                        false, 1 * kMiB},
          HostileSample{"wav_of_61_seconds", "long.wav",
                        [](const fs::path& p) { testing::WriteBytes(p, Mono16(61 * 8000)); }, "",
                        60 * 8000, true, 1 * kMiB},
          HostileSample{"flac_of_ten_minutes_at_192k", "ten.flac",
                        [](const fs::path& p) { fs::copy_file(TenMinuteFlac(), p); }, "",
                        60 * 192000, true, 24 * kMiB}};
}

std::string RowName(const ::testing::TestParamInfo<HostileSample>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Refused, HostileSamples, ::testing::ValuesIn(Refused()), RowName);
INSTANTIATE_TEST_SUITE_P(Loaded, HostileSamples, ::testing::ValuesIn(Loaded()), RowName);
INSTANTIATE_TEST_SUITE_P(Loaded, DecodedSamples, ::testing::ValuesIn(Loaded()), RowName);

// An open length changes nothing of what a pad holds.
TEST_F(HostileSamples, AFlacOfOpenLengthGivesTheValuesOfItsClosedTwin) {
  const std::string sound = "synth 0.3 sine 220 sine 1330 remix - norm -3";
  OpenLengthFlac(sounds() + "open.flac", sound);
  ASSERT_TRUE(
      testing::RunCommand("sox -D -n -r 44100 -c 1 -b 16 '" + sounds() + "closed.flac' " + sound));
  LoadSample(*state, host, sounds() + "open.flac", 1);
  LoadSample(*state, host, sounds() + "closed.flac", 2);
  EXPECT_TRUE(host.warnings.empty()) << host.warnings.front();
  const TSample& open = state->kits->sampleBank[1];
  const TSample& closed = state->kits->sampleBank[2];
  ASSERT_TRUE(open.loaded);
  ASSERT_EQ(open.length, closed.length);
  EXPECT_EQ(open.length, 13230);
  EXPECT_TRUE(std::equal(open.data.get(), open.data.get() + open.length, closed.data.get()));
}

}  // namespace
}  // namespace tamboro
