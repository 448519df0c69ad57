// The main window's menu: its items, their handlers, and the dialogs and boxes the beat
// commands and the exports ask for.

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QMenuBar>
#include <QMessageBox>
#include <QWindow>

#include "app/HandlerGuard.h"
#include "app/Tintroform.h"
#include "app/Tkeyform.h"
#include "app/Tmainform.h"
#include "app/Tsettings.h"
#include "commands/BeatCommands.h"
#include "commands/MidiCommands.h"
#include "commands/Settings.h"
#include "commands/Startup.h"
#include "commands/WavExport.h"
#include "commands/WavStems.h"
#include "engine/Recording.h"

namespace tamboro {
namespace {

// "Beats (*.tambo)|*.tambo|All files (*.*)|*.*" as Qt's name filters. Qt reads the patterns
// from the parentheses, and on Linux "*.*" would leave out names without a dot.
QStringList NameFilters(const std::string& filter) {
  // The text is read as pairs of description and pattern. "Hydrogen drumkits
  // (*.h2drumkit;drumkit.xml)|*.h2drumkit;drumkit.xml" splits into two parts and comes out as
  // "Hydrogen drumkits (*.h2drumkit drumkit.xml)".
  const QStringList parts = QString::fromStdString(filter).split(u'|');
  QStringList filters;
  // A last description without a pattern is dropped. An empty text splits into one empty part and
  // so gives no filter at all.
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString description = parts[i];
    const qsizetype open = description.indexOf(u'(');
    if (open >= 0) description = description.left(open).trimmed();
    QString patterns = parts[i + 1];
    patterns.replace(u';', u' ');
    if (patterns == "*.*") patterns = "*";
    // Both values go in with one arg call, so a percent sign in the description is not taken for a
    // placeholder.
    filters << QString("%1 (%2)").arg(description, patterns);
  }
  return filters;
}

// The window's file and folder dialogs, known by their captions.
QString DialogName(const std::string& title) {
  // The captions must match the requests' titles to the letter. Another title gives an empty
  // object name and changes nothing else about the dialog.
  if (title == "Import MID") return "ImportMidiDlg";
  if (title == "Export WAV stems") return "StemsDlg";
  if (title == "Export Wav") return "exportWavDlg";
  if (title == "Save Beat") return "SaveDlg";
  if (title == "Load Beat") return "LoadDlg";
  if (title == "Export MID") return "MidiDlg";
  if (title == "Import Kit") return "ImportKitDlg";
  return {};
}

std::optional<std::string> AskFileName(QWidget* parent, const FileDialogRequest& request,
                                       QFileDialog::AcceptMode mode) {
  QFileDialog dialog(parent, QString::fromStdString(request.title));
  dialog.setObjectName(DialogName(request.title));
  dialog.setAcceptMode(mode);
  // With AnyFile a name that does not exist is accepted too, also when opening, and the dialog
  // does not ask before an existing file is chosen for saving. Both cases are left to the caller.
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  dialog.setNameFilters(NameFilters(request.filter));
  dialog.setDefaultSuffix(QString::fromStdString(request.defaultExtension));
  if (!request.fileName.empty()) dialog.selectFile(QString::fromStdString(request.fileName));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  // The name goes out in the file system's encoding, while the request's texts come in as UTF-8.
  // Cancelling gives no value rather than an empty name.
  return QFile::encodeName(dialog.selectedFiles().first()).toStdString();
}

}  // namespace

