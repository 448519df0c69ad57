#pragma once
// The two integer settings ("bufferSize", "keyboard") in section "Tamboro" of settings.ini,
// INI format, read and written one value at a time; no copy is kept.

#include <cstdint>
#include <string>

namespace tamboro {

// The stored value of `name`, or `defaultValue` when nothing (or nothing readable) is stored.
// Never creates the file or the key.
int32_t ReadSetting(const std::string& settingsPath, const std::string& name, int32_t defaultValue);

// Stores `value` under `name`, creating file, section and key as needed. Raises TamboroError
// "Unable to write to <path>" when the file cannot be written; the old file stays intact.
void WriteSetting(const std::string& settingsPath, const std::string& name, int32_t value);

}  // namespace tamboro
