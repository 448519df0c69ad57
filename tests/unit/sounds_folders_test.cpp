// The two ways of running: where the settings are kept and which folders the kits and the
// metronome come from, read through the engine's start-up as the window and the CLI do.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "commands/Kits.h"
#include "commands/Locations.h"
#include "commands/Startup.h"
#include "support/RecordingHost.h"
#include "support/WavBuilder.h"

namespace tamboro {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;
using testing::TempDir;

// Sets (or with nullopt removes) an environment variable for the life of the object.
class ScopedEnv {
 public:
  // The name is kept as a bare pointer, so it must outlive the object; the tests pass string
  // literals.
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    // The old value is copied into a string before the variable changes, because a later setenv or
    // unsetenv may invalidate the pointer getenv returned.
    if (const char* old = std::getenv(name)) old_ = old;
    // Only nullopt removes the variable; an empty string would still set it, to an empty value.
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  // Objects for the same name must end in reverse order of creation: each puts back what it found,
  // so the first one created restores the value from before the test.
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

using testing::RecordingHost;

// A mono 16-bit sample whose length tells it apart.
Bytes Sample(int frames) {
  Bytes data;
  // Only the count matters to the tests, which recognise a loaded file by its length: Sample(10)
  // comes back with length 10, whatever its values.
  for (int i = 0; i < frames; ++i) testing::Append16(data, static_cast<uint16_t>(1000 + i));
  return testing::PcmWave(1, 44100, 16, data);
}

// Writes the kit's name and then nine lines naming the same sample, one for each pad. The parent
// folder is created first, so a caller can write the sample beside the kit afterwards.
void WriteKit(const fs::path& file, const std::string& name, const std::string& sample) {
  fs::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary);
  out << name << "\n";
  for (int pad = 0; pad < 9; ++pad) out << sample << "\n";
}

struct LocationCase {
  const char* what;
  bool soundsBeside;
  std::optional<std::string> config;  // XDG_CONFIG_HOME, relative to the temp folder if set
  std::optional<std::string> data;    // XDG_DATA_HOME
  bool relativeValues;                // the XDG values given as relative paths (ignored)
  bool installed;
  const char* settings;  // expected, relative to the temp folder
  // Compared only when the case is an installed one; the portable case leaves it empty.
  const char* userSounds;
};

// GoogleTest finds this overload by argument lookup and names the case in failure messages instead
// of dumping the struct's bytes.
void PrintTo(const LocationCase& c, std::ostream* out) { *out << c.what; }

class Locate : public ::testing::TestWithParam<LocationCase> {};

TEST_P(Locate, FollowsTheOneRule) {
  const LocationCase& c = GetParam();
  TempDir dir;
  const std::string root = dir.path().string();
  // The closing slash is needed, since the names below are appended to this string directly.
  const std::string appDir = root + "/prefix/bin/";
  fs::create_directories(appDir);
  if (c.soundsBeside) fs::create_directory(appDir + "sounds");
  // Turns "cfg" into a path under the temp folder, or passes it on as bare "cfg" when the case
  // wants a relative value; nullopt stays nullopt, so ScopedEnv unsets the variable.
  auto value = [&](const std::optional<std::string>& v) -> std::optional<std::string> {
    if (!v) return std::nullopt;
    return c.relativeValues ? *v : root + "/" + *v;
  };
  ScopedEnv home("HOME", root + "/home");
  ScopedEnv config("XDG_CONFIG_HOME", value(c.config));
  ScopedEnv data("XDG_DATA_HOME", value(c.data));

  const Locations found = FindLocations(appDir);
  EXPECT_EQ(found.installed, c.installed);
  EXPECT_EQ(found.settingsPath, root + "/" + c.settings);
  std::vector<std::string> folders;
  // An installed program lists the user's folder first and the shipped one second. Neither is
  // created here, so both are expected even when absent from the disk. The path is normalised
  // because the comparison is between strings.
  if (c.installed) {
    folders = {
        root + "/" + c.userSounds,
        (fs::path(appDir) / TAMBORO_DATA_FROM_BIN / "tamboro/sounds/").lexically_normal().string()};
  } else {
    folders = {appDir + "sounds/"};
  }
  EXPECT_EQ(found.soundsFolders, folders);
}

// The last argument names each test after its what field, so those must be unique and hold only
// characters valid in a test name.
INSTANTIATE_TEST_SUITE_P(
    Cases, Locate,
    ::testing::Values(
        LocationCase{"portable", true, "cfg", "dat", false, false, "prefix/bin/settings.ini", ""},
        LocationCase{"xdg", false, "cfg", "dat", false, true, "cfg/tamboro/settings.ini",
                     "dat/tamboro/sounds/"},
        LocationCase{"home", false, std::nullopt, std::nullopt, false, true,
                     "home/.config/tamboro/settings.ini", "home/.local/share/tamboro/sounds/"},
        LocationCase{"relative", false, "cfg", "dat", true, true,
                     "home/.config/tamboro/settings.ini", "home/.local/share/tamboro/sounds/"}),
    [](const auto& info) { return std::string(info.param.what); });

// Installed with the prefix ~/.local, the shipped kits lie in the user's own folder: read once.
TEST(Locate, TheUsersFolderAsInstalledFolderIsReadOnce) {
  TempDir dir;
  const std::string root = dir.path().string();
  ScopedEnv home("HOME", root + "/home");
  ScopedEnv data("XDG_DATA_HOME", std::nullopt);
  // From this bin folder the shipped kits resolve to home/.local/share, which is also the default
  // data folder while XDG_DATA_HOME is unset, so one entry is expected instead of two.
  fs::create_directories(root + "/home/.local/bin");
  EXPECT_EQ(FindLocations(root + "/home/.local/bin/").soundsFolders,
            std::vector<std::string>{root + "/home/.local/share/tamboro/sounds/"});

  // The same folder reached through a link.
  fs::create_directories(root + "/prefix/bin");
  // The target has to exist on disk: the two spellings, linked/ and prefix/share/, differ as text
  // and can be matched only by following the link.
  fs::create_directories(root + "/prefix/share/tamboro/sounds");
  fs::create_directory_symlink(root + "/prefix/share", root + "/linked");
  ScopedEnv linked("XDG_DATA_HOME", root + "/linked");
  // The entry that stays is spelled as the user's variable gives it, not as the link's target.
  EXPECT_EQ(FindLocations(root + "/prefix/bin/").soundsFolders,
            std::vector<std::string>{root + "/linked/tamboro/sounds/"});
}

TEST(Locate, AFileNamedSoundsMakesNoPortableCopy) {
  TempDir dir;
  ScopedEnv home("HOME", dir.path().string());
  // A regular file takes the name that a portable copy gives to its folder, so a check for mere
  // existence would give the wrong answer.
  testing::WriteBytes(dir.path() / "sounds", Bytes{'x'});
  EXPECT_TRUE(FindLocations(dir.path().string() + "/").installed);
}

// An installed program: prefix/bin/ without sounds, the shipped kits in prefix/share, the
// user's in a private data folder.
class InstalledSounds : public ::testing::Test {
 protected:
  // The initialisers use dir_, which works because it is declared before the three variables; it
  // also outlives them, so the environment is restored first.
  InstalledSounds()
      : home_("HOME", dir_.path().string()),
        config_("XDG_CONFIG_HOME", dir_ / "config"),
        data_("XDG_DATA_HOME", dir_ / "data") {
    fs::create_directories(dir_.path() / "prefix/bin");
    fs::create_directories(user());
    fs::create_directories(shipped());
  }

