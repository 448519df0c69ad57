#pragma once
// The main window: the drum machine's panel, its keyboard playing and recording, its menu
// and when the sound is on. The engine (AudioEngine) is rendered by the audio device's own
// thread whenever the device asks; keys, clicks and menu commands run on the GUI thread and
// change the engine state only through Change, which the engine runs on the device's thread
// while the sound plays (the GUI thread waits for it, the device's thread for nobody). While
// the sound is stopped the device is closed and nothing renders. The device's thread never
// touches a widget: what a change shows is taken inside it and shown after it, and the lamps
// and the underrun count reach the window through atomics the GUI thread picks up. The window
// owns the engine and the device; the secondary windows are owned by whoever created them and
// attached after creation.

#include <QMainWindow>
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "commands/AudioEngine.h"
#include "commands/CommandHost.h"
#include "engine/EngineState.h"
#include "platform/AudioDevice.h"
#include "platform/KeyMapping.h"

class QAction;
class QKeyEvent;
class QMenu;
class QTimer;

namespace tamboro {

class AudioDevice;
class MidiInput;
class TLabel;
class TPicture;
class Tdebugwin;
class Tintroform;
class Tkeyform;
class Tsettings;

class Tmainform : public QMainWindow, public CommandHost {
 public:
  // `appDir` is the folder of the sounds and the settings file, ending in '/'; `parameters`
  // are the command line's after the program itself.
  Tmainform(std::unique_ptr<AudioDevice> device, std::string appDir,
            std::vector<std::string> parameters);
  ~Tmainform() override;

  void AttachWindows(Tintroform* introform, Tdebugwin* debugwin, Tsettings* settings,
                     Tkeyform* keyform);

  EngineState& state() { return engine_->state(); }
  AudioEngine& engine() { return *engine_; }
  AudioDevice& device() { return *device_; }

  // Life cycle and the sound on and off (MainformLifeCycle.cpp), on the GUI thread.
  void FormShow();
  void RewindPlayback() override;
  void RestartPlayback() override;
  void StopSound() override;
  void Quit1Click();

  // Keyboard playing and recording (MainformKeys.cpp).
  void FormKeyDown(uint16_t& Key, TShiftState Shift);
  void FormKeyUp(uint16_t& Key, TShiftState Shift);
  void vbtnMouseDown(TPicture* Sender, TShiftState Shift);
  void vbtnMouseUp(TPicture* Sender, TShiftState Shift);
  void gridDown(TPicture* Sender);
  void gridUp(TPicture* Sender);
  int heldKeyCount() const { return heldKeyCount_; }
  bool bossMode() const { return bossMode_; }

  // MIDI pads (MainformMidi.cpp). The window plays with no MIDI input until one is attached,
  // before it is first shown.
  void AttachMidiInput(std::unique_ptr<MidiInput> input);
  void MIDIinput1Popup();
  void MidiPortClick(const std::string& port);
  // The millisecond timer of the tap tempo; tests put their own clock here.
  void SetTimeSource(std::function<uint32_t()> timeSource) { timeSource_ = std::move(timeSource); }

  // Display and controls (MainformDisplay.cpp). Inside a Change, RefreshDisplay only notes
  // what to show once the change is done.
  void RefreshDisplay(bool labels, bool pads) override;
  void tempolabelClick();
  void barlabelClick();
  void groovelabelClick();
  void kitlabelClick();
  void quantClick();
  void buttonDown(QWidget* Sender);
  void buttonUp(QWidget* Sender);
  void excelClick();

  // Menu handlers (MainformMenu.cpp).
  void Newbeat1Click();
  void Loadbeat1Click();
  void Savebeat1Click();
  void Savebeatas1Click();
  void ExportWAV1Click();
  void ExportMID1Click();
  void ImportMID1Click();
  void ExportWAVstems1Click();
  void ImportKit1Click();  // MainformKitImport.cpp
  void Undo1Click();
  void Redo1Click();
  void Settings1Click();
  void Record1Click();
  void ShowKeys1Click();
  void About1Click();

  // EngineHost.
  void LogLine(const std::string& line) override;
  void ShowWarning(const std::string& text) override;
  void ShowMessage(const std::string& text) override;

  // CommandHost.
  std::optional<std::string> AskOpenFileName(const FileDialogRequest& request) override;
  std::optional<std::string> AskSaveFileName(const FileDialogRequest& request) override;
  std::optional<std::string> AskFolderName(const std::string& title) override;
  bool AskYesNo(const std::string& question) override;
  void SetBusyCursor(bool busy) override;
  std::vector<std::string> CommandLineParameters() override;
  void RunChange(const std::function<void()>& change) override;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void CreateComponents();
  void CreateMenu();
  void TranslateKey(QKeyEvent* event);
  void DeliverKeyUp(uint16_t code, TShiftState shift);
  void LetHeldReleaseGo();
  void PlayPad(int pad, uint16_t& Key, TShiftState Shift);
  void LetHeldKeysGo();
  void ArmReverseWithNewBuffers();
  void CreateMidiMenu(QMenu* options);
  void ConnectStoredMidiPort();
  void SwitchEffectOn(uint16_t Key);
  // The effect buttons V, B, N, in the order of HeldEffect; the key of one of them.
  std::array<TPicture*, 3> EffectButtons() const;
  uint16_t KeyOfEffectButton(const TPicture* button) const;
  void StepHistory(bool redo);  // Backspace, Edit -> Undo, Redo
  void RegisterHeldKey(uint16_t Key);
  void ShowLamps();
  void ShowPadLights();
  void ShowUnderruns();
  void StartSound(bool rewind);
  // Closes the device; afterwards nothing renders and changes run at once.
  void CloseSound();
  // Once a second: a device whose server went away is closed, and one that is not open while
  // the sound should play is opened again (MainformLifeCycle.cpp).
  void WatchSound();
  void ShowSoundAway(const std::string& line);
  void ShowSoundBack();
  void ShowStateInTitle();
  void EnterBossMode();
  void ToggleSwitch(bool& variable, TPicture* on, TPicture* off);

