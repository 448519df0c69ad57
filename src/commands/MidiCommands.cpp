/*
 * Carries a beat in from a MIDI file and out to one, each command running wholly inside
 * WithSoundStopped. Leaving a dialog without a file ends the command before the song or the disk
 * is touched. Import changes the song only once the file has been read in full.
 */
#include "commands/MidiCommands.h"

#include <algorithm>
#include <string>

#include "commands/CommandSteps.h"
#include "engine/Grooves.h"
#include "formats/MidiExport.h"
#include "formats/MidiImport.h"
#include "platform/ReadOnlyFile.h"

namespace tamboro {

namespace {

constexpr char kMidiOpenFilter[] = "MIDI files (*.mid *.midi)|*.mid;*.midi|All files (*.*)|*.*";
constexpr char kMidiSaveFilter[] = "MIDI files (*.mid)|*.mid|All files (*.*)|*.*";

}  // namespace

void ImportMID1Click(EngineState& s, CommandHost& host) {
  WithSoundStopped(host, [&] {
    const auto path = host.AskOpenFileName({"Import MID", "mid", kMidiOpenFilter, ""});
    if (!path) return;
    BusyCursor busy(host);
    // The sound is off: nothing renders the state.
    MidiImportOptions options;
    options.grooveIndex = s.song.grooveIndex;
    options.kitIndex = s.song.kitIndex;
    // The clamp keeps the array access in range: an index of -1 reads groove 0.
    const TGroove groove = s.grooves[std::clamp(s.song.grooveIndex, 0, kGrooveCount - 1)];
    // A file that makes this throw leaves the beat as it was, since the state changes only below.
    const MidiImportResult result = ImportMidiFile(*path, options, groove);
    ApplyBeat(s, result.beat);
    s.song.currentBeatFile.clear();
    s.render.barErasePending = true;
    SelectGroove(s, host, s.song.grooveIndex);
    host.RefreshDisplay(true, true);
    // Shown last, when the new beat is already in place and displayed.
    for (const std::string& warning : ImportWarnings(result)) host.ShowWarning(warning);
  });
}

void ExportMID1Click(EngineState& s, CommandHost& host) {
  WithSoundStopped(host, [&] {
    const auto path = host.AskSaveFileName({"Export MID", "mid", kMidiSaveFilter, "Groovy.mid"});
    if (!path || !MayOverwrite(host, *path)) return;
    // The user has said Yes to replacing the file, also a read-only one.
    ClearReadOnly(*path);
    BusyCursor busy(host);
    ExportMidi(s, *path);
  });
}

}  // namespace tamboro
