#pragma once
// The program's five windows, created in their order: the main window, the intro, the log
// window, the settings dialog and the keys window. Only the main window is ever shown by the
// program itself; the others start hidden.

#include <memory>
#include <string>
#include <vector>

namespace tamboro {

class AudioDevice;
class Tdebugwin;
class Tintroform;
class Tkeyform;
class Tmainform;
class Tsettings;

struct Forms {
  Forms();
  Forms(Forms&&) noexcept;
  ~Forms();

  std::unique_ptr<Tmainform> mainform;
  std::unique_ptr<Tintroform> introform;
  std::unique_ptr<Tdebugwin> debugwin;
  std::unique_ptr<Tsettings> settings;
  std::unique_ptr<Tkeyform> keyform;
};

// `appDir` holds the sounds and the settings file (ending in '/'); `parameters` are the
// command line's after the program itself.
Forms CreateForms(std::unique_ptr<AudioDevice> device, const std::string& appDir,
                  std::vector<std::string> parameters);

}  // namespace tamboro
