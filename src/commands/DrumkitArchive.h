#pragma once
// Unpacking a .h2drumkit archive (a tar file, compressed with gzip or not) with libarchive,
// refusing whatever could reach outside the folder it is unpacked into or fill the disk.

#include <cstdint>
#include <string>

namespace tamboro {

// What an archive may expand to at most.
constexpr int64_t kMaxArchiveBytes = int64_t{1} << 30;

// The files and folders an archive may hold at most: a drumkit has tens of samples, hundreds
// in the largest multi-layered kits.
constexpr int kMaxArchiveEntries = 2000;

// Unpacks the archive at `path` (a regular file: a pipe or a device is refused, never waited
// on) into the existing folder `into`. Only folders and regular files are taken; a
// TamboroError naming the entry refuses an absolute path, a ".." component, a link, a device
// or other special file, and an archive past kMaxArchiveBytes or kMaxArchiveEntries. The
// unpacked files are steps of the import, written without being flushed to disk. What was
// unpacked before a refusal stays in `into`, which the caller removes. Stops with
// TerminationRequested when a deferred signal came.
void ExtractDrumkitArchive(const std::string& path, const std::string& into);

}  // namespace tamboro
