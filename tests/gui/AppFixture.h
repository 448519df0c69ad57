#pragma once
// The whole application for a GUI test: the five windows over a manual audio device, started
// from a temporary folder that holds its own small kits, with the intro dismissed. Tests
// drive real key events into the window, click the named components through the window and
// read the engine state, the sound and the pictures' visibility. The manual device has no
// thread: a test asks it for each period on the GUI thread (device().Pull()), as the sound
// card's callback would, and what it returns is what the card plays.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "app/Forms.h"
#include "app/Tintroform.h"
#include "app/Tmainform.h"
#include "platform/AudioDeviceFactory.h"
#include "platform/ManualDevice.h"
#include "support/WavBuilder.h"

namespace tamboro::testing {

// xkb key codes of the US positions used by the tests.
inline uint32_t ScanCodeOf(int qtKey) {
  switch (qtKey) {
    case Qt::Key_Q:
      return 24;
    case Qt::Key_W:
      return 25;
    case Qt::Key_E:
      return 26;
    case Qt::Key_A:
      return 38;
    case Qt::Key_S:
      return 39;
    case Qt::Key_D:
      return 40;
    case Qt::Key_Z:
      return 52;
    case Qt::Key_X:
      return 53;
    case Qt::Key_C:
      return 54;
    case Qt::Key_V:
      return 55;
    case Qt::Key_B:
      return 56;
    case Qt::Key_N:
      return 57;
    default:
      return 0;
  }
}

// Nothing but zeros: the card plays silence.
inline bool Silent(std::span<const int16_t> samples) {
  return std::all_of(samples.begin(), samples.end(), [](int16_t v) { return v == 0; });
}

// Writes a sounds folder: metro.nome and `kits` kit files of nine short mono samples each.
inline void WriteSounds(const std::filesystem::path& appDir, int kits) {
  const auto sounds = appDir / "sounds";
  std::filesystem::create_directories(sounds);
  auto sample = [](int16_t value) {
    Bytes data;
    for (int frame = 0; frame < 400; ++frame) Append16(data, static_cast<uint16_t>(value));
    return PcmWave(1, 44100, 16, data);
  };
  WriteBytes(sounds / "metro.nome", sample(3000));
  for (int k = 0; k < kits; ++k) {
    std::string kit = "Kit " + std::to_string(k + 1) + "\n";
    for (int pad = 1; pad <= 9; ++pad) {
      const std::string name = "k" + std::to_string(k) + "p" + std::to_string(pad) + ".wav";
      WriteBytes(sounds / name, sample(static_cast<int16_t>(1000 * pad)));
      kit += name + "\n";
    }
    WriteBytes(sounds / ("kit" + std::to_string(k) + ".kit"), Bytes(kit.begin(), kit.end()));
  }
}

// Runs `act` on the next modal window of type T once it is up (a dialog, a message box).
template <typename T = QWidget>
void WhenModal(std::function<void(QWidget*)> act) {
  QTimer::singleShot(10, [act = std::move(act)]() mutable {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && qobject_cast<T*>(modal) && modal->isVisible())
      act(modal);
    else
      WhenModal<T>(std::move(act));
  });
}

// Chooses the window's menu item of that name.
inline void Trigger(Tmainform& main, const char* item) {
  QAction* action = main.findChild<QAction*>(item);
  ASSERT_NE(action, nullptr) << item;
  action->trigger();
}

// Types `path` into the next file dialog named `name` and accepts it.
inline void AnswerFileDialog(const char* name, const std::string& path) {
  WhenModal<QFileDialog>([name, path](QWidget* dialog) {
    EXPECT_EQ(dialog->objectName(), name);
    auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(edit, nullptr);
    edit->setText(QString::fromStdString(path));
    QTest::keyClick(edit, Qt::Key_Return);
  });
}

class AppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString(dir_ / "xdg"));
    WriteSounds(dir_.path(), KitCount());
    forms_ = std::make_unique<Forms>(
        CreateForms(CreateAudioDevice(DeviceName()), dir_.path().string() + "/", {}));
    main().SetTimeSource([this] { return now_; });
    BeforeShow();
    // Any key closes the intro; it must not reach the drums.
    QTimer::singleShot(0, [this] { QTest::keyClick(forms_->introform.get(), Qt::Key_Q); });
    main().show();
  }

  void TearDown() override { forms_.reset(); }

  virtual int KitCount() const { return 2; }
  // The manual device, unless a test plays through a device with a thread of its own.
  virtual std::string DeviceName() const { return "manual"; }
  // Runs after the windows exist and before the main window is shown for the first time.
  virtual void BeforeShow() {}

  Tmainform& main() { return *forms_->mainform; }
  EngineState& s() { return main().state(); }
  ManualDevice& device() { return static_cast<ManualDevice&>(main().device()); }
  Forms& forms() { return *forms_; }
  const std::filesystem::path& appDir() const { return dir_.path(); }

  template <typename T = QWidget>
  T* Component(const char* name) {
    T* found = main().findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name;
    return found;
  }
  bool Visible(const char* name) { return Component(name)->isVisible(); }

  // A key event as X11 delivers it, through the whole event path of the window. Each event
  // gets a later timestamp unless one is given (an auto-repeat pair shares one).
  void SendKey(QWidget* target, QEvent::Type type, int qtKey, Qt::KeyboardModifiers modifiers,
               bool autoRepeat = false, std::optional<uint64_t> timestamp = std::nullopt) {
    QKeyEvent event(type, qtKey, modifiers, ScanCodeOf(qtKey), 0, 0, QString(), autoRepeat);
    event.setTimestamp(timestamp ? *timestamp : (keyTime_ += 10));
    QApplication::sendEvent(target, &event);
  }
  // The window lets a release go once no auto-repeat press has followed it.
  void LetReleaseGo() {
    auto* timer = main().findChild<QTimer*>("keyReleaseTimer");
    ASSERT_NE(timer, nullptr);
    if (!timer->isActive()) return;
    timer->stop();
    QMetaObject::invokeMethod(timer, "timeout", Qt::DirectConnection);
  }
  // Held down for a while: X11's auto-repeat pairs of release and press, one timestamp
  // each, flagged by Qt or not.
  void Repeat(QWidget* target, int qtKey, int pairs) {
    for (int i = 0; i < pairs; ++i) {
      const uint64_t time = keyTime_ += 40;
      const bool flagged = i % 3 == 1;
      SendKey(target, QEvent::KeyRelease, qtKey, Qt::NoModifier, flagged, time);
      SendKey(target, QEvent::KeyPress, qtKey, Qt::NoModifier, flagged, time);
    }
  }
  void Press(int qtKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    SendKey(main().centralWidget(), QEvent::KeyPress, qtKey, modifiers);
  }
  void Release(int qtKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    SendKey(main().centralWidget(), QEvent::KeyRelease, qtKey, modifiers);
    LetReleaseGo();
  }
  void Hit(int qtKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    Press(qtKey, modifiers);
    Release(qtKey, modifiers);
  }
  // The left button at the centre of the named component, through the main window as the
  // platform delivers a click: the press reaches whatever is drawn at that point and the
  // release whoever holds the mouse then.
  void PressOn(const char* name) {
    QTest::mousePress(main().windowHandle(), Qt::LeftButton, {}, CentreOf(name));
  }
  void ReleaseOn(const char* name) {
    QTest::mouseRelease(main().windowHandle(), Qt::LeftButton, {}, CentreOf(name));
  }
  void Click(const char* name) {
    PressOn(name);
    ReleaseOn(name);
  }
  QPoint CentreOf(const char* name) {
    QWidget* component = Component(name);
    return component->mapTo(&main(), component->rect().center());
  }

  // Plays `periods` periods of the open stream, as the card asks for them.
  void Play(int periods) {
    for (int i = 0; i < periods; ++i) ASSERT_FALSE(device().Pull().empty()) << "period " << i;
  }
  // The sound is on: the device is started, and a period it asks for now is rendered by the
  // window's engine, whole.
  bool PullsFromTheEngine() {
    const uint64_t before = main().engine().FramesRendered();
    const size_t samples = device().Pull().size();
    return device().IsStarted() && samples == size_t{device().LastBlockFrames()} * 2 &&
           main().engine().FramesRendered() == before + device().LastBlockFrames();
  }
  // Nothing sounds: the stream is closed, and the card gets nothing from the engine.
  bool SoundIsOff() { return !device().IsOpen() && device().Pull().empty(); }
  // What the lamp timer does when it fires: the window shows what the rendering published.
  void ShowLamps() {
    auto* timer = main().findChild<QTimer*>("lampTimer");
    ASSERT_NE(timer, nullptr);
    QMetaObject::invokeMethod(timer, "timeout", Qt::DirectConnection);
  }

  // Voices started on `entry` of the sample bank.
  int VoicesOn(int entry) {
    int count = 0;
    for (const TVoice& v : s().render.voices) count += v.active && v.sampleIndex == entry;
    return count;
  }
  // Columns of the pad's row that hold a hit.
  std::vector<int> Hits(int pad) {
    std::vector<int> columns;
    for (int c = 0; c < kGridColumns; ++c)
      if (s().song.beatGrid[pad - 1][c] != kEmptyCell) columns.push_back(c);
    return columns;
  }

  uint32_t now_ = 1'000'000;
  uint64_t keyTime_ = 5000;

 private:
  TempDir dir_;
  std::unique_ptr<Forms> forms_;
};

}  // namespace tamboro::testing
