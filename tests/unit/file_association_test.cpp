// The desktop association of beat files, and the read-only bit.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "commands/FileAssociation.h"
#include "platform/ReadOnlyFile.h"
#include "support/PipeWithoutWriter.h"
#include "support/WavBuilder.h"

namespace tamboro {
namespace {

using testing::TempDir;
namespace fs = std::filesystem;

std::string ReadText(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The value of `key` in a desktop entry, with the string escapes of the format undone.
std::string DesktopValue(const std::string& entry, const std::string& key) {
  std::istringstream lines(entry);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(key + "=", 0) != 0) continue;
    std::string value;
    for (size_t i = key.size() + 1; i < line.size(); ++i) {
      if (line[i] == '\\' && i + 1 < line.size()) {
        const char next = line[++i];
        value += next == 's' ? ' ' : next == 'n' ? '\n' : next == 't' ? '\t' : next;
      } else {
        value += line[i];
      }
    }
    return value;
  }
  return "";
}

// Splits an Exec value into arguments as GLib's launcher does: field codes are expanded
// first, everywhere ("%%" for "%", `file` for %f), then quotes and the backslash escapes
// inside them are undone.
std::vector<std::string> ExecArguments(const std::string& exec, const std::string& file) {
  std::vector<std::string> args;
  std::string current;
  bool quoted = false;
  bool any = false;
  for (size_t i = 0; i < exec.size(); ++i) {
    const char c = exec[i];
    if (c == '%' && i + 1 < exec.size()) {
      const char code = exec[++i];
      current += code == 'f' ? file : code == '%' ? "%" : "";
      any = true;
    } else if (quoted) {
      if (c == '\\' && i + 1 < exec.size()) {
        current += exec[++i];
      } else if (c == '"') {
        quoted = false;
      } else {
        current += c;
      }
    } else if (c == '"') {
      quoted = any = true;
    } else if (c == ' ') {
      if (any) args.push_back(current);
      current.clear();
      any = false;
    } else {
      current += c;
      any = true;
    }
  }
  if (any) args.push_back(current);
  return args;
}

class FileAssociationTest : public ::testing::Test {
 protected:
  FileAssociationTest() { setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1); }
  ~FileAssociationTest() override { unsetenv("XDG_DATA_HOME"); }

  // A stand-in executable that records its arguments, one a line.
  std::string MakeProgram(const std::string& relative) const {
    const fs::path path = dir.path() / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \""
                        << (dir / "ran.txt") << "\"\necho \"$0\" >> \"" << (dir / "ran.txt")
                        << "\"\n";
    fs::permissions(path, fs::perms::owner_all);
    return path.string();
  }

  void Register(const std::string& executable) const {
    RegisterFileType(".tambo", "tambo_beat_file", "Tamboro Beat", 1, true, executable);
  }

  fs::path data() const { return dir.path() / "data"; }
  fs::path entry() const { return data() / "applications/tambo_beat_file.desktop"; }

  // Runs the entry's Exec line for `file` and returns what the program recorded.
  std::string Launch(const std::string& file) const {
    const std::vector<std::string> args =
        ExecArguments(DesktopValue(ReadText(entry()), "Exec"), file);
    std::string command;
    for (const std::string& a : args) {
      std::string quoted = "'";
      for (char c : a) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
      command += quoted + "' ";
    }
    EXPECT_TRUE(testing::RunCommand(command));
    return ReadText(dir / "ran.txt");
  }

  TempDir dir;
};

TEST_F(FileAssociationTest, OneStartWritesPackageEntryAndIcon) {
  const std::string program = MakeProgram("bin/tamboro");
  Register(program);

  const std::string package = ReadText(data() / "mime/packages/tambo_beat_file.xml");
  EXPECT_NE(package.find("<glob pattern=\"*.tambo\"/>"), std::string::npos) << package;
  EXPECT_NE(package.find("<comment>Tamboro Beat</comment>"), std::string::npos) << package;
  // The real MIME database took the package in.
  EXPECT_NE(ReadText(data() / "mime/globs2").find("application/x-tambo_beat_file:*.tambo"),
            std::string::npos);

  const std::string icon =
      ReadText(data() / "icons/hicolor/scalable/mimetypes/application-x-tambo_beat_file.svg");
  EXPECT_NE(icon.find("<svg"), std::string::npos);

  const std::string desktop = ReadText(entry());
  EXPECT_EQ(DesktopValue(desktop, "MimeType"), "application/x-tambo_beat_file;");
  EXPECT_EQ(DesktopValue(desktop, "Icon"), "application-x-tambo_beat_file");
  EXPECT_TRUE(testing::RunCommand("desktop-file-validate '" + entry().string() + "'"));
  EXPECT_EQ(Launch("/beats/my first beat.tambo"), "/beats/my first beat.tambo\n" + program + "\n");
}

