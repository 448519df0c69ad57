/*
 * Turns the sample name from a kit line into a path, trying the exact spelling first and listing
 * folders only when that fails. The walk then goes left to right, since each component is looked
 * up inside the path already resolved from those before it.
 */
#include "commands/KitPath.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace tamboro {

namespace {

namespace fs = std::filesystem;

bool SameIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// The name under which `component` exists in `folder`: itself, or the only entry that
// matches it without regard to case; empty when there is no such single entry.
std::string ExistingName(const fs::path& folder, const std::string& component) {
  std::error_code error;
  if (fs::exists(folder / component, error)) return component;
  std::string found;
  // A folder that cannot be listed sets `error`, which ends the loop without throwing.
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::string entry = it->path().filename().string();
    if (!SameIgnoringCase(entry, component)) continue;
    if (!found.empty()) return "";
    found = entry;
  }
  return found;
}

}  // namespace

std::string ResolveKitPath(const std::string& folder, const std::string& name) {
  std::string relative = name;
  std::replace(relative.begin(), relative.end(), '\\', '/');
  std::error_code error;
  // An empty name gives the folder itself.
  if (relative.empty() || fs::exists(folder + relative, error)) return folder + relative;
  std::string resolved = folder;
  for (std::size_t start = 0; start <= relative.size();) {
    // With no further '/', find gives npos, cut here to the size: "Drums/KICK.wav" yields ends 5
    // and 14, and start = 15 then ends the loop.
    const std::size_t end = std::min(relative.find('/', start), relative.size());
    const std::string component = relative.substr(start, end - start);
    start = end + 1;
    const bool last = end == relative.size();
    if (component.empty() || component == "." || component == "..") {
      resolved += component + (last ? "" : "/");
      continue;
    }
    const std::string existing = ExistingName(resolved, component);
    // One unmatched component also discards the spellings corrected before it.
    if (existing.empty()) return folder + relative;
    resolved += existing + (last ? "" : "/");
  }
  return resolved;
}

}  // namespace tamboro
