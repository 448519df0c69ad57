// The writer of the user's files against what a user may name: devices, pipes, hard links,
// long names, files of others, a file-size limit.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <system_error>

#include "platform/AtomicFileWriter.h"
#include "support/FileSizeLimit.h"
#include "support/WavBuilder.h"

namespace tamboro {
namespace {

using testing::Bytes;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

constexpr uid_t kNobody = 65534;

// A refusal at any of the three steps leaves as an exception, which SaveError turns into a number.
void Save(const std::string& path, const Bytes& bytes) {
  AtomicFileWriter file(path);
  file.Write(bytes.data(), bytes.size());
  file.Commit();
}

// The errno of the refusal, or 0 when the save went through.
int SaveError(const std::string& path, const Bytes& bytes) {
  try {
    Save(path, bytes);
    return 0;
  } catch (const std::system_error& error) {
    return error.code().value();
  }
}

// Counts the names directly in the folder, so a temporary file left beside the target shows as one
// entry too many.
long EntriesIn(const std::filesystem::path& folder) {
  return std::distance(std::filesystem::directory_iterator(folder), {});
}

struct stat StatOf(const std::string& path) {
  // Zeroed first: when stat fails, the caller gets an empty mode and its own checks fail too,
  // since EXPECT does not stop the test.
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info;
}

TEST(AtomicFileWriter, ACharacterDeviceIsWrittenIntoAndStaysADevice) {
  TempDir dir;
  const std::string path = dir / "null";
  // Major 1, minor 3 is Linux's null device. It swallows the bytes, so the checks below look at
  // the node's type and number and at the entry count.
  if (::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
    GTEST_SKIP() << "mknod is not permitted here";
  Save(path, Bytes(5000, 7));
  const struct stat info = StatOf(path);
  EXPECT_TRUE(S_ISCHR(info.st_mode));
  EXPECT_EQ(info.st_rdev, makedev(1, 3));
  EXPECT_EQ(EntriesIn(dir.path()), 1);
}

TEST(AtomicFileWriter, APipeWithAReaderGetsTheBytesAndStaysAPipe) {
  TempDir dir;
  const std::string path = dir / "pipe";
  ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
  // The reader must be open before the save, or the writer is refused as in the next test.
  // O_NONBLOCK keeps this open from waiting for a writer. The 3000 bytes fit into Linux's default
  // pipe buffer, so the save can end before anything is read.
  const int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  Bytes sent(3000);
  for (size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<uint8_t>(i * 7);
  Save(path, sent);
  // One byte more than was sent, so a surplus byte would make the read return 3001 instead of
  // going unnoticed.
  Bytes received(sent.size() + 1);
  const ssize_t got = ::read(reader, received.data(), received.size());
  ::close(reader);
  ASSERT_EQ(got, static_cast<ssize_t>(sent.size()));
  received.resize(sent.size());
  EXPECT_EQ(received, sent);
  EXPECT_TRUE(S_ISFIFO(StatOf(path).st_mode));
  EXPECT_EQ(EntriesIn(dir.path()), 1);
}

TEST(AtomicFileWriter, APipeNobodyReadsIsRefusedAtOnce) {
  TempDir dir;
  const std::string path = dir / "pipe";
  ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
  // ENXIO is what a non-blocking open for writing gives on a pipe without a reader; a blocking
  // open would hang the test here.
  EXPECT_EQ(SaveError(path, Bytes(10, 1)), ENXIO);
  EXPECT_TRUE(S_ISFIFO(StatOf(path).st_mode));
  EXPECT_EQ(EntriesIn(dir.path()), 1);
}

TEST(AtomicFileWriter, EveryHardLinkSeesTheNewContents) {
  TempDir dir;
  const std::string path = dir / "beat.tambo";
  const std::string other = dir / "also.tambo";
  WriteBytes(path, Bytes(100, 1));
  ASSERT_EQ(::link(path.c_str(), other.c_str()), 0);
  const ino_t inode = StatOf(path).st_ino;
  for (const size_t size : {300u, 40u}) {  // longer, then shorter than before
    // The fill bytes differ between the rounds: 300 is cut to 44, 40 stays 40. In the shorter
    // round a tail left over from the 300 bytes would make the comparison fail.
    const Bytes contents(size, static_cast<uint8_t>(size));
    Save(path, contents);
    EXPECT_EQ(ReadBytes(path), contents);
    EXPECT_EQ(ReadBytes(other), contents);
    // The same inode and a link count of 2 show that the bytes went into the existing file; a
    // rename over the name would have cut it off from the other link.
    EXPECT_EQ(StatOf(path).st_ino, inode);
    EXPECT_EQ(StatOf(path).st_nlink, 2u);
  }
  EXPECT_EQ(EntriesIn(dir.path()), 2);
}

TEST(AtomicFileWriter, AHardLinkedFileOverTheSizeLimitKeepsItsOldContents) {
  TempDir dir;
  const std::string path = dir / "beat.tambo";
  const std::string other = dir / "also.tambo";
  const Bytes before(1000, 3);
  WriteBytes(path, before);
  ASSERT_EQ(::link(path.c_str(), other.c_str()), 0);
  {
    testing::FileSizeLimit limit(4096);
    EXPECT_EQ(SaveError(path, Bytes(4000, 9)), 0);  // the copy fits
    // 8000 bytes exceed the limit of 4096. The old contents that must survive are the 4000 bytes
    // of the save just above, no longer `before`.
    EXPECT_EQ(SaveError(path, Bytes(8000, 5)), EFBIG);
  }
  EXPECT_EQ(ReadBytes(other), Bytes(4000, 9));
  EXPECT_EQ(EntriesIn(dir.path()), 2);
}

TEST(AtomicFileWriter, TheLongestLegalNameStillSaves) {
  TempDir dir;
  // 255 bytes is the usual limit for a name on Linux file systems. A temporary name made by adding
  // to the target's would be too long at 255, and at 249 with more than six characters added.
  for (const int length : {249, 255}) {
    const std::string path = dir / std::string(static_cast<size_t>(length), 'b');
    WriteBytes(path, Bytes(10, 1));
    Save(path, Bytes(20, 2));
    EXPECT_EQ(ReadBytes(path), Bytes(20, 2)) << length;
  }
  EXPECT_EQ(EntriesIn(dir.path()), 2);
}

// Runs `act` in a child process as the user nobody; its exit status, or -1.
int AsNobody(const std::function<int()>& act) {
  // A process that gives up root this way cannot take it back, so the switch happens in a child
  // and the test goes on as root.
  const pid_t child = ::fork();
  if (child == 0) {
    // The group goes first, because the user nobody may no longer change it. 100 marks a failed
    // switch and differs from the EACCES the caller expects. _exit runs none of the exit handlers
    // inherited from the test program, and passes on just the low 8 bits of the result.
    if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(100);
    ::_exit(act());
  }
  int status = 0;
  // The failed fork is tested first, since waitpid with -1 would wait for any child.
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST(AtomicFileWriter, AFileTheCallerMayNotWriteIsRefusedInAFolderOpenToAll) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  TempDir dir;
  // With the folder open to all, nobody could create a file here and rename it over the target, so
  // the refusal has to come from the target's own mode.
  ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
  const std::string path = dir / "roots.tambo";
  const Bytes before(50, 4);
  WriteBytes(path, before);
  ASSERT_EQ(::chmod(path.c_str(), 0644), 0);  // the owner may write: not read-only
  EXPECT_EQ(AsNobody([&] { return SaveError(path, Bytes(60, 5)); }), EACCES);
  EXPECT_EQ(ReadBytes(path), before);
  EXPECT_EQ(StatOf(path).st_uid, 0u);
  EXPECT_EQ(EntriesIn(dir.path()), 1);
}

TEST(AtomicFileWriter, AReplacedFileKeepsItsOwnerAndMode) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
  TempDir dir;
  const std::string path = dir / "theirs.tambo";
  WriteBytes(path, Bytes(50, 4));
  ASSERT_EQ(::chown(path.c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  // The save runs as root, so a newly made file would belong to root unless owner, group and mode
  // are carried over.
  Save(path, Bytes(60, 5));
  const struct stat info = StatOf(path);
  EXPECT_EQ(info.st_uid, kNobody);
  EXPECT_EQ(info.st_gid, kNobody);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(ReadBytes(path), Bytes(60, 5));
}

TEST(AtomicFileWriter, AReadOnlyFileIsRefusedAlsoForRoot) {
  TempDir dir;
  const std::string path = dir / "locked.tambo";
  WriteBytes(path, Bytes(50, 4));
  // The kernel lets root write in spite of missing write bits, so for root the refusal has to come
  // from looking at the mode.
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  EXPECT_EQ(SaveError(path, Bytes(60, 5)), EACCES);
  EXPECT_EQ(ReadBytes(path), Bytes(50, 4));
  EXPECT_EQ(EntriesIn(dir.path()), 1);
}

// A finished file is complete on disk but not yet in place: the target keeps its bytes until
// the commit, and a writer that goes without committing leaves nothing behind, also for a
// target with other hard links.
TEST(AtomicFileWriter, AFinishedFileTakesTheNameOnlyAtTheCommit) {
  for (const bool linked : {false, true}) {
    TempDir dir;
    const std::string path = dir / "a.wav";
    WriteBytes(path, {1, 2});
    if (linked) ASSERT_EQ(::link(path.c_str(), (dir / "b.wav").c_str()), 0);
    const long entries = EntriesIn(dir.path());
    // The round without a commit comes first: the next round still expects {1, 2} before its own
    // commit, which shows that dropping the first writer changed nothing.
    for (const bool commit : {false, true}) {
      AtomicFileWriter file(path);
      const Bytes bytes = {7, 8, 9};
      file.Write(bytes.data(), bytes.size());
      file.Finish();
      EXPECT_EQ(ReadBytes(path), (Bytes{1, 2})) << linked;
      if (commit) file.Commit();
    }
    EXPECT_EQ(ReadBytes(path), (Bytes{7, 8, 9})) << linked;
    if (linked) EXPECT_EQ(ReadBytes(dir / "b.wav"), (Bytes{7, 8, 9}));
    // Both writers are destroyed by now, so a temporary file that either left behind would be
    // counted.
    EXPECT_EQ(EntriesIn(dir.path()), entries) << linked;
  }
}

}  // namespace
}  // namespace tamboro
