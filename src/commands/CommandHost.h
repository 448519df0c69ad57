#pragma once
// What the beat commands and the exports ask of the program that runs them: the main window
// implements it with its dialogs, message boxes, cursor and sound device; tamboro-cli and the
// tests implement it without a display. Called on the GUI thread (or the CLI's one thread);
// a command that touches the state while the sound may play does so through RunChange.
// Errors are not shown here: TamboroError and std::system_error leave the commands and are
// shown by the caller's handler wrapper.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/EngineHost.h"

namespace tamboro {

// A file dialog as a command wants it.
struct FileDialogRequest {
  std::string title;             // the dialog's caption, e.g. "Load Beat"
  std::string defaultExtension;  // without the dot; added to a name typed without one
  std::string filter;            // "Beats (*.tambo)|*.tambo|All files (*.*)|*.*"
  std::string fileName;          // the name the dialog opens with; may be empty
};

class CommandHost : public EngineHost {
 public:
  // The open dialog: the chosen path, or nothing when the user cancels. A typed name need not
  // exist.
  virtual std::optional<std::string> AskOpenFileName(const FileDialogRequest& request) = 0;

  // The save dialog: the chosen path, or nothing when the user cancels. It does not ask before
  // overwriting (the commands ask themselves).
  virtual std::optional<std::string> AskSaveFileName(const FileDialogRequest& request) = 0;

  // The folder dialog: the chosen folder, or nothing when the user cancels.
  virtual std::optional<std::string> AskFolderName(const std::string& title) = 0;

  // A confirmation box with the question icon and the buttons Yes and No; true on Yes.
  virtual bool AskYesNo(const std::string& question) = 0;

  // The busy (hourglass) cursor for the whole screen on, or the normal cursor back.
  virtual void SetBusyCursor(bool busy) = 0;

  // Silences the sound: the device is closed, and nothing renders until RestartPlayback.
  virtual void StopSound() = 0;

  // Opens the device again and plays the loop from its first tick.
  virtual void RestartPlayback() = 0;

  // The loop from its first tick, the delay's echoes cleared (the sound stays on if it is).
  virtual void RewindPlayback() = 0;

  // Runs `change` where the engine state may be touched, and returns when it has run: the
  // window runs it on the sound's path while the sound plays, so it must neither wait nor
  // allocate. Where nothing renders, at once.
  virtual void RunChange(const std::function<void()>& change) { change(); }

  // The command-line parameters after the program itself, as the platform split them.
  virtual std::vector<std::string> CommandLineParameters() = 0;
};

}  // namespace tamboro