  void ShowDisplayed(const EngineSnapshot& shown, bool labels, bool pads);
  // Shows what the changes published since asked to show.
  void ShowWantedDisplay();

  // Runs `change` through the engine (on the device's thread while the sound plays) and
  // returns its result; what it asked RefreshDisplay to show is published at its end and
  // shown on the GUI thread after it.
  template <typename ChangeOfState>
  decltype(auto) Change(ChangeOfState&& change) {
    struct ShowAfterwards {
      Tmainform& window;
      ~ShowAfterwards() { window.ShowWantedDisplay(); }
    } showAfterwards{*this};
    return engine_->Change([&]() -> decltype(auto) {
      struct LeaveAtTheEnd {
        Tmainform& window;
        ~LeaveAtTheEnd() { window.inChange_ = false; }
      } leaveAtTheEnd{*this};
      inChange_ = true;
      return change();
    });
  }
  // Posts `change` (a lambda of copied values) to the sound without waiting for it; what it
  // asks to show is shown by the lamp timer, or at once where it ran at once.
  template <typename ChangeOfState>
  void PostChange(const ChangeOfState& change) {
    engine_->Post(change);
    ShowWantedDisplay();
  }
  // The device's thread took no change for a while: the sound is closed, and WatchSound
  // opens it again.
  void SoundStalled();

  // A change that runs at once on the GUI thread is inside (the others on the sound's path).
  bool inChange_ = false;

  std::unique_ptr<AudioEngine> engine_;
  std::unique_ptr<AudioDevice> device_;
  bool bossMode_ = false;  // the spreadsheet covers the window; the sound stays off
  int reverseBuffersWanted_ = 0;  // frames of the bars a reverse waits for buffers of
  bool quitting_ = false;  // a quit was asked for: no dialog's handler brings anything back
  uint64_t underrunsShown_ = 0;
  bool soundWanted_ = false;  // StartSound was asked for, StopSound not since
  bool soundAway_ = false;    // the device did not open or lost its server: the log said so
  bool recording_ = true;     // Options -> Record, as the engine state has it
  std::string appDir_;
  std::vector<std::string> parameters_;
  bool firstShow_ = false;
  std::array<int32_t, 16> heldKeys_{};
  int32_t heldKeyCount_ = 0;
  KeyTranslator keyTranslator_;
  QTimer* keyReleaseTimer_ = nullptr;
  TShiftState releaseShift_ = 0;
  std::function<uint32_t()> timeSource_;
  std::unique_ptr<MidiInput> midiInput_;
  QMenu* midiMenu_ = nullptr;

  Tintroform* introform_ = nullptr;
  Tdebugwin* debugwin_ = nullptr;
  Tsettings* settings_ = nullptr;
  Tkeyform* keyform_ = nullptr;

  // Components, in painting order.
  TPicture* excel_ = nullptr;
  TLabel* tempolabel_ = nullptr;
  TLabel* barlabel_ = nullptr;
  TLabel* groovelabel_ = nullptr;
  TLabel* kitlabel_ = nullptr;
  std::array<TPicture*, 3> lampPictures_{};   // blue, green, yellow
  std::array<TPicture*, 4> quantPictures_{};  // quant0, quant4, quant8, quant16
  TPicture* clearbutton_ = nullptr;
  TPicture* bossbutton_ = nullptr;
  TPicture* syncbutton_ = nullptr;
  TPicture* metro_off_ = nullptr;
  TPicture* metro_on_ = nullptr;
  TPicture* delay_off_ = nullptr;
  TPicture* overdrive_off_ = nullptr;
  TPicture* delay_on_ = nullptr;
  TPicture* overdrive_on_ = nullptr;
  std::array<TPicture*, kPadCount> padOff_{};
  std::array<TPicture*, kPadCount> padOn_{};
  std::array<QWidget*, kPadCount> padLights_{};  // over the pads: lit while they sound
  std::array<std::chrono::steady_clock::time_point, kPadCount> padLitUntil_{};
  TPicture* vbtn_ = nullptr;
  TPicture* bbtn_ = nullptr;
  TPicture* nbtn_ = nullptr;
  TPicture* delay_label_ = nullptr;
  TPicture* metro_label_ = nullptr;
  TPicture* overdrive_label_ = nullptr;
};

}  // namespace tamboro
