// The main window's life: creation, the one-time start-up on the first showing, the audio
// cycle that keeps three blocks on the device, rewinding and restarting the output, and the
// shutdown. Every use of the wave output runs on the engine thread (EngineThread::Run).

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
#include "commands/MidiPlaying.h"
#include "commands/Startup.h"
#include "engine/AudioCycle.h"
#include "engine/Clock.h"
#include "engine/EngineLock.h"
#include "platform/AudioDevice.h"
#include "platform/Clock.h"
#include "platform/NoMidiInput.h"

namespace tamboro {

Tmainform::Tmainform(std::unique_ptr<AudioDevice> device, std::string appDir,
                     std::vector<std::string> parameters)
    : QMainWindow(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                               Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                               Qt::WindowCloseButtonHint),
      state_(std::make_unique<EngineState>()),
      engine_(std::make_unique<EngineThread>()),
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
  // Made on the engine thread, the wave output delivers its done events there.
  engine_->Run([this, &device] {
    waveOut_ = std::make_unique<TEnhWaveOut>(std::move(device));
    waveOut_->setChannels(2);
    waveOut_->setSamples(44100);
    waveOut_->setSampleBits(16);
    waveOut_->OnDone = [this](TEnhWaveOut&) { WaveOutDone(); };
  });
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
          [this] { Guarded(this, [this] { Change([this] { LetHeldReleaseGo(); }); }); });
  // The lamps follow the sound within a frame of the display.
  auto* lampTimer = new QTimer(this);
  lampTimer->setObjectName("lampTimer");
  lampTimer->setInterval(15);
  connect(lampTimer, &QTimer::timeout, this, [this] { ShowLamps(); });
  lampTimer->start();
  auto* underrunTimer = new QTimer(this);
  underrunTimer->setInterval(1000);
  connect(underrunTimer, &QTimer::timeout, this, [this] { ShowUnderruns(); });
  underrunTimer->start();
  // Key preview: every key of this window and of the keys window comes here first.
  qApp->installEventFilter(this);
  CheckNoEventLoopUnderEngineLock();
  firstShow_ = true;
}

Tmainform::~Tmainform() {
  qApp->removeEventFilter(this);
  uint64_t underruns = 0;
  engine_->Run([this, &underruns] {
    waveOut_->Close();
    underruns = waveOut_->audioDevice().Gaps();
    waveOut_.reset();
  });
  if (underruns > 0) {
    std::fprintf(stderr,
                 "tamboro: %llu underruns: the sound card ran out of blocks to play "
                 "(a larger buffer size in the settings avoids them)\n",
                 static_cast<unsigned long long>(underruns));
  }
  if (std::getenv("TAMBORO_LOCK_REPORT") != nullptr) {
    std::fprintf(stderr, "tamboro: longest hold of the engine lock by a change: %lld us\n",
                 static_cast<long long>(LongestChangeHold().count()));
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
  // Everything loads before the output opens, so the engine thread starts on a whole state and
  // nothing races with the loading.
  StartUpEngine(*state_, *this, appDir_);
  // An installed program's launcher and MIME package are the system's; registering this run
  // too would list Tamboro twice under "Open with".
  if (!state_->installed) {
    RegisterFileType(".tambo", "tambo_beat_file", "Tamboro Beat", 1, true,
                     QCoreApplication::applicationFilePath().toStdString());
  }
  ConnectStoredMidiPort();
  LetHeldKeysGo();
  RefreshDisplay(true, true);
  // A message box of the loading may have seen a quit.
  if (quitting_) return;
  engine_->Run([this] {
    waveOut_->setSamples(state_->sampleRate);
    if (!waveOut_->IsOpen()) OpenOutput();
    PrimeOutput();
  });
}

// Engine thread, while no block is answered: opens the output with the device's buffering
// fitted to the block, and with the copies of every block it will keep in flight made now.
void Tmainform::OpenOutput() {
  const int blockFrames = BlockFrames(*state_);
  waveOut_->audioDevice().SetBlockFrames(static_cast<uint32_t>(blockFrames));
  waveOut_->Open();
  waveOut_->Reserve(2 * kBlocksInFlight, static_cast<uint32_t>(blockFrames) * 4);
}

// Engine thread, while no block is answered. Notes played while the sound was off are dropped.
void Tmainform::PrimeOutput() {
  DropMidiNotes(*midiInput_);
  lampMailbox_.Restarted();
  for (uint32_t i = 0; i < kBlocksInFlight; ++i) {
    waveOut_->Write(state_->silenceBuffer.data(), kPrimingBlockBytes);
    lampMailbox_.Written(LampBits(*this));
  }
}

void Tmainform::WaveOutDone() {
  // A block of a closed stream, or a late one of a stream replaced by a restart, is not
  // answered: the stream playing keeps exactly kBlocksInFlight, and the state is left alone
  // while the sound is off.
  if (!waveOut_->IsOpen() || waveOut_->BlocksPlaying() >= kBlocksInFlight) return;
  AnswerFinishedBlock(
      *state_, *this, lampMailbox_, [this] { TakeMidiNotes(); },
      [this] { waveOut_->Write(state_->mixBuffer.data(), BlockFrames(*state_) * 4); });
}

void Tmainform::RewindPlayback() {
  engine_->Run([this] {
    waveOut_->Reset();
    // The blocks handed back are never heard, nor are their lamps.
    lampMailbox_.Restarted();
    EngineLock lock(EngineLock::Holder::renderer);
    ResetTransport(*state_, *this);
  });
}

void Tmainform::RestartPlayback() {
  if (bossMode_ || quitting_) return;
  engine_->Run([this] {
    OpenOutput();
    ResetTransport(*state_, *this);
    PrimeOutput();
  });
}

void Tmainform::StopSound() {
  engine_->Run([this] {
    waveOut_->Reset();
    waveOut_->Close();
    DropMidiNotes(*midiInput_);
  });
  // The blocks handed back are answered now (by nothing: the output is closed), before the
  // caller goes on with the state.
  engine_->Drain();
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
