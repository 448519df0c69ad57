#pragma once
// An import's work folder beside the folder it writes the kit into (".tamboro-import-XXXXXX"),
// removed with everything left in it when the import ends. For its whole life the import holds
// an flock on the folder's lock file, so a work folder whose lock nobody holds belongs to an
// import that was killed or crashed, or lost its machine's power; the next import into the same
// folder removes such folders before it makes its own, and never one whose import still runs.

#include <filesystem>

namespace tamboro {

class ImportWorkFolder {
 public:
  // Removes the work folders beside `beside` left by imports that no longer run, then makes
  // and locks this import's own; throws TamboroError when it cannot.
  explicit ImportWorkFolder(const std::filesystem::path& beside);
  ~ImportWorkFolder();
  ImportWorkFolder(const ImportWorkFolder&) = delete;
  ImportWorkFolder& operator=(const ImportWorkFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  void Remove() noexcept;

  std::filesystem::path path_;
  int lock_ = -1;
};

}  // namespace tamboro
