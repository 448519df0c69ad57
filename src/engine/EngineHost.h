#pragma once
// What the engine may ask of whoever shows it: the main window implements this, the
// command-line tool and the tests implement it without a display. Called inside changes of the
// state. The rendering path calls only SetLampVisible and IsLampVisible, which keep the lamps
// here and touch no window; a change may call RefreshDisplay, which the window only notes;
// the rest is called by GUI handlers outside changes.

#include <cstdint>
#include <string>

namespace tamboro {

enum class BeatLamp { blue, green, yellow };

class EngineHost {
 public:
  virtual ~EngineHost() = default;

  // The three beat lamps as the rendering last set them; a window shows them from the
  // engine's snapshot.
  void SetLampVisible(BeatLamp lamp, bool visible) noexcept {
    const auto bit = static_cast<uint8_t>(1u << static_cast<int>(lamp));
    lamps_ = visible ? lamps_ | bit : lamps_ & ~bit;
  }
  bool IsLampVisible(BeatLamp lamp) const noexcept {
    return (lamps_ >> static_cast<int>(lamp) & 1u) != 0;
  }
  // One bit per lamp: bit n = BeatLamp n.
  uint8_t LampBits() const noexcept { return lamps_; }

  // Makes the loop labels, quantize display and switches (labels) and the pad pictures
  // (pads) match the engine state.
  virtual void RefreshDisplay(bool labels, bool pads) = 0;

  // Appends one line to the log window.
  virtual void LogLine(const std::string& line) = 0;

  // A modal warning box with one OK button (the CLI prints the text on stderr).
  virtual void ShowWarning(const std::string& text) = 0;

  // The simple message box: the text, an OK button, the application's title as caption.
  virtual void ShowMessage(const std::string& text) = 0;

 private:
  uint8_t lamps_ = 0;
};

// A host that shows nothing: remembers the lamps, drops everything else.
class SilentHost : public EngineHost {
 public:
  void RefreshDisplay(bool, bool) override {}
  void LogLine(const std::string&) override {}
  void ShowWarning(const std::string&) override {}
  void ShowMessage(const std::string&) override {}
};

}  // namespace tamboro
