#include "commands/Startup.h"

#include <algorithm>
#include <filesystem>

#include "commands/BeatCommands.h"
#include "commands/Kits.h"
#include "commands/Locations.h"
#include "commands/Settings.h"
#include "engine/Clock.h"
#include "engine/Grooves.h"
#include "engine/VoiceLoops.h"

namespace tamboro {

const char* KeyMapOfLayout(int keyboardMode) {
  switch (keyboardMode) {
    case 0: return "QWEASDZXC";
    case 1: return "AZEQSDWXC";
    case 2: return "QWEASDYXC";
    default: return "";
  }
}

void PrepareEngine(EngineState& s, const std::string& appDir) {
  ResetToStart(s);
  s.appDir = appDir;
  Locations locations = FindLocations(appDir);
  s.installed = locations.installed;
  s.settingsPath = std::move(locations.settingsPath);
  s.soundsFolders = std::move(locations.soundsFolders);
  // A block longer than the mix buffers must never reach the renderer.
  s.bufferSize = std::clamp(ReadSetting(s.settingsPath, "bufferSize", s.bufferSize),
                            kMinBufferSize, kMaxBufferSize);
  s.keyboardMode = ReadSetting(s.settingsPath, "keyboard", s.keyboardMode);
  if (s.keyboardMode < 0 || s.keyboardMode > 2) s.keyboardMode = 0;
  s.keyMap = KeyMapOfLayout(s.keyboardMode);
  s.render.mixBuffer.fill(0);
  // The mixer's loops are chosen here, before any block is rendered on the device's thread.
  ActiveVoiceLoops();
}

namespace {

// The first folder that has a metronome; without one the last folder, the program's own
// sounds, whose missing click is the one worth a warning. There is always a folder.
std::string MetronomePath(const std::vector<std::string>& folders) {
  std::error_code error;
  for (const std::string& folder : folders) {
    if (std::filesystem::exists(folder + "metro.nome", error)) return folder + "metro.nome";
  }
  return folders.back() + "metro.nome";
}

}  // namespace

void LoadSounds(EngineState& s, EngineHost& host) {
  // A portable copy reads only the folder beside it, which the kit lines name already.
  if (s.installed) {
    for (const std::string& folder : s.soundsFolders) host.LogLine("Sounds folder: " + folder);
  }
  LoadSample(s, host, MetronomePath(s.soundsFolders), kMetronomeSample);
  LoadKits(s, host);
}

void StartUpEngine(EngineState& s, CommandHost& host, const std::string& appDir) {
  PrepareEngine(s, appDir);
  LoadSounds(s, host);
  OpenCommandLineBeat(s, host);
  SelectGroove(s, host, s.song.grooveIndex);
  s.render.transport.bar = 0;
  s.render.transport.tick = 0;
  StepTick(s, host);
}

}  // namespace tamboro
