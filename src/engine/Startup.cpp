#include "engine/Startup.h"

#include <algorithm>

#include "engine/Grooves.h"
#include "engine/Kits.h"
#include "engine/VoiceLoops.h"
#include "files/Settings.h"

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
  ApplyStartValues(s);
  BuildGrooveTable(s);
  s.padEnabled.fill(true);
  s.appDir = appDir;
  s.settingsPath = appDir + "settings.ini";
  // A block longer than the mix buffers must never reach the renderer.
  s.bufferSize = std::clamp(ReadSetting(s.settingsPath, "bufferSize", s.bufferSize),
                            kMinBufferSize, kMaxBufferSize);
  s.keyboardMode = ReadSetting(s.settingsPath, "keyboard", s.keyboardMode);
  if (s.keyboardMode < 0 || s.keyboardMode > 2) s.keyboardMode = 0;
  s.keyMap = KeyMapOfLayout(s.keyboardMode);
  s.mixBuffer.fill(0);
  s.silenceBuffer.fill(0);
  // The mixer's loops are chosen here, before any block is rendered on the engine's thread.
  ActiveVoiceLoops();
}

void LoadSounds(EngineState& s, EngineHost& host) {
  s.delayLeft.Create();
  s.delayRight.Create();
  s.flangerLeft.Create();
  s.flangerRight.Create();
  ClearVoices(s);
  ClearGrid(s);
  LoadSample(s, host, s.appDir + "sounds/metro.nome", kMetronomeSample);
  LoadKits(s, host);
}

}  // namespace tamboro
