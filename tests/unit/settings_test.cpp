// The settings file: defaults, stored values, refused writes.

#include "commands/Settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "commands/Startup.h"
#include "platform/TamboroError.h"
#include "support/PipeWithoutWriter.h"
#include "support/WavBuilder.h"

namespace tamboro {
namespace {

using testing::TempDir;

// Gives the file's bytes as they stand, for checks that look past the settings functions. A file
// that can't be opened gives an empty string, not an error.
std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The defaults 1200 and 0 come back because no file exists, and the last check proves that a read
// doesn't leave one behind.
TEST(Settings, FreshFolderGivesDefaultsAndCreatesNoFile) {
  TempDir dir;
  const std::string path = dir / "settings.ini";
  EXPECT_EQ(ReadSetting(path, "bufferSize", 1200), 1200);
  EXPECT_EQ(ReadSetting(path, "keyboard", 0), 0);
  EXPECT_FALSE(std::filesystem::exists(path));
}

struct StoredCase {
  // Becomes the suffix of the test's name, so it must be unique and hold only letters, digits and
  // underscores.
  const char* name;
  const char* contents;
  int32_t expected;  // of "bufferSize" with default 1200
};

class SettingsStored : public ::testing::TestWithParam<StoredCase> {};

TEST_P(SettingsStored, ReadsTheValueOrTheDefault) {
  TempDir dir;
  const std::string path = dir / "settings.ini";
  // The stream is a temporary: it is destroyed at the end of this statement, which flushes and
  // closes the file before ReadSetting opens it.
  std::ofstream(path) << GetParam().contents;
  EXPECT_EQ(ReadSetting(path, "bufferSize", 1200), GetParam().expected);
  EXPECT_EQ(ReadText(path), GetParam().contents);  // reading never writes
}

// A number comes back unclamped, so 99999 stays 99999; limits are applied at startup instead.
// Text, an empty value, another section or another key all give 1200, and the carriage return of a
// CRLF line must not spoil the 900 before it.
INSTANTIATE_TEST_SUITE_P(
    Files, SettingsStored,
    ::testing::Values(StoredCase{"value", "[Tamboro]\nbufferSize=2048\n", 2048},
                      StoredCase{"negative", "[Tamboro]\nbufferSize=-5\n", -5},
                      StoredCase{"out_of_range_as_is", "[Tamboro]\nbufferSize=99999\n", 99999},
                      StoredCase{"text", "[Tamboro]\nbufferSize=abc\n", 1200},
                      StoredCase{"empty", "[Tamboro]\nbufferSize=\n", 1200},
                      StoredCase{"other_section", "[Other]\nbufferSize=800\n", 1200},
                      StoredCase{"other_key", "[Tamboro]\nkeyboard=2\n", 1200},
                      StoredCase{"crlf", "[Tamboro]\r\nbufferSize=900\r\n", 900}),
    [](const auto& info) { return std::string(info.param.name); });

// The engine takes a stored block size as the nearest one it can render, 128 to 4096 frames.
class StartUpBlockSize : public ::testing::TestWithParam<std::pair<const char*, int>> {};

TEST_P(StartUpBlockSize, IsTheStoredOneWithinTheBar) {
  TempDir dir;
  std::filesystem::create_directory(dir / "sounds");  // run as a copy: settings beside it
  std::ofstream(dir / "settings.ini") << GetParam().first;
  EngineState s;
  // The folder is passed with its trailing slash. PrepareEngine has to find the settings.ini
  // written above for the stored size to reach s.bufferSize.
  PrepareEngine(s, dir.path().string() + "/");
  EXPECT_EQ(s.bufferSize, GetParam().second);
}

// Both ends of the range are tried on each side: 64 and 4096 stay, 63 and -5 rise to 64, and 4097
// falls to 4096. 127 stays too, so sizes aren't rounded to a power of two. Without a stored size
// the engine gets 1200.
INSTANTIATE_TEST_SUITE_P(Files, StartUpBlockSize,
                         ::testing::Values(std::pair{"[Tamboro]\nbufferSize=64\n", 64},
                                           std::pair{"[Tamboro]\nbufferSize=127\n", 127},
                                           std::pair{"[Tamboro]\nbufferSize=63\n", 64},
                                           std::pair{"[Tamboro]\nbufferSize=-5\n", 64},
                                           std::pair{"[Tamboro]\nbufferSize=4096\n", 4096},
                                           std::pair{"[Tamboro]\nbufferSize=4097\n", 4096},
                                           std::pair{"[Tamboro]\nkeyboard=1\n", 1200}));

TEST(Settings, WrittenValuesReadBackAndLookLikeAnIniFile) {
  TempDir dir;
  const std::string path = dir / "settings.ini";
  WriteSetting(path, "bufferSize", 2000);
  WriteSetting(path, "keyboard", 2);
  // Writes the first key again after another key, so the checks cover both replacing a value and
  // keeping its neighbour.
  WriteSetting(path, "bufferSize", 700);
  EXPECT_EQ(ReadSetting(path, "bufferSize", 1200), 700);
  EXPECT_EQ(ReadSetting(path, "keyboard", 0), 2);
  const std::string text = ReadText(path);
  EXPECT_NE(text.find("[Tamboro]"), std::string::npos) << text;
  EXPECT_NE(text.find("bufferSize=700"), std::string::npos) << text;
  EXPECT_NE(text.find("keyboard=2"), std::string::npos) << text;
  // The old value must be gone from the text: an appended second bufferSize line could still read
  // back as 700.
  EXPECT_EQ(text.find("2000"), std::string::npos) << text;
}

// Passes only when WriteSetting throws a TamboroError with exactly this message. FAIL returns from
// the function, which is why it must be void; an exception of another type escapes and fails the
// calling test.
void ExpectWriteRefused(const std::string& path) {
  try {
    WriteSetting(path, "keyboard", 1);
    FAIL() << "no error";
  } catch (const TamboroError& e) {
    EXPECT_EQ(std::string(e.what()), "Unable to write to " + path);
  }
}

TEST(Settings, WriteWhereNoFileCanBeRaisesWithThePath) {
  TempDir dir;
  std::ofstream(dir / "plain") << "a file, not a folder";
  // "plain" is a regular file, so no path below it can be created, whoever runs the test.
  ExpectWriteRefused(dir / "plain/settings.ini");
}

// The owner's write bit off makes the file read-only, as it does a beat file: the write is
// refused whoever runs it, root included, and the file stays as it was.
TEST(Settings, ReadOnlyFileIsNotWrittenEvenByRoot) {
  TempDir dir;
  const std::string path = dir / "settings.ini";
  WriteSetting(path, "bufferSize", 1500);
  const std::string before = ReadText(path);
  // Mode bits alone don't stop root from opening a file for writing, so for root the refusal has
  // to come from a check of the mode itself.
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  ExpectWriteRefused(path);
  EXPECT_EQ(ReadText(path), before);
  EXPECT_EQ(ReadSetting(path, "bufferSize", 1200), 1500);
  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0444u);
  // Exactly one entry in the folder: the refused write left no temporary file beside the settings.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

// Opening a pipe for reading normally blocks until a writer opens it, so a plain open here would
// hang the program. Each call must therefore return with no writer present.
TEST(Settings, APipeUnderTheNameGivesTheDefaultsAtOnceAndIsNotWritten) {
  TempDir dir;
  const std::string path = dir / "settings.ini";
  ASSERT_TRUE(testing::MakePipe(path));
  int32_t value = 0;
  EXPECT_TRUE(testing::ReturnsWithoutAWriter(
      {path}, [&] { value = ReadSetting(path, "bufferSize", 1200); }));
  EXPECT_EQ(value, 1200);
  // Starts as something other than the expected empty string, so the check below can't pass unless
  // the call assigned it.
  std::string port = "unset";
  EXPECT_TRUE(testing::ReturnsWithoutAWriter(
      {path}, [&] { port = ReadTextSetting(path, "midiInput"); }));
  EXPECT_EQ(port, "");
  EXPECT_TRUE(testing::ReturnsWithoutAWriter({path}, [&] { ExpectWriteRefused(path); }));
  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  // The refused write must not have replaced the pipe with a regular file.
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

TEST(Settings, WriteIntoReadOnlyFolderRaisesAndKeepsTheOldFile) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  TempDir dir;
  const std::string path = dir / "settings.ini";
  WriteSetting(path, "bufferSize", 1500);
  const std::string before = ReadText(path);
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  // Without write permission on the folder, no new file can be created in it or renamed over the
  // old one, so writing a copy and swapping it in is barred as well.
  ASSERT_EQ(chmod(dir.path().c_str(), 0555), 0);
  ExpectWriteRefused(path);
  EXPECT_EQ(ReadText(path), before);
}

// Port names hold what INI files treat specially: colons, commas, brackets, '&', '=', ';'.
TEST(Settings, TextComesBackAsWrittenBesideTheNumbers) {
  TempDir dir;
  const std::string path = dir / "settings.ini";
  WriteSetting(path, "bufferSize", 1500);
  EXPECT_EQ(ReadTextSetting(path, "midiInput"), "");
  // Each name overwrites the one before. The empty one comes last, so it also shows that a stored
  // name can be cleared.
  for (const std::string name : {"a2j:nanoPAD2 [24] (capture): nanoPAD2, MIDI 1",
                                 "Drums & Pads:out 24:0", "x=y; \\z \"q\"", ""}) {
    WriteTextSetting(path, "midiInput", name);
    EXPECT_EQ(ReadTextSetting(path, "midiInput"), name);
  }
  // The default is 0 here, so a number lost during the text writes would show.
  EXPECT_EQ(ReadSetting(path, "bufferSize", 0), 1500);
}

TEST(Settings, TextWithAnUnquotedCommaIsReadWhole) {
  TempDir dir;
  const std::string path = dir / "settings.ini";
  // Written by hand rather than through WriteTextSetting, so nothing has quoted the value; the
  // comma must not cut it short or split it.
  std::ofstream(path) << "[Tamboro]\nmidiInput=Pads, port 1:in\n";
  EXPECT_EQ(ReadTextSetting(path, "midiInput"), "Pads, port 1:in");
}

}  // namespace
}  // namespace tamboro
