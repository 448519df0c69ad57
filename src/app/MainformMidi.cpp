// MIDI pads: the notes of the MIDI input played and recorded as their pads' keys are, and the
// choice of the controller in Options -> MIDI input, remembered in the settings file.

#include <QActionGroup>
#include <QMenu>
#include <cstdio>

#include "app/HandlerGuard.h"
#include "app/Tmainform.h"
#include "commands/Settings.h"
#include "platform/MidiInput.h"
#include "platform/TamboroError.h"

namespace tamboro {
namespace {

constexpr char kMidiInputKey[] = "midiInput";

// A port's name as a menu item's text: an '&' would be taken for a mnemonic.
QString ItemText(const std::string& port) {
  return QString::fromStdString(port).replace(u'&', QStringLiteral("&&"));
}

}  // namespace

void Tmainform::AttachMidiInput(std::unique_ptr<MidiInput> input) {
  midiInput_ = std::move(input);
  engine_->AttachMidiInput(*midiInput_);
}

void Tmainform::CreateMidiMenu(QMenu* options) {
  midiMenu_ = options->addMenu("MIDI input");
  midiMenu_->setObjectName("MIDIinput1");
  connect(midiMenu_, &QMenu::aboutToShow, this,
          [this] { Guarded(this, [this] { MIDIinput1Popup(); }); });
}

// The ports are listed as they are when the menu opens: controllers come and go.
void Tmainform::MIDIinput1Popup() {
  midiMenu_->clear();
  qDeleteAll(midiMenu_->findChildren<QActionGroup*>(Qt::FindDirectChildrenOnly));
  auto* group = new QActionGroup(midiMenu_);
  const std::string connected = midiInput_->ConnectedPort();
  auto item = [this, group](const std::string& port, const QString& text, bool checked) {
    QAction* action = midiMenu_->addAction(text);
    action->setCheckable(true);
    action->setChecked(checked);
    group->addAction(action);
    connect(action, &QAction::triggered, this,
            [this, port] { Guarded(this, [this, &port] { MidiPortClick(port); }); });
    return action;
  };
  item("", "None", connected.empty())->setObjectName("MidiNone1");
  int index = 0;
  for (const std::string& port : midiInput_->Ports()) {
    const bool checked = !connected.empty() && SamePort(port, connected);
    item(port, ItemText(port), checked)->setObjectName(QString("MidiPort%1").arg(++index));
  }
}

void Tmainform::MidiPortClick(const std::string& port) {
  try {
    midiInput_->Connect(port);
  } catch (const TamboroError& error) {
    std::fprintf(stderr, "tamboro: MIDI input: %s\n", error.what());
    return;
  }
  WriteTextSetting(state().settingsPath, kMidiInputKey, midiInput_->ConnectedPort());
}

// The controller chosen last time, when it is there.
void Tmainform::ConnectStoredMidiPort() {
  const std::string stored = ReadTextSetting(state().settingsPath, kMidiInputKey);
  if (stored.empty()) return;
  for (const std::string& port : midiInput_->Ports()) {
    if (!SamePort(port, stored)) continue;
    try {
      midiInput_->Connect(port);
    } catch (const TamboroError& error) {
      std::fprintf(stderr, "tamboro: MIDI input: %s\n", error.what());
    }
    return;
  }
}

}  // namespace tamboro
