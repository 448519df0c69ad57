#pragma once
// Where an imported kit goes: the kit file NAME.kit and the folder NAME with its samples, side
// by side in the target folder; what may stand there already, and the step that puts a new
// kit in place.

#include <filesystem>
#include <string>

#include "platform/TamboroError.h"

namespace tamboro {

// The target holds something of the kit's name already, and replacing was not asked for.
class KitExistsError : public TamboroError {
 public:
  using TamboroError::TamboroError;
};

// Refuses, before anything is written, what the import may not replace. Without `replace`:
// anything named NAME.kit or NAME (a KitExistsError). With it, anything but a kit file
// NAME.kit and that kit's sample folder NAME: a folder NAME.kit, a file NAME, a folder NAME
// beside no kit file NAME.kit, or one that another kit file of the target names samples in.
void CheckKitTarget(const std::filesystem::path& target, const std::string& fileName, bool replace);

// Moves the new sample folder and kit file to target/NAME and target/NAME.kit, the samples
// first, so a kit file never names samples that are not there. A folder replaced goes into
// `attic`, which the caller removes; when the kit file cannot be put in place, the old folder
// comes back. The renames are flushed to disk.
void PutKitInPlace(const std::filesystem::path& newFolder, const std::filesystem::path& newKitFile,
                   const std::filesystem::path& target, const std::string& fileName,
                   const std::filesystem::path& attic);

}  // namespace tamboro