  fs::path user() const { return dir_.path() / "data/tamboro/sounds"; }
  fs::path shipped() const { return dir_.path() / "prefix/share/tamboro/sounds"; }

  // Call this after the test has written its files, since kits and settings are read here.
  // PrepareEngine goes first because it is given the program's folder, which LoadSounds is not.
  void Start() {
    PrepareEngine(*state, dir_ / "prefix/bin/");
    LoadSounds(*state, host);
  }

  TempDir dir_;
  ScopedEnv home_, config_, data_;
  std::unique_ptr<EngineState> state = std::make_unique<EngineState>();
  RecordingHost host;
};

TEST_F(InstalledSounds, UserKitsComeFirstEachFolderByNameTenInAll) {
  // Named to sort after the shipped kits: the folder decides, not the name.
  for (const char* name : {"zz-b.kit", "zz-a.kit"}) WriteKit(user() / name, name, "hit.wav");
  testing::WriteBytes(user() / "hit.wav", Sample(10));
  // Nine shipped kits and two of the user's make eleven, one over the ten expected, so kit8 is the
  // one left out.
  for (int k = 0; k < 9; ++k) {
    const std::string name = "kit" + std::to_string(k) + ".kit";
    WriteKit(shipped() / name, name, "hit.wav");
  }
  testing::WriteBytes(shipped() / "hit.wav", Sample(20));
  testing::WriteBytes(shipped() / "metro.nome", Sample(30));
  Start();

  // The streamed front() is evaluated only if the check fails, so an empty list is never read.
  EXPECT_TRUE(host.warnings.empty()) << host.warnings.front();
  ASSERT_EQ(state->kits->kitCount, 10);
  const std::vector<std::string> names = {"zz-a.kit", "zz-b.kit", "kit0.kit", "kit1.kit",
                                          "kit2.kit", "kit3.kit", "kit4.kit", "kit5.kit",
                                          "kit6.kit", "kit7.kit"};
  for (int k = 0; k < 10; ++k) EXPECT_EQ(state->kits->kitNames[k], names[k]) << k;
  // A kit's samples are read from its own folder.
  for (int entry = 1; entry <= 18; ++entry) EXPECT_EQ(state->kits->sampleBank[entry].length, 10);
  // Each kit fills nine entries counted from 1: the two user kits take 1 to 18, and the first
  // shipped kit starts at 2 * 9 + 1 = 19.
  for (int entry = 19; entry <= 90; ++entry) EXPECT_EQ(state->kits->sampleBank[entry].length, 20);
  EXPECT_EQ(state->kits->sampleBank[kMetronomeSample].length, 30);

  const std::string userFolder = user().string() + "/";
  const std::string shippedFolder = shipped().string() + "/";
  ASSERT_GE(host.log.size(), 3u);
  EXPECT_EQ(host.log[0], "Sounds folder: " + userFolder);
  EXPECT_EQ(host.log[1], "Sounds folder: " + shippedFolder);
  EXPECT_EQ(host.log[2], "Importing kit: " + userFolder + "zz-a.kit \"zz-a.kit\"");
  // Two folder lines and two user kits come before it, which puts the first shipped kit at index
  // 4.
  EXPECT_EQ(host.log[4], "Importing kit: " + shippedFolder + "kit0.kit \"kit0.kit\"");
  EXPECT_EQ(host.log.back(), "Total number of Drumkits: 10");
}

TEST_F(InstalledSounds, TheUsersMetronomeComesFirst) {
  // The lengths differ, 5 against 30, so the check below shows which of the two files was loaded.
  testing::WriteBytes(user() / "metro.nome", Sample(5));
  testing::WriteBytes(shipped() / "metro.nome", Sample(30));
  Start();
  EXPECT_EQ(state->kits->sampleBank[kMetronomeSample].length, 5);
}

TEST_F(InstalledSounds, NoMetronomeAnywhereIsReportedAtTheShippedPlace) {
  Start();
  // Comparing the whole list also shows that having no kits adds no warning of its own and that
  // the user's folder is not reported.
  EXPECT_EQ(host.warnings, std::vector<std::string>{"An error occurred while opening \"" +
                                                    shipped().string() + "/metro.nome\""});
  EXPECT_EQ(state->kits->kitCount, 0);
}

TEST_F(InstalledSounds, SettingsAreReadFromTheConfigFolder) {
  fs::create_directories(dir_.path() / "config/tamboro");
  // The stream is a temporary that closes at the end of this statement, so the text is on disk
  // before Start reads it.
  std::ofstream(dir_.path() / "config/tamboro/settings.ini")
      << "[Tamboro]\nbufferSize=2000\nkeyboard=2\n";
  Start();
  EXPECT_EQ(state->settingsPath, (dir_.path() / "config/tamboro/settings.ini").string());
  EXPECT_EQ(state->bufferSize, 2000);
  EXPECT_EQ(state->keyboardMode, 2);
}

TEST(PortableSounds, LogOnlyTheKitsAsBefore) {
  TempDir dir;
  WriteKit(dir.path() / "sounds/a.kit", "A", "hit.wav");
  testing::WriteBytes(dir.path() / "sounds/hit.wav", Sample(10));
  testing::WriteBytes(dir.path() / "sounds/metro.nome", Sample(30));
  auto state = std::make_unique<EngineState>();
  RecordingHost host;
  PrepareEngine(*state, dir.path().string() + "/");
  LoadSounds(*state, host);
  EXPECT_FALSE(state->installed);
  EXPECT_EQ(state->settingsPath, dir.path().string() + "/settings.ini");
  // The whole log is compared, so a "Sounds folder:" line, which an installed program does write,
  // would fail the test here.
  EXPECT_EQ(host.log, (std::vector<std::string>{
                          "Importing kit: " + dir.path().string() + "/sounds/a.kit \"A\"",
                          "Total number of Drumkits: 1"}));
  EXPECT_EQ(state->kits->sampleBank[kMetronomeSample].length, 30);
}

}  // namespace
}  // namespace tamboro
