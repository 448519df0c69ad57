// Keyboard drumming and recording: the key-down and key-up handlers with the held-key table,
// the effect buttons and the pad pictures' mouse handling. The handlers run on the GUI thread;
// each touch of the engine is one change, and a pad's hit is posted to the sound without a
// wait, so drumming never waits for a period.

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "app/HandlerGuard.h"
#include "app/TPicture.h"
#include "app/Tkeyform.h"
#include "app/Tmainform.h"
#include "effects/Reverse.h"
#include "engine/EffectKeys.h"
#include "engine/Grooves.h"
#include "engine/Recording.h"

namespace tamboro {
namespace {

// The held effects' keys, in the order of HeldEffect; their buttons are in that order too
// (EffectButtons).
constexpr std::array<uint16_t, 3> kEffectKeys = {'V', 'B', 'N'};
static_assert(static_cast<size_t>(HeldEffect::kFlanger) == kEffectKeys.size() - 1);
constexpr int kHeldKeySlots = 16;
// A live hit from a key sounds at half the full level, as a MIDI note of velocity 64 does.
constexpr double kKeyVelocity = 0.5;

std::optional<HeldEffect> HeldEffectOfKey(uint16_t key) {
  const auto found = std::find(kEffectKeys.begin(), kEffectKeys.end(), key);
  if (found == kEffectKeys.end()) return std::nullopt;
  return static_cast<HeldEffect>(found - kEffectKeys.begin());
}

}  // namespace

std::array<TPicture*, 3> Tmainform::EffectButtons() const { return {vbtn_, bbtn_, nbtn_}; }

uint16_t Tmainform::KeyOfEffectButton(const TPicture* button) const {
  const std::array<TPicture*, 3> buttons = EffectButtons();
  return kEffectKeys[std::find(buttons.begin(), buttons.end(), button) - buttons.begin()];
}

bool Tmainform::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  // A key held while another program's or a dialog's window takes the keyboard is let go
  // there: its release never comes here.
  if (type == QEvent::WindowDeactivate && watched == this) LetHeldKeysGo();
  if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
    return QMainWindow::eventFilter(watched, event);
  auto* widget = qobject_cast<QWidget*>(watched);
  if (!widget) return false;
  QWidget* window = widget->window();
  if (window != this && (keyform_ == nullptr || window != static_cast<QWidget*>(keyform_)))
    return false;
  // Every key belongs to the drums: taking the shortcut check keeps Alt and F10 away from the
  // menu bar, and no key reaches a button.
  if (type == QEvent::ShortcutOverride) {
    event->accept();
    return true;
  }
  // Behind the spreadsheet the keys are typing into it: they play, record and change nothing.
  if (bossMode_) return true;
  Guarded(this, [this, event] {
    TranslateKey(static_cast<QKeyEvent*>(event));
    ArmReverseWithNewBuffers();
  });
  return true;
}

// The first reverse, or one of longer bars than before, needs larger buffers: they are made
// here, off the sound's path, and swapped in with one short change; the old ones are freed
// after it.
void Tmainform::ArmReverseWithNewBuffers() {
  const int frames = std::exchange(reverseBuffersWanted_, 0);
  if (frames == 0) return;
  ReverseBuffers buffers = MakeReverseBuffers(frames);
  Change([&] {
    SwapReverseBuffers(state(), buffers);
    EffectDown(state(), HeldEffect::kReverse);
  });
}

// Each held key is let go as its key-up would: a held effect stops and its button goes dark.
void Tmainform::LetHeldKeysGo() {
  keyTranslator_ = KeyTranslator();
  keyReleaseTimer_->stop();
  const std::array<int32_t, kHeldKeySlots> held = heldKeys_;
  for (const int32_t code : held) {
    uint16_t key = static_cast<uint16_t>(code);
    if (code >= 0) FormKeyUp(key, 0);
  }
  heldKeys_.fill(-1);
  heldKeyCount_ = 0;
}

void Tmainform::TranslateKey(QKeyEvent* event) {
  const TShiftState shift = ShiftStateOf(event->modifiers(), QGuiApplication::mouseButtons());
  const uint32_t scanCode = event->nativeScanCode();
  if (event->type() == QEvent::KeyPress) {
    const auto press = keyTranslator_.Press(event->key(), scanCode, event->timestamp());
    if (press.releaseFirst) DeliverKeyUp(*press.releaseFirst, releaseShift_);
    uint16_t key = press.code;
    if (key != 0) FormKeyDown(key, shift);
    return;
  }
  if (auto due =
          keyTranslator_.Release(event->key(), scanCode, event->isAutoRepeat(), event->timestamp()))
    DeliverKeyUp(*due, releaseShift_);
  releaseShift_ = shift;
  // An auto-repeat's press follows its release at once; a real release is let go after this.
  if (keyTranslator_.HasHeldRelease()) keyReleaseTimer_->start();
}

void Tmainform::DeliverKeyUp(uint16_t code, TShiftState shift) {
  uint16_t key = code;
  if (key != 0) FormKeyUp(key, shift);
}

void Tmainform::LetHeldReleaseGo() {
  if (auto due = keyTranslator_.TakeHeldRelease()) DeliverKeyUp(*due, releaseShift_);
}

