#pragma once
// What the engine may ask of whoever shows it: the main window implements this, the
// command-line tool and the tests implement it without a display. Called with the engine lock
// held. The rendering path (the engine thread) calls only SetLampVisible and IsLampVisible,
// which must not allocate or touch a window; the rest is called by GUI handlers.

#include <string>

namespace tamboro {

enum class BeatLamp { blue, green, yellow };

class EngineHost {
 public:
  virtual ~EngineHost() = default;

  // Shows or hides one of the three beat lamps.
  virtual void SetLampVisible(BeatLamp lamp, bool visible) = 0;
  virtual bool IsLampVisible(BeatLamp lamp) const = 0;

  // Makes the loop labels, quantize display and switches (labels) and the pad pictures
  // (pads) match the engine state.
  virtual void RefreshDisplay(bool labels, bool pads) = 0;

  // Appends one line to the log window.
  virtual void LogLine(const std::string& line) = 0;

  // A modal warning box with one OK button (the CLI prints the text on stderr).
  virtual void ShowWarning(const std::string& text) = 0;

  // The simple message box: the text, an OK button, the application's title as caption.
  virtual void ShowMessage(const std::string& text) = 0;
};

// A host that shows nothing: remembers the lamps, drops everything else.
class SilentHost : public EngineHost {
 public:
  void SetLampVisible(BeatLamp lamp, bool visible) override {
    lamps_[static_cast<int>(lamp)] = visible;
  }
  bool IsLampVisible(BeatLamp lamp) const override { return lamps_[static_cast<int>(lamp)]; }
  void RefreshDisplay(bool, bool) override {}
  void LogLine(const std::string&) override {}
  void ShowWarning(const std::string&) override {}
  void ShowMessage(const std::string&) override {}

 private:
  bool lamps_[3] = {false, false, false};
};

}  // namespace tamboro