// A pipe where the old desktop entry would be is never read (that would wait for a writer);
// the entry is written in its place.
TEST_F(FileAssociationTest, APipeUnderAnEntrysNameDoesNotHoldUpTheStart) {
  fs::create_directories(entry().parent_path());
  ASSERT_TRUE(testing::MakePipe(entry().string()));
  const std::string program = MakeProgram("bin/tamboro");
  EXPECT_TRUE(testing::ReturnsWithoutAWriter({entry().string()}, [&] { Register(program); }));
}

// The package installs the same type and icon system-wide that a portable run registers for
// its user, so beats look and open alike either way.
TEST_F(FileAssociationTest, TheInstalledTypeAndIconAreTheRegisteredOnes) {
  Register(MakeProgram("bin/tamboro"));
  const fs::path source = TAMBORO_SOURCE_DIR;
  EXPECT_EQ(ReadText(data() / "mime/packages/tambo_beat_file.xml"),
            ReadText(source / "data/tamboro-mime.xml"));
  EXPECT_EQ(ReadText(data() / "icons/hicolor/scalable/mimetypes/application-x-tambo_beat_file.svg"),
            ReadText(source / "data/icons/application-x-tambo_beat_file.svg"));
}

TEST_F(FileAssociationTest, PathsWithBlanksAndSpecialCharactersStayOneArgument) {
  for (const std::string relative :
       {"my apps/tam boro", "odd \"quoted\" $HOME `x` back\\slash 100%/tamboro"}) {
    const std::string program = MakeProgram(relative);
    Register(program);
    const std::string exec = DesktopValue(ReadText(entry()), "Exec");
    EXPECT_EQ(exec.front(), '"') << exec;
    EXPECT_EQ(Launch("/tmp/a b.tambo"), "/tmp/a b.tambo\n" + program + "\n") << exec;
  }
}

TEST_F(FileAssociationTest, StartFromAnotherCopyPointsAtThatCopy) {
  Register(MakeProgram("first/tamboro"));
  const std::string second = MakeProgram("second copy/tamboro");
  Register(second);
  EXPECT_EQ(Launch("/x.tambo"), "/x.tambo\n" + second + "\n");
  // Still one entry and one package.
  EXPECT_EQ(std::distance(fs::directory_iterator(data() / "applications"), {}),
            fs::exists(data() / "applications/mimeinfo.cache") ? 2 : 1);
  EXPECT_TRUE(fs::exists(data() / "mime/packages/tambo_beat_file.xml"));
}

TEST_F(FileAssociationTest, WithoutOpenCommandNoEntryIsWritten) {
  RegisterFileType(".tambo", "tambo_beat_file", "Tamboro Beat", 1, false, "/usr/bin/true");
  EXPECT_TRUE(fs::exists(data() / "mime/packages/tambo_beat_file.xml"));
  EXPECT_FALSE(fs::exists(entry()));
}

// The data folder exists, but nothing can be written where the association goes, whoever
// runs the test (root too): each of its three folders is a plain file.
TEST_F(FileAssociationTest, UnwritableDataFolderIsSkippedSilently) {
  fs::create_directories(data());
  for (const char* blocked : {"mime", "icons", "applications"})
    std::ofstream(data() / blocked) << blocked;
  EXPECT_NO_THROW(Register("/usr/bin/tamboro"));
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(data())) {
    left.push_back(entry.path().filename().string());
    EXPECT_TRUE(entry.is_regular_file()) << left.back();
    EXPECT_EQ(ReadText(entry.path()), left.back());
  }
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"applications", "icons", "mime"}));
}

// ---- read-only bit ----

TEST(ClearReadOnly, AddsOnlyTheOwnersWriteBit) {
  TempDir dir;
  const std::string path = dir / "f";
  std::ofstream(path) << "x";
  struct Case {
    mode_t before, after;
  };
  for (const Case c : {Case{0444, 0644}, Case{0400, 0600}, Case{0640, 0640}, Case{0555, 0755}}) {
    ASSERT_EQ(chmod(path.c_str(), c.before), 0);
    ClearReadOnly(path);
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, c.after) << std::oct << c.before;
  }
}

TEST(ClearReadOnly, MissingPathChangesNothing) {
  TempDir dir;
  ClearReadOnly(dir / "missing");
  EXPECT_FALSE(fs::exists(dir / "missing"));
}

}  // namespace
}  // namespace tamboro