void Tmainform::FormKeyDown(uint16_t& Key, TShiftState Shift) {
  // The key map is written only while the sound is off (the settings): read as it stands.
  const std::string& keyMap = state().keyMap;
  if (heldKeyCount_ == kHeldKeySlots) return;

  int padCandidate = 0;
  bool effectCandidate = false;
  bool padKey = false;
  const int mappedPads = static_cast<int>(std::min<size_t>(keyMap.size(), kPadCount));
  for (int p = 1; p <= mappedPads; ++p) {
    if (Key != static_cast<uint8_t>(keyMap[p - 1])) continue;
    padKey = true;
    if (Shift == ssShift) {
      PostChange([this, p] {
        TogglePad(state(), p);
        RefreshDisplay(false, true);
      });
    } else {
      padCandidate = p;
    }
    break;
  }

  if (!padKey) {
    if (HeldEffectOfKey(Key)) {
      effectCandidate = true;
    } else if (Key >= '0' && Key <= '9') {
      PostChange([this, digit = Key - '0'] {
        SelectKitOfDigit(state(), digit);
        RefreshDisplay(true, false);
      });
    } else if (Key == vk::kCapital) {
      PostChange(
          [this, now = static_cast<int32_t>(timeSource_())] { TapTempo(state(), *this, now); });
    } else if (Key == vk::kEscape) {
      PostChange([this] {
        state().song.quantize = NextQuantize(state().song.quantize);
        RefreshDisplay(true, false);
      });
      Key = 0;
    } else if (Key >= vk::kF1 && Key <= vk::kF10) {
      PostChange([this, groove = Key - vk::kF1] { SelectGroove(state(), *this, groove); });
      if (Key == vk::kF10) Key = 0;
    } else if (Key == vk::kOemComma || Key == vk::kOemPeriod) {
      PostChange([this, step = Key == vk::kOemComma ? -1 : 1] {
        StepTempo(state(), *this, step);
        RefreshDisplay(true, false);
      });
    } else if (Key == vk::kOem4) {
      PostChange([this] {
        RemoveBar(state());
        RefreshDisplay(true, false);
      });
    } else if (Key == vk::kOem6) {
      PostChange([this] {
        AddBar(state());
        RefreshDisplay(true, false);
      });
    } else if (Key == vk::kBack) {
      PostChange([this, redo = (Shift & ssShift) != 0] { StepHistory(redo); });
    }
  }

  // A key already held is an auto-repeat: it neither plays nor restarts its effect.
  for (int slot = 0; slot < kHeldKeySlots - 1; ++slot) {
    if (heldKeys_[slot] == Key) {
      padCandidate = 0;
      effectCandidate = false;
    }
  }
  if (padCandidate != 0) PlayPad(padCandidate, Key, Shift);
  if (effectCandidate) SwitchEffectOn(Key);
}

void Tmainform::PlayPad(int pad, uint16_t& Key, TShiftState Shift) {
  const bool flam = Shift == ssCtrl;
  PostChange([this, pad, flam] {
    const Hit hit = HitPad(state(), pad, kKeyVelocity);
    if (hit.padSwitchedOn) RefreshDisplay(false, true);
    if (flam) Flam(state(), pad, hit.column);
  });
  RegisterHeldKey(Key);
  if (flam) Key = 0;
}

void Tmainform::SwitchEffectOn(uint16_t Key) {
  RegisterHeldKey(Key);
  const HeldEffect effect = *HeldEffectOfKey(Key);
  // Without buffers of the bar's length the reverse waits for them: they are made after the
  // change, off the sound's path.
  const int wanted =
      Change([&] { return EffectDown(state(), effect) ? 0 : state().render.barLength; });
  if (wanted > 0) reverseBuffersWanted_ = wanted;
  EffectButtons()[static_cast<size_t>(effect)]->hide();
}

void Tmainform::RegisterHeldKey(uint16_t Key) {
  int slot = 0;
  while (slot < kHeldKeySlots - 1 && heldKeys_[slot] >= 0) ++slot;
  heldKeys_[slot] = Key;
  ++heldKeyCount_;
}

void Tmainform::FormKeyUp(uint16_t& Key, TShiftState) {
  for (int32_t& slot : heldKeys_) {
    if (slot == Key) {
      slot = -1;
      --heldKeyCount_;
    }
  }
  if (const std::optional<HeldEffect> effect = HeldEffectOfKey(Key)) {
    PostChange([this, effect = *effect] { EffectUp(state(), effect); });
    EffectButtons()[static_cast<size_t>(*effect)]->show();
  }
}

void Tmainform::vbtnMouseDown(TPicture* Sender, TShiftState Shift) {
  Sender->hide();
  uint16_t key = KeyOfEffectButton(Sender);
  FormKeyDown(key, Shift);
  ArmReverseWithNewBuffers();
}

void Tmainform::vbtnMouseUp(TPicture* Sender, TShiftState Shift) {
  Sender->show();
  uint16_t key = KeyOfEffectButton(Sender);
  FormKeyUp(key, Shift);
}

void Tmainform::gridDown(TPicture* Sender) { Sender->hide(); }

void Tmainform::gridUp(TPicture* Sender) {
  for (int p = 0; p < kPadCount; ++p) {
    if (Sender == padOn_[p] || Sender == padOff_[p]) {
      Change([&] { TogglePad(state(), p + 1); });
      break;
    }
  }
  RefreshDisplay(false, true);
}

}  // namespace tamboro
