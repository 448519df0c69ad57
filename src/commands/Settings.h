#pragma once
// The settings in section "Tamboro" of settings.ini: the two integers ("bufferSize",
// "keyboard") and the MIDI port's name ("midiInput"), INI format, read and written one value
// at a time; no copy is kept.

#include <cstdint>
#include <string>

namespace tamboro {

// The stored value of `name`, or `defaultValue` when nothing (or nothing readable) is stored.
// Never creates the file or the key.
int32_t ReadSetting(const std::string& settingsPath, const std::string& name, int32_t defaultValue);

// Stores `value` under `name`, creating file, section and key as needed. Raises TamboroError
// "Unable to write to <path>" when the file cannot be written; the old file stays intact.
void WriteSetting(const std::string& settingsPath, const std::string& name, int32_t value);

// The stored text of `name`; empty when nothing is stored. Never creates the file or the key.
std::string ReadTextSetting(const std::string& settingsPath, const std::string& name);

// Stores `value` under `name`, as WriteSetting does.
void WriteTextSetting(const std::string& settingsPath, const std::string& name,
                      const std::string& value);

}  // namespace tamboro