void Tmainform::CreateMenu() {
  QMenuBar* bar = menuBar();
  bar->setObjectName("MainMenu");
  // The menu keeps the desktop's menu font; the window's bold font is for its labels.
  bar->setFont(QApplication::font(bar));
  auto menu = [bar](const char* name, const char* title) {
    QMenu* m = bar->addMenu(title);
    m->setObjectName(name);
    return m;
  };
  // Every item made here runs its handler through Guarded. The lambda copies the member pointer,
  // since the parameter is gone by the time the item is clicked.
  auto item = [this](QMenu* m, const char* name, const char* caption,
                     void (Tmainform::*handler)()) {
    QAction* action = m->addAction(caption);
    action->setObjectName(name);
    connect(action, &QAction::triggered, this,
            [this, handler] { Guarded(this, [this, handler] { (this->*handler)(); }); });
  };
  auto separator = [](QMenu* m, const char* name) { m->addSeparator()->setObjectName(name); };

  QMenu* file = menu("File1", "File");
  item(file, "Newbeat1", "New beat", &Tmainform::Newbeat1Click);
  item(file, "Loadbeat1", "Load beat", &Tmainform::Loadbeat1Click);
  item(file, "ImportMID1", "Import MID...", &Tmainform::ImportMID1Click);
  separator(file, "N2");
  item(file, "Savebeat1", "Save beat", &Tmainform::Savebeat1Click);
  item(file, "Savebeatas1", "Save beat as...", &Tmainform::Savebeatas1Click);
  separator(file, "N1");
  item(file, "ExportWAV1", "Export WAV", &Tmainform::ExportWAV1Click);
  item(file, "ExportWAVstems1", "Export WAV stems...", &Tmainform::ExportWAVstems1Click);
  item(file, "ExportMID1", "Export MID", &Tmainform::ExportMID1Click);
  item(file, "ImportKit1", "Import kit...", &Tmainform::ImportKit1Click);
  separator(file, "N3");
  item(file, "Quit1", "Quit", &Tmainform::Quit1Click);
  QMenu* edit = menu("Edit1", "Edit");
  item(edit, "Undo1", "Undo", &Tmainform::Undo1Click);
  item(edit, "Redo1", "Redo", &Tmainform::Redo1Click);
  QMenu* options = menu("Options1", "Options");
  item(options, "Settings1", "Settings", &Tmainform::Settings1Click);
  CreateMidiMenu(options);
  QAction* record = options->addAction("Record");
  record->setObjectName("Record1");
  record->setCheckable(true);
  // setChecked does not emit triggered, so ticking the item while the menu is built does not run
  // Record1Click.
  record->setChecked(true);
  connect(record, &QAction::triggered, this, [this] { Guarded(this, [this] { Record1Click(); }); });
  QMenu* help = menu("Help1", "Help");
  item(help, "ShowKeys1", "Show Keys", &Tmainform::ShowKeys1Click);
  separator(help, "N4");
  item(help, "About1", "About", &Tmainform::About1Click);
}

void Tmainform::RunChange(const std::function<void()>& change) { Change(change); }

void Tmainform::Newbeat1Click() {
  // The settings to keep are gathered first, then the new beat is made as one change. The
  // tamboro:: is needed here and below: the member of the same name hides the free function.
  BeatSettings kept = SettingsToKeep(state());
  Change([&] { tamboro::Newbeat1Click(state(), *this, kept); });
}
// This command and those after it are called outside a change, and get the window itself as the
// host that asks for file names and answers.
void Tmainform::Loadbeat1Click() { tamboro::Loadbeat1Click(state(), *this); }
void Tmainform::Savebeat1Click() { tamboro::Savebeat1Click(state(), *this); }
void Tmainform::Savebeatas1Click() { tamboro::Savebeatas1Click(state(), *this); }
void Tmainform::ExportWAV1Click() { tamboro::ExportWAV1Click(state(), *this); }
void Tmainform::ExportMID1Click() { tamboro::ExportMID1Click(state(), *this); }
void Tmainform::ImportMID1Click() { tamboro::ImportMID1Click(state(), *this); }
void Tmainform::ExportWAVstems1Click() { tamboro::ExportWAVstems1Click(state(), *this); }

void Tmainform::Undo1Click() {
  // StepHistory has to run inside a change. The menu wraps it in Change, the Backspace key in
  // PostChange.
  Change([this] { StepHistory(false); });
}

void Tmainform::Redo1Click() {
  Change([this] { StepHistory(true); });
}

