// The main window's life: creation, the one-time start-up on the first showing, the sound
// switched on and off, rewinding the loop, and the shutdown. The device is opened, started and
// closed on the GUI thread, never inside a change: closing waits for the device's thread, which
// runs the changes while it renders.

#include <QApplication>
#include <QCloseEvent>
#include <QLayout>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "app/HandlerGuard.h"
#include "app/TPicture.h"
#include "app/Tintroform.h"
#include "app/Tmainform.h"
#include "commands/FileAssociation.h"
#include "commands/Startup.h"
#include "engine/Clock.h"
#include "engine/SampleRate.h"
#include "engine/SoundPath.h"
#include "platform/AudioDevice.h"
#include "platform/Clock.h"
#include "platform/NoMidiInput.h"

namespace tamboro {
namespace {

constexpr char kServerGoneAway[] =
    "The sound server has gone away; Tamboro plays again when it is back.";

}  // namespace

Tmainform::Tmainform(std::unique_ptr<AudioDevice> device, std::string appDir,
                     std::vector<std::string> parameters)
    : QMainWindow(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                               Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                               Qt::WindowCloseButtonHint),
      engine_(std::make_unique<AudioEngine>(*this)),
      device_(std::move(device)),
      appDir_(std::move(appDir)),
      parameters_(std::move(parameters)),
      timeSource_(timeGetTime),
      midiInput_(std::make_unique<NoMidiInput>()) {
  setObjectName("mainform");
  setWindowTitle("Tamboro 1.0.1  -  Quorvane");
  QFont font("Liberation Sans");
  font.setPixelSize(15);
  font.setBold(true);
  setFont(font);
  engine_->AttachMidiInput(*midiInput_);
  CreateComponents();
  CreateMenu();
  // The window cannot be resized: it is exactly the menu bar over the 400 x 390 panel.
  layout()->setSizeConstraint(QLayout::SetFixedSize);
  adjustSize();
  heldKeys_.fill(-1);
  keyReleaseTimer_ = new QTimer(this);
  keyReleaseTimer_->setObjectName("keyReleaseTimer");
  keyReleaseTimer_->setSingleShot(true);
  // Long enough for the press of an auto-repeat pair to arrive under load, short enough
  // that letting go of an effect key feels immediate.
  keyReleaseTimer_->setInterval(30);
  connect(keyReleaseTimer_, &QTimer::timeout, this,
          [this] { Guarded(this, [this] { LetHeldReleaseGo(); }); });
  // The lamps follow the sound within a frame of the display.
  auto* lampTimer = new QTimer(this);
  lampTimer->setObjectName("lampTimer");
  lampTimer->setInterval(15);
  connect(lampTimer, &QTimer::timeout, this, [this] { ShowLamps(); });
  lampTimer->start();
  auto* underrunTimer = new QTimer(this);
  underrunTimer->setInterval(1000);
  connect(underrunTimer, &QTimer::timeout, this, [this] {
    ShowUnderruns();
    WatchSound();
  });
  underrunTimer->start();
  // Key preview: every key of this window and of the keys window comes here first.
  qApp->installEventFilter(this);
  CheckNoEventLoopOnTheSoundPath();
  engine_->SetStallHandler([this] { SoundStalled(); });
  firstShow_ = true;
}

Tmainform::~Tmainform() {
  qApp->removeEventFilter(this);
  device_->Close();
  const uint64_t underruns = device_->Gaps();
  if (underruns > 0) {
    std::fprintf(stderr,
                 "tamboro: %llu underruns: the sound card found sound missing "
                 "(a larger buffer size in the settings avoids them)\n",
                 static_cast<unsigned long long>(underruns));
  }
}

void Tmainform::AttachWindows(Tintroform* introform, Tdebugwin* debugwin, Tsettings* settings,
                              Tkeyform* keyform) {
  introform_ = introform;
  debugwin_ = debugwin;
  settings_ = settings;
  keyform_ = keyform;
}

void Tmainform::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (firstShow_ && screen())
    move(screen()->availableGeometry().center() - QPoint(width() / 2, height() / 2));
  Guarded(this, [this] { FormShow(); });
}

void Tmainform::FormShow() {
  if (!firstShow_) return;
  firstShow_ = false;
  if (introform_) introform_->exec();
  if (quitting_) return;
  // Qt paints every widget through the window's backing store: no flicker to switch off.
  // Everything loads before the output opens, so the device's thread starts on a whole state and
  // nothing races with the loading.
  StartUpEngine(state(), *this, appDir_);
  // An installed program's launcher and MIME package are the system's; registering this run
  // too would list Tamboro twice under "Open with".
  if (!state().installed) {
    RegisterFileType(".tambo", "tambo_beat_file", "Tamboro Beat", 1, true,
                     QCoreApplication::applicationFilePath().toStdString());
  }
  ConnectStoredMidiPort();
  LetHeldKeysGo();
  RefreshDisplay(true, true);
  // A message box of the loading may have seen a quit.
  if (quitting_) return;
  // The start-up has played the loop's first tick: the sound goes on from there.
  StartSound(false);
}

