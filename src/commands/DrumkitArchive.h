#pragma once
// Unpacking a .h2drumkit archive (a tar file, compressed with gzip or not) with libarchive,
// refusing whatever could reach outside the folder it is unpacked into or fill the disk.

#include <cstdint>
#include <string>

namespace tamboro {

// What an archive may expand to at most.
constexpr int64_t kMaxArchiveBytes = int64_t{1} << 30;

// Unpacks the archive at `path` into the existing folder `into`. Only folders and regular
// files are taken; a TamboroError naming the entry refuses an absolute path, a ".." component,
// a link, a device or other special file, and an archive past kMaxArchiveBytes. What was
// unpacked before a refusal stays in `into`, which the caller removes.
void ExtractDrumkitArchive(const std::string& path, const std::string& into);

}  // namespace tamboro