// A change. The bar label follows a step of the bar count.
void Tmainform::StepHistory(bool redo) {
  if (redo ? Redo(state(), *this) : Undo(state(), *this)) RefreshDisplay(true, false);
}

// The sound is off while the dialog is open, so nothing renders the state.
// Record off: keys and pads play over the loop and change nothing of the beat.
void Tmainform::Record1Click() {
  // Qt flips the check mark before it emits triggered, so this reads the new state. The lookup
  // depends on the object name given in CreateMenu.
  recording_ = findChild<QAction*>("Record1")->isChecked();
  // The window's recording_ serves the title, the engine's copy is set by the posted change. The
  // value is captured, so the change does not read the window's field later.
  PostChange([this, on = recording_] { state().recording = on; });
  ShowStateInTitle();
}

void Tmainform::Settings1Click() {
  EngineState& s = state();
  // This also clears soundWanted_. The one-second timer keeps ticking while the dialog is open,
  // and WatchSound would otherwise open the device again under it.
  StopSound();
  if (settings_) {
    // The dialog has no parent widget; as this window's transient it opens centred on it.
    settings_->winId();
    // windowHandle() is null until the native window exists, which the winId() call above brings
    // about.
    settings_->windowHandle()->setTransientParent(windowHandle());
    settings_->exec();
  }
  // A quit ended the dialog: nothing is saved on the way out.
  if (quitting_) return;
  // A mode outside 0 to 2 leaves the key map as it is. FormKeyDown reads the map without a change,
  // so it is written here, before the sound restarts.
  if (s.keyboardMode >= 0 && s.keyboardMode <= 2) s.keyMap = KeyMapOfLayout(s.keyboardMode);
  // A settings file that cannot be written is reported, and the sound comes back anyway.
  Guarded(this, [&s] {
    WriteSetting(s.settingsPath, "bufferSize", s.bufferSize);
    WriteSetting(s.settingsPath, "keyboard", s.keyboardMode);
  });
  // The device opens anew with the chosen buffer size, and the loop starts from its beginning.
  // Behind the spreadsheet this call does nothing.
  RestartPlayback();
}

void Tmainform::ShowKeys1Click() {
  if (!keyform_) return;
  keyform_->show();
  // 410 is 10 pixels more than the width of the 400-pixel panel, so the keys window stands just to
  // the right of this one.
  keyform_->move(pos() + QPoint(410, 0));
  // Showing the other window may take the keyboard, so this one takes it back. Keys typed in the
  // keys window would still drum, as eventFilter accepts both.
  raise();
  activateWindow();
}

void Tmainform::About1Click() {
  if (introform_) introform_->exec();
}

std::optional<std::string> Tmainform::AskOpenFileName(const FileDialogRequest& request) {
  return AskFileName(this, request, QFileDialog::AcceptOpen);
}

std::optional<std::string> Tmainform::AskSaveFileName(const FileDialogRequest& request) {
  return AskFileName(this, request, QFileDialog::AcceptSave);
}

std::optional<std::string> Tmainform::AskFolderName(const std::string& title) {
  QFileDialog dialog(this, QString::fromStdString(title));
  dialog.setObjectName(DialogName(title));
  // Directory mode accepts existing folders only, unlike the file dialogs above.
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return QFile::encodeName(dialog.selectedFiles().first()).toStdString();
}

bool Tmainform::AskYesNo(const std::string& question) {
  // Closing the box with Escape counts as No, so only a click on Yes gives true.
  return QMessageBox::question(this, QCoreApplication::applicationName(),
                               QString::fromStdString(question),
                               QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void Tmainform::SetBusyCursor(bool busy) {
  // Qt stacks override cursors. This check keeps repeated calls from piling them up: true, true,
  // false sets one and takes it off again, and a false with none set does nothing.
  if (busy == (QApplication::overrideCursor() != nullptr)) return;
  if (busy)
    QApplication::setOverrideCursor(Qt::WaitCursor);
  else
    QApplication::restoreOverrideCursor();
}

std::vector<std::string> Tmainform::CommandLineParameters() { return parameters_; }

}  // namespace tamboro
