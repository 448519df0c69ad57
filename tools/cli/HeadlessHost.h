#pragma once
// The command host of tamboro-cli: the dialogs answer with the names given on the command
// line, an existing output file is overwritten, messages are kept for the command to report
// and warnings go to stderr. The sound output is absent; restarting or rewinding the
// playback only rewinds the loop, once the sounds are loaded.

#include <optional>
#include <string>
#include <vector>

#include "commands/CommandHost.h"
#include "engine/EngineState.h"

namespace tamboro::cli {

class HeadlessHost : public CommandHost {
 public:
  HeadlessHost(EngineState& state, bool withSounds) : state_(state), withSounds_(withSounds) {}

  void AnswerOpenDialog(const std::string& path) { openFileName_ = path; }
  void AnswerSaveDialog(const std::string& path) { saveFileName_ = path; }
  void AnswerFolderDialog(const std::string& path) { folderName_ = path; }

  // The messages shown so far (the texts the window would show in message boxes).
  const std::vector<std::string>& messages() const { return messages_; }

  void RefreshDisplay(bool, bool) override {}
  void LogLine(const std::string&) override {}
  void ShowWarning(const std::string& text) override;
  void ShowMessage(const std::string& text) override { messages_.push_back(text); }

  std::optional<std::string> AskOpenFileName(const FileDialogRequest&) override {
    return openFileName_;
  }
  std::optional<std::string> AskSaveFileName(const FileDialogRequest&) override {
    return saveFileName_;
  }
  std::optional<std::string> AskFolderName(const std::string&) override { return folderName_; }
  bool AskYesNo(const std::string&) override { return true; }
  void SetBusyCursor(bool) override {}
  void StopSound() override {}
  void RestartPlayback() override;
  void RewindPlayback() override;
  std::vector<std::string> CommandLineParameters() override { return {}; }

 private:
  EngineState& state_;
  bool withSounds_;
  std::optional<std::string> openFileName_;
  std::optional<std::string> saveFileName_;
  std::optional<std::string> folderName_;
  std::vector<std::string> messages_;
};

}  // namespace tamboro::cli
