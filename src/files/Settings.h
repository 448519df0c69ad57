#pragma once
// The two integer settings ("bufferSize", "keyboard") in settings.ini, INI format.

#include <cstdint>
#include <string>

namespace tamboro {

// The stored value of `name`, or `defaultValue` when nothing (or nothing readable) is stored.
int32_t ReadSetting(const std::string& settingsPath, const std::string& name,
                    int32_t defaultValue);

// Stores `value` under `name`; returns false when the file could not be written.
bool WriteSetting(const std::string& settingsPath, const std::string& name, int32_t value);

}  // namespace tamboro
