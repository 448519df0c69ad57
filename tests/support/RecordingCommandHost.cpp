/*
 * Turns each call of a command into a text entry that tests compare literally, and answers from
 * fields the test has set. The two file dialogs also keep their whole request in `dialogs`, in the
 * order of their entries. Restart and rewind are recorded first and then reset the transport, if
 * an engine was given.
 */
#include "support/RecordingCommandHost.h"

#include <algorithm>

#include "engine/Clock.h"

namespace tamboro::testing {

std::vector<std::string> RecordingCommandHost::Messages() const {
  std::vector<std::string> messages;
  for (const std::string& call : calls)
    if (call.rfind("Message ", 0) == 0) messages.push_back(call.substr(8));
  return messages;
}

int RecordingCommandHost::Count(const std::string& call) const {
  return static_cast<int>(std::count(calls.begin(), calls.end(), call));
}

void RecordingCommandHost::RefreshDisplay(bool labels, bool pads) {
  // Labels come first: labels without pads give "Refresh 10".
  calls.push_back(std::string("Refresh ") + (labels ? "1" : "0") + (pads ? "1" : "0"));
}

std::optional<std::string> RecordingCommandHost::AskOpenFileName(const FileDialogRequest& request) {
  calls.push_back("Open " + request.title);
  dialogs.push_back(request);
  return openAnswer;
}

std::optional<std::string> RecordingCommandHost::AskSaveFileName(const FileDialogRequest& request) {
  calls.push_back("Save " + request.title);
  dialogs.push_back(request);
  return saveAnswer;
}

std::optional<std::string> RecordingCommandHost::AskFolderName(const std::string& title) {
  calls.push_back("Folder " + title);
  return folderAnswer;
}

bool RecordingCommandHost::AskYesNo(const std::string& question) {
  calls.push_back("Ask " + question);
  return yesNoAnswer;
}

void RecordingCommandHost::RestartPlayback() {
  calls.push_back("Restart");
  if (state_ != nullptr) ResetTransport(*state_, *this);
}

void RecordingCommandHost::RewindPlayback() {
  calls.push_back("Rewind");
  if (state_ != nullptr) ResetTransport(*state_, *this);
}

}  // namespace tamboro::testing
