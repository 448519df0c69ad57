// The main window's life: creation, the one-time start-up on the first showing, the audio
// cycle that keeps three blocks on the device, rewinding and restarting the output, and the
// shutdown.

#include <QApplication>
#include <QCloseEvent>
#include <QLayout>
#include <QScreen>
#include <QTimer>

#include "app/HandlerGuard.h"
#include "app/TPicture.h"
#include "app/Tintroform.h"
#include "app/Tmainform.h"
#include "engine/Clock.h"
#include "engine/Grooves.h"
#include "engine/Startup.h"
#include "files/BeatCommands.h"
#include "files/FileAssociation.h"
#include "platform/AudioDevice.h"
#include "platform/Clock.h"

namespace tamboro {

Tmainform::Tmainform(std::unique_ptr<AudioDevice> device, std::string appDir,
                     std::vector<std::string> parameters)
    : QMainWindow(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                               Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                               Qt::WindowCloseButtonHint),
      state_(std::make_unique<EngineState>()),
      waveOut_(std::make_unique<TEnhWaveOut>(std::move(device))),
      appDir_(std::move(appDir)),
      parameters_(std::move(parameters)),
      timeSource_(timeGetTime) {
  setObjectName("mainform");
  setWindowTitle("Tamboro 1.0.1  -  Quorvane");
  QFont font("Liberation Sans");
  font.setPixelSize(15);
  font.setBold(true);
  setFont(font);
  waveOut_->setChannels(2);
  waveOut_->setSamples(44100);
  waveOut_->setSampleBits(16);
  waveOut_->OnDone = [this](TEnhWaveOut&) { Guarded(this, [this] { WaveOutDone(); }); };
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
  // Key preview: every key of this window and of the keys window comes here first.
  qApp->installEventFilter(this);
  firstShow_ = true;
}

Tmainform::~Tmainform() { qApp->removeEventFilter(this); }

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
  if (introform_) introform_->exec();
  // Qt paints every widget through the window's backing store: no flicker to switch off.
  PrepareEngine(*state_, appDir_);
  // An installed program's launcher and MIME package are the system's; registering this run
  // too would list Tamboro twice under "Open with".
  if (!state_->installed) {
    RegisterFileType(".tambo", "tambo_beat_file", "Tamboro Beat", 1, true,
                     QCoreApplication::applicationFilePath().toStdString());
  }
  waveOut_->setSamples(state_->sampleRate);
  if (!waveOut_->IsOpen()) waveOut_->Open();
  PrimeOutput();
  heldKeyCount_ = 0;
  heldKeys_.fill(-1);
  firstShow_ = false;
  LoadSounds(*state_, *this);
  OpenCommandLineBeat(*state_, *this);
  SelectGroove(*state_, *this, state_->grooveIndex);
  state_->barIndex = 0;
  state_->tickIndex = 0;
  StepTick(*state_, *this);
  ShowLamps();
  RefreshDisplay(true, true);
}

void Tmainform::PrimeOutput() {
  for (int i = 0; i < 3; ++i) waveOut_->Write(state_->silenceBuffer.data(), kPrimingBlockBytes);
}

void Tmainform::WaveOutDone() {
  waveOut_->Write(state_->mixBuffer.data(), BlockFrames(*state_) * 4);
  RenderBlock(*state_, *this);
  ShowLamps();
}

void Tmainform::RewindPlayback() {
  waveOut_->Reset();
  ResetTransport(*state_, *this);
  ShowLamps();
}

void Tmainform::RestartPlayback() {
  waveOut_->Open();
  ResetTransport(*state_, *this);
  PrimeOutput();
  ShowLamps();
}

void Tmainform::StopSound() {
  waveOut_->Reset();
  waveOut_->Close();
}

void Tmainform::closeEvent(QCloseEvent* event) {
  if (waveOut_->IsOpen()) StopSound();
  event->accept();
  // Closing the main window ends the program, also while the keys window is open.
  QCoreApplication::quit();
}

void Tmainform::Quit1Click() { QCoreApplication::quit(); }

}  // namespace tamboro
