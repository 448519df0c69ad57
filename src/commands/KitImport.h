#pragma once
// Turns a Hydrogen drumkit (its folder, its drumkit.xml, or a .h2drumkit archive) into a
// Tamboro kit: a .kit file and a folder with the nine pads' samples. Everything is written into
// a temporary folder beside the target and renamed into place at the end, so a refused or
// failed import leaves nothing behind.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "commands/KitMapping.h"

namespace tamboro {

struct KitImportRequest {
  std::string source;
  std::string targetFolder;  // created when missing
  std::string name;          // empty: the drumkit's own
  // Pads (0..8) given by hand: an instrument's name, or its place in the list (1, 2, ...);
  // an empty text leaves the pad empty.
  std::array<std::optional<std::string>, kKitPads> overrides;
  bool force = false;  // replaces a kit of the same name
};

struct KitImportResult {
  std::string kitFile;  // the written .kit file
  std::string kitName;
  std::vector<std::string> mapping;  // one line per pad: "pad 1 closed hi-hat: Closed HH"
  std::vector<int> emptyPads;        // 1-based
  std::string logLine;               // the kit's name, author and licence
};

// A TamboroError naming the problem when the drumkit or the target refuses.
KitImportResult ImportKit(const KitImportRequest& request);

// `text` with every character that is unsafe in a file name replaced by '_'.
std::string SafeFileName(const std::string& text);

}  // namespace tamboro
