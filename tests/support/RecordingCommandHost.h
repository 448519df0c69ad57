#pragma once
// A command host for tests: answers the dialogs and the question as the test sets them and
// records every call in order, so a test can check what a command showed and when.

#include <optional>
#include <string>
#include <vector>

#include "commands/CommandHost.h"
#include "engine/EngineState.h"

namespace tamboro::testing {

class RecordingCommandHost : public CommandHost {
 public:
  // With an engine, restarting and rewinding the playback rewind its loop as the window does;
  // without one they are only recorded.
  explicit RecordingCommandHost(EngineState* state = nullptr) : state_(state) {}

  // Answers of the dialogs (nothing: cancelled) and of the Yes/No question.
  std::optional<std::string> openAnswer;
  std::optional<std::string> saveAnswer;
  std::optional<std::string> folderAnswer;
  bool yesNoAnswer = true;
  std::vector<std::string> parameters;

  // Every call in order: "StopSound", "Restart", "Rewind", "Busy on", "Busy off",
  // "Open <title>", "Save <title>",
  // "Folder <title>", "Ask <question>", "Message <text>", "Warning <text>",
  // "Refresh <labels><pads>".
  std::vector<std::string> calls;
  std::vector<FileDialogRequest> dialogs;
  std::vector<std::string> log;  // the log lines, apart from the calls

  std::vector<std::string> Messages() const;
  int Count(const std::string& call) const;

  void RefreshDisplay(bool labels, bool pads) override;
  void LogLine(const std::string& line) override { log.push_back(line); }
  void ShowWarning(const std::string& text) override { calls.push_back("Warning " + text); }
  void ShowMessage(const std::string& text) override { calls.push_back("Message " + text); }
  std::optional<std::string> AskOpenFileName(const FileDialogRequest& request) override;
  std::optional<std::string> AskSaveFileName(const FileDialogRequest& request) override;
  std::optional<std::string> AskFolderName(const std::string& title) override;
  bool AskYesNo(const std::string& question) override;
  void SetBusyCursor(bool busy) override { calls.push_back(busy ? "Busy on" : "Busy off"); }
  void StopSound() override { calls.push_back("StopSound"); }
  void RestartPlayback() override;
  void RewindPlayback() override;
  std::vector<std::string> CommandLineParameters() override { return parameters; }

 private:
  EngineState* state_;
};

}  // namespace tamboro::testing