namespace {

// Closing a device waits for its thread, which runs the changes: a change that did so would
// wait for itself.
void RefuseOnTheSoundPath() {
  if (!OnSoundPath()) return;
  std::fprintf(stderr, "tamboro: sound path: the sound is switched on or off inside a change\n");
  std::abort();
}

}  // namespace

// Opens the device with the block of the settings and lets it render; notes played while the
// sound was off are dropped. When the device does not open, the window says so once and
// WatchSound tries again.
void Tmainform::StartSound(bool rewind) {
  CloseSound();
  soundWanted_ = true;
  std::string reason;
  if (!device_->Open(static_cast<uint32_t>(state().sampleRate),
                     static_cast<uint32_t>(BlockFrames(state())), reason)) {
    if (!soundAway_) {
      std::fprintf(stderr, "tamboro: cannot open the audio device %s: %s\n",
                   device_->Name().c_str(), reason.c_str());
    }
    ShowSoundAway("No sound: " + reason + ". Tamboro plays as soon as there is a sound server.");
    return;
  }
  // Live play runs at the device's rate (a JACK server's own); files stay at 44100.
  const auto rate = static_cast<int32_t>(device_->Rate());
  if (rate != state().sampleRate) {
    if (!SetSampleRate(state(), rate)) {
      device_->Close();
      std::fprintf(stderr, "tamboro: the audio device %s plays at %d Hz, which Tamboro cannot play\n",
                   device_->Name().c_str(), rate);
      return;
    }
    // The ticks are counted at the new rate from the loop's first one.
    rewind = true;
  }
  engine_->PrepareStart(rewind);
  engine_->SetRendering(device_->RendersOnItsOwnThread()
                            ? AudioEngine::Rendering::onDeviceThread
                            : AudioEngine::Rendering::onChangingThread);
  device_->Start(*engine_);
  ShowSoundBack();
}

// Keys and clicks go on changing the state meanwhile; nothing renders it until the sound is
// back. Never inside a change: closing waits for the device's thread.
void Tmainform::WatchSound() {
  if (!soundWanted_ || quitting_) return;
  if (device_->IsOpen() && !device_->ServerLost()) return;
  if (device_->IsOpen()) ShowSoundAway(kServerGoneAway);
  StartSound(false);
}

void Tmainform::ShowSoundAway(const std::string& line) {
  if (soundAway_) return;
  soundAway_ = true;
  LogLine(line);
  ShowStateInTitle();
}

void Tmainform::ShowSoundBack() {
  if (!soundAway_) return;
  soundAway_ = false;
  LogLine("The sound is back.");
  ShowStateInTitle();
}

// The title says so while there is no sound, and while keys and pads do not record (not behind
// the spreadsheet, whose title stays a spreadsheet's).
void Tmainform::ShowStateInTitle() {
  static const QString kNoSound = QStringLiteral("  (no sound)");
  static const QString kNotRecording = QStringLiteral("  (not recording)");
  if (bossMode_) return;
  QString title = windowTitle();
  for (const QString& said : {kNotRecording, kNoSound}) {
    if (title.endsWith(said)) title.chop(said.size());
  }
  if (soundAway_) title += kNoSound;
  if (!recording_) title += kNotRecording;
  setWindowTitle(title);
}

void Tmainform::RewindPlayback() {
  Change([this] { engine_->Rewind(); });
}

void Tmainform::RestartPlayback() {
  if (bossMode_ || quitting_) return;
  StartSound(true);
}

// When it returns nothing renders, and the state is the GUI thread's alone.
void Tmainform::StopSound() {
  soundWanted_ = false;
  CloseSound();
}

void Tmainform::CloseSound() {
  RefuseOnTheSoundPath();
  device_->Close();
  engine_->SetRendering(AudioEngine::Rendering::none);
}

// A change waited half a second for a device that asks for no period any more: its server is
// stuck or gone without a word. WatchSound opens it again while the sound is wanted.
void Tmainform::SoundStalled() {
  ShowSoundAway(device_->ServerLost()
                    ? kServerGoneAway
                    : "The sound stopped; Tamboro plays again when the sound server answers.");
  CloseSound();
}

void Tmainform::closeEvent(QCloseEvent* event) {
  quitting_ = true;
  StopSound();
  event->accept();
  // Closing the main window ends the program, also while the keys window is open.
  QCoreApplication::quit();
}

// The event loops end, a dialog's too; the handler that opened it finds quitting_ set and
// neither saves nor brings the sound back.
void Tmainform::Quit1Click() {
  quitting_ = true;
  QCoreApplication::quit();
}

}  // namespace tamboro
