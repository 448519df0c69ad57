// The main window's panel: its components with their places, the refresh that makes them
// match the engine state, the label, quantize, button and switch handlers, boss mode, and
// the beat lamps and message boxes the engine asks for.

#include <QCoreApplication>
#include <QMessageBox>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "app/HandlerGuard.h"
#include "app/TLabel.h"
#include "app/TPadLight.h"
#include "app/TPicture.h"
#include "app/Tdebugwin.h"
#include "app/Tkeyform.h"
#include "app/Tmainform.h"
#include "app/artwork/Artwork.h"
#include "app/artwork/Layout.h"
#include "engine/Grooves.h"
#include "engine/Recording.h"
#include "engine/SoundPath.h"

namespace tamboro {

using artwork::layout::PlaceOf;

// Builds the panel from the back to the front: Qt puts each new child above its earlier siblings,
// so the order of creation decides what covers what. The client widget is the parent of all the
// components and deletes them; the members only point at them.
void Tmainform::CreateComponents() {
  auto* client = new QWidget(this);
  client->setObjectName("client");
  client->setFixedSize(artwork::layout::kWindow.size());
  setCentralWidget(client);

  // Every handler runs guarded: no exception may cross the event loop.
  auto picture = [client](const QString& name, bool visible) {
    // The name also selects the place in the layout, so it has to be one that PlaceOf knows.
    return new TPicture(client, name, PlaceOf(name.toStdString()), visible);
  };
  // Gives a picture the shared press and release handlers, which tell the buttons apart by the
  // sender's pointer, and returns it so that the call can wrap the creation.
  auto buttonHandlers = [this](TPicture* p) {
    p->OnMouseDown = [this](TPicture* sender, Qt::MouseButton, TShiftState, int, int) {
      Guarded(this, [this, sender] { buttonDown(sender); });
    };
    p->OnMouseUp = [this](TPicture* sender, Qt::MouseButton, TShiftState, int, int) {
      Guarded(this, [this, sender] { buttonUp(sender); });
    };
    return p;
  };
  auto label = [this, client](const char* name, const char* caption, Qt::Alignment alignment,
                              void (Tmainform::*click)()) {
    auto* l = new TLabel(client, name, PlaceOf(name), caption);
    l->setAlignment(alignment | Qt::AlignTop);
    QPalette palette = l->palette();
    palette.setColor(QPalette::WindowText, artwork::DisplayLabelColour());
    l->setPalette(palette);
    l->OnClick = [this, click](TLabel*) { Guarded(this, [this, click] { (this->*click)(); }); };
    return l;
  };

  // Made first, the spreadsheet lies beneath everything else; EnterBossMode has to raise it before
  // it can cover the panel.
  excel_ = picture("excel", false);
  excel_->OnClick = [this](TPicture*) { Guarded(this, [this] { excelClick(); }); };
  picture("background", true);
  tempolabel_ = label("tempolabel", "100", Qt::AlignRight, &Tmainform::tempolabelClick);
  barlabel_ = label("barlabel", "1", Qt::AlignRight, &Tmainform::barlabelClick);
  groovelabel_ = label("groovelabel", "Regular", Qt::AlignLeft, &Tmainform::groovelabelClick);
  kitlabel_ = label("kitlabel", "Regular", Qt::AlignLeft, &Tmainform::kitlabelClick);
  lampPictures_[static_cast<int>(BeatLamp::blue)] = picture("blueled", false);
  lampPictures_[static_cast<int>(BeatLamp::green)] = picture("greenled", false);
  // The order matters: ShowDisplayed picks a picture by its index here. All four start hidden
  // until the first display of the labels.
  const char* const quantNames[] = {"quant0", "quant4", "quant8", "quant16"};
  for (int i = 0; i < 4; ++i) {
    quantPictures_[i] = picture(quantNames[i], false);
    quantPictures_[i]->OnClick = [this](TPicture*) { Guarded(this, [this] { quantClick(); }); };
  }
  clearbutton_ = buttonHandlers(picture("clearbutton", true));
  bossbutton_ = buttonHandlers(picture("bossbutton", true));
  syncbutton_ = buttonHandlers(picture("syncbutton", true));
  // Both pictures of a switch start hidden, since the engine's state is not read here;
  // ShowDisplayed then shows the one that fits.
  metro_off_ = buttonHandlers(picture("metro_off", false));
  metro_on_ = buttonHandlers(picture("metro_on", false));
  delay_off_ = buttonHandlers(picture("delay_off", false));
  overdrive_off_ = buttonHandlers(picture("overdrive_off", false));
  delay_on_ = buttonHandlers(picture("delay_on", false));
  overdrive_on_ = buttonHandlers(picture("overdrive_on", false));
  for (int p = 0; p < kPadCount; ++p) {
    for (bool on : {false, true}) {
      // Each pad's pictures are named after the QWERTY letter of its place.
      const QString name = QChar::fromLatin1(artwork::layout::kPadLetters[p]).toLower() +
                           QString(on ? "_on" : "_off");
      TPicture* pad = picture(name, false);
      pad->OnMouseDown = [this](TPicture* sender, Qt::MouseButton, TShiftState, int, int) {
        Guarded(this, [this, sender] { gridDown(sender); });
      };
      pad->OnMouseUp = [this](TPicture* sender, Qt::MouseButton, TShiftState, int, int) {
        Guarded(this, [this, sender] { gridUp(sender); });
      };
      (on ? padOn_ : padOff_)[p] = pad;
    }
  }
  // The lights lie over the pads' pictures, so they are made after them.
  for (int p = 0; p < kPadCount; ++p) {
    const QString letter = QChar::fromLatin1(artwork::layout::kPadLetters[p]).toLower();
    const QString name = letter + "_lit";
    padLights_[p] = new TPadLight(client, name, PlaceOf(name.toStdString()));
  }
  picture("fxback", true);
  // Each pair joins the member to fill with its picture's name. Unlike the other buttons, these
  // handlers also get the shift state.
  for (auto [member, name] :
       {std::pair{&vbtn_, "vbtn"}, std::pair{&bbtn_, "bbtn"}, std::pair{&nbtn_, "nbtn"}}) {
    TPicture* button = picture(name, true);
    button->OnMouseDown = [this](TPicture* sender, Qt::MouseButton, TShiftState shift, int, int) {
      Guarded(this, [this, sender, shift] { vbtnMouseDown(sender, shift); });
    };
    button->OnMouseUp = [this](TPicture* sender, Qt::MouseButton, TShiftState shift, int, int) {
      Guarded(this, [this, sender, shift] { vbtnMouseUp(sender, shift); });
    };
    *member = button;
  }
  lampPictures_[static_cast<int>(BeatLamp::yellow)] = picture("yellowled", false);
  delay_label_ = buttonHandlers(picture("delay_label", true));
  metro_label_ = buttonHandlers(picture("metro_label", true));
  overdrive_label_ = buttonHandlers(picture("overdrive_label", true));
}

// Inside a change the display is shown once the change is done: right after it, or by the
// lamp timer after a change posted to the sound.
void Tmainform::RefreshDisplay(bool labels, bool pads) {
  // A running change only leaves a note of what to show. Outside one, an empty change is opened
  // just to carry that note.
  if (OnSoundPath() || inChange_) {
    engine_->WantDisplay(labels, pads);
    return;
  }
  Change([&] { engine_->WantDisplay(labels, pads); });
}

// Taking the wish also removes it, so one request is shown once; with nothing wanted the widgets
// stay untouched.
void Tmainform::ShowWantedDisplay() {
  if (const auto wanted = engine_->TakeDisplayWanted())
    ShowDisplayed(wanted->shown, wanted->labels, wanted->pads);
}

// Values come from the snapshot handed over with the wish, not from the live state, which may have
// moved on. Each flag limits the work to its own group of widgets.
void Tmainform::ShowDisplayed(const EngineSnapshot& s, bool labels, bool pads) {
  if (labels) {
    tempolabel_->setText(QString::number(s.tempo));
    // Maps the stored step to an index in quantPictures_: 8 gives 3 (quant16), 16 gives 2
    // (quant8), 32 gives 1 (quant4), and any other value gives 0 (quant0). Exactly one of the four
    // is then visible.
    const int shownQuant = s.quantize == 8 ? 3 : s.quantize == 16 ? 2 : s.quantize == 32 ? 1 : 0;
    for (int i = 0; i < 4; ++i) quantPictures_[i]->setVisible(i == shownQuant);
    // The names are written only inside changes: the GUI thread reads them as they stand.
    const EngineState& names = state();
    // An index outside the table shows an empty caption instead of reading past the names.
    kitlabel_->SetCaption(s.kitIndex >= 0 && s.kitIndex < kMaxKits
                              ? names.kits->kitNames[s.kitIndex]
                              : std::string());
    groovelabel_->SetCaption(s.grooveIndex >= 0 && s.grooveIndex < kGrooveCount
                                 ? names.grooves[s.grooveIndex].name
                                 : std::string());
    barlabel_->setText(QString::number(s.barCount));
    metro_on_->setVisible(s.metronomeOn);
    metro_off_->setVisible(!s.metronomeOn);
    delay_on_->setVisible(s.delayOn);
    delay_off_->setVisible(!s.delayOn);
    overdrive_on_->setVisible(s.overdriveOn);
    overdrive_off_->setVisible(!s.overdriveOn);
  }
  if (pads) {
    for (int p = 0; p < kPadCount; ++p) {
      padOn_[p]->setVisible(s.padEnabled[p]);
      padOff_[p]->setVisible(!s.padEnabled[p]);
    }
  }
}

// The work is posted, so the refresh inside it only notes the wish, and ShowLamps puts the new
// tempo on the panel later. The other label clicks and quantClick go the same way.
void Tmainform::tempolabelClick() {
  PostChange([this] {
    CycleTempo(state(), *this);
    RefreshDisplay(true, false);
  });
}

void Tmainform::barlabelClick() {
  PostChange([this] {
    CycleBars(state());
    RefreshDisplay(true, false);
  });
}

void Tmainform::groovelabelClick() {
  PostChange([this] {
    EngineState& s = state();
    // Steps through the grooves in a ring: after index kGrooveCount - 1 comes 0.
    const int next = s.song.grooveIndex + 1 > kGrooveCount - 1 ? 0 : s.song.grooveIndex + 1;
    SelectGroove(s, *this, next);
    RefreshDisplay(true, false);
  });
}

void Tmainform::kitlabelClick() {
  PostChange([this] {
    NextKit(state());
    RefreshDisplay(true, false);
  });
}

void Tmainform::quantClick() {
  PostChange([this] {
    state().song.quantize = NextQuantize(state().song.quantize);
    RefreshDisplay(true, false);
  });
}

// Hiding a picture is the pressed look; buttonUp brings it back. No setting changes yet, so a
// switch flips on the release.
void Tmainform::buttonDown(QWidget* Sender) {
  if (Sender == clearbutton_ || Sender == bossbutton_) {
    Sender->hide();
  } else if (Sender == syncbutton_) {
    // The rewind happens on the press, so the beat restarts at that moment; the release only shows
    // the button again.
    RewindPlayback();
    syncbutton_->hide();
  } else if (Sender == metro_on_ || Sender == metro_off_ || Sender == metro_label_) {
    // Both are hidden because the press may come from either picture or from the label, whichever
    // state is showing.
    metro_on_->hide();
    metro_off_->hide();
  } else if (Sender == delay_on_ || Sender == delay_off_ || Sender == delay_label_) {
    delay_on_->hide();
    delay_off_->hide();
  } else if (Sender == overdrive_on_ || Sender == overdrive_off_ || Sender == overdrive_label_) {
    overdrive_on_->hide();
    overdrive_off_->hide();
  }
}

void Tmainform::ToggleSwitch(bool& variable, TPicture* on, TPicture* off) {
  // The new value is returned from inside the change, so the pictures match what was set there and
  // the variable isn't read again outside it.
  const bool shown = Change([&variable] { return variable = !variable; });
  on->setVisible(shown);
  off->setVisible(!shown);
}

void Tmainform::buttonUp(QWidget* Sender) {
  EngineState& s = state();
  if (Sender == clearbutton_) {
    clearbutton_->show();
    Change([&s] { ClearBeat(s); });
  } else if (Sender == bossbutton_) {
    bossbutton_->show();
    EnterBossMode();
  } else if (Sender == syncbutton_) {
    syncbutton_->show();
  } else if (Sender == metro_on_ || Sender == metro_off_ || Sender == metro_label_) {
    ToggleSwitch(s.song.metronomeOn, metro_on_, metro_off_);
  } else if (Sender == delay_on_ || Sender == delay_off_ || Sender == delay_label_) {
    // An echo never resumes from old sound.
    Change([&s] {
      // Both delay lines are emptied in a change of their own before the switch flips, so the echo
      // is already empty when it comes on. This also runs when the delay is being switched off.
      s.render.delayLeft.Clear();
      s.render.delayRight.Clear();
    });
    ToggleSwitch(s.song.delayOn, delay_on_, delay_off_);
  } else if (Sender == overdrive_on_ || Sender == overdrive_off_ || Sender == overdrive_label_) {
    ToggleSwitch(s.song.overdriveOn, overdrive_on_, overdrive_off_);
  }
}

// The sound stays off behind the spreadsheet until it is clicked, whatever command runs
// meanwhile (RestartPlayback).
void Tmainform::EnterBossMode() {
  // The keys are ignored from now on, so none may stay held (a held effect would sound on).
  LetHeldKeysGo();
  setWindowTitle("Microsoft Excel - Sheet1.xls");
  // The keys window is a window of its own, so the spreadsheet picture can't cover it.
  if (keyform_ && keyform_->isVisible()) keyform_->hide();
  excel_->raise();
  excel_->show();
  // The flag is set before the sound stops, so a restart asked for from here on already finds boss
  // mode on.
  bossMode_ = true;
  StopSound();
}

void Tmainform::excelClick() {
  setWindowTitle("Tamboro  -  Quorvane");
  // Cleared before RestartPlayback, which keeps the sound off while boss mode lasts.
  bossMode_ = false;
  ShowStateInTitle();
  RestartPlayback();
  excel_->hide();
}

// Also delivers the wanted display and the pad lights, so these come before the early return: they
// have to run even when no lamp has changed.
void Tmainform::ShowLamps() {
  ShowWantedDisplay();
  ShowPadLights();
  const std::optional<uint8_t> lamps = engine_->TakeLamps();
  if (!lamps) return;
  // Bit i stands for the lamp at index i, the BeatLamp value used when the pictures were made. A
  // value of 5 (binary 101) shows lamps 0 and 2 and hides lamp 1.
  for (int i = 0; i < 3; ++i) lampPictures_[i]->setVisible((*lamps >> i & 1) != 0);
}

// A pad lights when a period that starts its sound is rendered, and goes dark a moment after
// its last start, however long its sample rings.
void Tmainform::ShowPadLights() {
  constexpr std::chrono::milliseconds kLit{120};
  const auto now = std::chrono::steady_clock::now();
  // Taking the bits collects the starts since the last call, bit p for pad p, so a start between
  // two calls is still seen.
  const uint16_t sounded = engine_->TakePadsSounded();
  for (int p = 0; p < kPadCount; ++p) {
    // A new start moves the end of the light: starts at 0 ms and 100 ms keep the pad lit until 220
    // ms, without a gap.
    if ((sounded >> p & 1u) != 0) padLitUntil_[p] = now + kLit;
    padLights_[p]->setVisible(now < padLitUntil_[p]);
  }
}

void Tmainform::ShowUnderruns() {
  // The device's count is a running total. If it goes from 3 to 5 between calls, one line
  // "Underruns: 5" is logged; an unchanged total logs nothing.
  const uint64_t underruns = device_->Gaps();
  if (underruns == underrunsShown_) return;
  underrunsShown_ = underruns;
  LogLine("Underruns: " + std::to_string(underruns));
}

void Tmainform::LogLine(const std::string& line) {
  // Without a log window the line skips it but can still reach stderr.
  if (debugwin_) debugwin_->LogLine(QString::fromStdString(line));
  // The log window has no command that shows it; TAMBORO_LOG lets its lines be read.
  static const bool toStderr = std::getenv("TAMBORO_LOG") != nullptr;
  // The variable is looked up once, at the first line logged; its mere presence counts, even with
  // an empty value.
  if (toStderr) std::fprintf(stderr, "%s\n", line.c_str());
}

void Tmainform::ShowWarning(const std::string& text) {
  // Waits in a nested event loop until the box is closed, so it must not be called inside a change
  // on the sound's path; builds with that check abort there.
  QMessageBox::warning(this, QCoreApplication::applicationName(), QString::fromStdString(text));
}

void Tmainform::ShowMessage(const std::string& text) {
  QMessageBox box(QMessageBox::NoIcon, QCoreApplication::applicationName(),
                  QString::fromStdString(text), QMessageBox::Ok, this);
  // exec returns only when the box is closed, so the box can live on the stack. The rule for
  // ShowWarning's callers holds here too.
  box.exec();
}

}  // namespace tamboro
