#include "commands/BeatCommands.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "commands/CommandSteps.h"
#include "engine/Grooves.h"
#include "engine/Recording.h"
#include "formats/BeatFile.h"

namespace tamboro {

namespace {

constexpr char kBeatFilter[] = "Beats (*.tambo)|*.tambo|All files (*.*)|*.*";

// A beat double-clicked in a file manager arrives with a lower-case extension.
bool NamesBeatFile(const std::string& text) {
  constexpr std::string_view extension = ".tambo";
  // The text is lowered character by character, so the extension above must stay in lower case. It
  // may stand anywhere in the text: "GROOVY.TAMBO" matches.
  const auto found =
      std::search(text.begin(), text.end(), extension.begin(), extension.end(),
                  [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
  return found != text.end();
}

}  // namespace

void Newbeat1Click(EngineState& s, CommandHost& host, BeatSettings& kept) {
  KeepWholeBeat(s, kept);
  ClearVoices(s);
  ClearGrid(s);
  ApplyNewBeatValues(s);
  s.render.barErasePending = true;
  SelectGroove(s, host, 0);
  host.RefreshDisplay(true, true);
}

void Loadbeat1Click(EngineState& s, CommandHost& host) {
  WithSoundStopped(host, [&] {
    const auto path =
        host.AskOpenFileName({"Load Beat", "tambo", kBeatFilter, s.song.currentBeatFile});
    if (path) {
      BusyCursor busy(host);
      // The name is taken after the load, so that the undo step of the load keeps the old one.
      LoadBeat(s, host, *path);
      s.song.currentBeatFile = *path;
    }
    s.render.barErasePending = true;
    SelectGroove(s, host, s.song.grooveIndex);
    host.RefreshDisplay(true, true);
  });
}

void Savebeatas1Click(EngineState& s, CommandHost& host) {
  WithSoundStopped(host, [&] {
    const auto path = host.AskSaveFileName({"Save Beat", "tambo", kBeatFilter, "Groovy.tambo"});
    if (!path || !MayOverwrite(host, *path)) return;
    BusyCursor busy(host);
    s.song.currentBeatFile = *path;
    SaveBeat(BeatOfState(s), host, s.song.currentBeatFile);
  });
}

void Savebeat1Click(EngineState& s, CommandHost& host) {
  if (s.song.currentBeatFile.empty()) {
    Savebeatas1Click(s, host);
    return;
  }
  BusyCursor busy(host);
  // The sound plays on: the beat is taken in one change, its kit's name beside it.
  BeatRecord beat;
  host.RunChange([&] { TakeBeatFields(s, beat); });
  NameBeatKit(s, beat);
  SaveBeat(beat, host, s.song.currentBeatFile);
}

void OpenCommandLineBeat(EngineState& s, CommandHost& host) {
  const std::vector<std::string> parameters = host.CommandLineParameters();
  if (parameters.empty()) return;
  // File names here are case-sensitive, so the parameters of a path split at its blanks are
  // joined back unchanged.
  std::string text = parameters.front();
  // "My" and "Beat.tambo" become "My Beat.tambo"; parameters that name no beat file are ignored.
  for (std::size_t i = 1; i < parameters.size(); ++i) text += " " + parameters[i];
  if (NamesBeatFile(text)) LoadBeat(s, host, text);
}

}  // namespace tamboro
