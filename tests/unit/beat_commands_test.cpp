/*
 * Runs the commands for new, load, save, save as and the command-line beat on a real engine, with
 * a host that records instead of showing windows. A test sets the engine's state and the dialog
 * answers, calls a command, then checks the song and transport, the files on disk and the order of
 * the host's calls. The host holds the same engine, so a restart shows both as a recorded call and
 * as a transport back at bar 0.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "commands/BeatCommands.h"
#include "commands/Kits.h"
#include "engine/Grooves.h"
#include "engine/Recording.h"
#include "formats/BeatFile.h"
#include "render_fixture.h"
#include "support/RecordingCommandHost.h"
#include "support/WavBuilder.h"

namespace tamboro {
namespace {

using testing::Bytes;
using testing::ReadBytes;
using testing::RecordingCommandHost;
using testing::TempDir;

constexpr char kBeatFilter[] = "Beats (*.tambo)|*.tambo|All files (*.*)|*.*";
// Written as the host records it, "Ask " and then the question, so that it can go straight into
// Count().
constexpr char kOverwrite[] = "Ask Are you sure you want to overwrite this file?";

// The first groove whose bar is not 128 ticks long, so that selecting it shows.
int ShortBarGroove(const EngineState& s) {
  // -1, when each bar is 128 ticks long, is no index into the grooves.
  for (int i = 0; i < kGrooveCount; ++i)
    if (s.grooves[i].ticksPerBar != 128) return i;
  return -1;
}

// A beat on disk that differs from the start values in every setting.
std::string WriteSomeBeat(const TempDir& dir, const std::string& name, int groove) {
  BeatRecord beat;
  for (auto& row : beat.beatGrid) row.fill(kEmptyCell);
  beat.beatGrid[6][0] = 7;
  beat.beatGrid[0][2047] = 1;
  // The start tempo is 100, so the command-line test takes 133 as the sign that this beat was
  // loaded.
  beat.tempo = 133;
  beat.barCount = 4;
  beat.quantize = 16;
  beat.metronomeOn = false;
  beat.grooveIndex = groove;
  beat.kitIndex = 0;
  beat.overdriveOn = true;
  beat.delayOn = false;
  beat.padEnabled.fill(true);
  beat.padEnabled[3] = false;
  const std::string path = dir / name;
  WriteBeatFile(path, beat);
  return path;
}

class BeatCommands : public ::testing::Test {
 protected:
  // Members are built in the order of their declaration: quiet_ must stay before state_, and
  // state_ before host_ and s_, which are made from it.
  BeatCommands() : state_(testing::MakeEngine(quiet_, 0)), host_(state_.get()), s_(*state_) {}

  // The engine as it plays: in the middle of a bar of a later loop pass.
  void Play() {
    // Eight bars make bar 5 a valid position. Bar 5 and tick 17 are both nonzero, so a reset of
    // the transport cannot be missed.
    s_.song.barCount = 8;
    s_.render.transport.bar = 5;
    s_.render.transport.tick = 17;
    // Cleared so that a flag found set afterwards comes from the command under test.
    s_.render.barErasePending = false;
  }

  SilentHost quiet_;
  std::unique_ptr<EngineState> state_;
  RecordingCommandHost host_;
  EngineState& s_;
  TempDir dir_;
};

TEST_F(BeatCommands, NewBeatRestoresTheStartBeatWhileTheSoundPlaysOn) {
  Play();
  s_.song.beatGrid[2][100] = 3;
  s_.render.voices[0].active = true;
  s_.song.currentBeatFile = "old.tambo";
  s_.song.tempo = 180;
  s_.song.quantize = 0;
  s_.song.metronomeOn = false;
  s_.song.grooveIndex = ShortBarGroove(s_);
  SelectGroove(s_, quiet_, s_.song.grooveIndex);
  s_.song.kitIndex = 2;
  s_.song.overdriveOn = true;
  s_.song.delayOn = false;
  s_.song.padEnabled.fill(false);
  s_.render.stutterOn = s_.render.reverseActive = s_.render.reverseArmed =
      s_.render.reverseReleased = s_.render.flangerOn = true;
  s_.bufferSize = 2000;

  BeatSettings kept = SettingsToKeep(s_);
  Newbeat1Click(s_, host_, kept);

  auto fresh = std::make_unique<EngineState>();
  ApplyStartValues(*fresh);
  ClearGrid(*fresh);
  // Comparing the encoded beats covers all that the encoding stores in one check. The file name,
  // the voices and the effect switches are checked one by one below.
  EXPECT_EQ(EncodeBeat(BeatOfState(s_)), EncodeBeat(BeatOfState(*fresh)));
  EXPECT_TRUE(s_.song.currentBeatFile.empty());
  EXPECT_FALSE(s_.render.voices[0].active);
  EXPECT_FALSE(s_.render.stutterOn || s_.render.reverseActive || s_.render.reverseArmed ||
               s_.render.reverseReleased || s_.render.flangerOn);
  EXPECT_TRUE(s_.render.barErasePending);
  EXPECT_EQ(s_.song.ticksPerBar, 128);
  // Still at Play()'s position: New Beat does not restart, unlike loading.
  EXPECT_EQ(s_.render.transport.bar, 5);  // the clock wraps it at the bar's end
  EXPECT_EQ(s_.render.transport.tick, 17);
  EXPECT_EQ(s_.bufferSize, 2000);
  EXPECT_EQ(host_.Count("StopSound"), 0);
  EXPECT_EQ(host_.Count("Restart"), 0);
  EXPECT_EQ(host_.calls.back(), "Refresh 11");
}

TEST_F(BeatCommands, LoadBeatLoadsSelectsTheGrooveAndRestartsFromTheTop) {
  const int groove = ShortBarGroove(s_);
  // Stops the test before -1 could be used as an index below.
  ASSERT_GE(groove, 0);
  const std::string path = WriteSomeBeat(dir_, "a.tambo", groove);
  Play();
  s_.song.currentBeatFile = "previous.tambo";
  host_.openAnswer = path;

  Loadbeat1Click(s_, host_);

  ASSERT_EQ(host_.dialogs.size(), 1u);
  EXPECT_EQ(host_.dialogs[0].title, "Load Beat");
  EXPECT_EQ(host_.dialogs[0].defaultExtension, "tambo");
  EXPECT_EQ(host_.dialogs[0].filter, kBeatFilter);
  EXPECT_EQ(host_.dialogs[0].fileName, "previous.tambo");
  EXPECT_EQ(s_.song.currentBeatFile, path);
  EXPECT_EQ(s_.song.tempo, 133);
  EXPECT_EQ(s_.song.beatGrid[6][0], 7);
  EXPECT_EQ(s_.song.grooveIndex, groove);
  // Shows that the groove was applied to the song's bar length and not just stored as an index.
  EXPECT_EQ(s_.song.ticksPerBar, s_.grooves[groove].ticksPerBar);
  EXPECT_TRUE(s_.render.barErasePending);
  EXPECT_EQ(s_.render.transport.bar, 0);
  EXPECT_EQ(s_.render.transport.tick, 0);
  // The sound must stop before the dialog opens, and the busy cursor covers the reading alone, not
  // the time the user spends choosing. What follows these four calls is left open, except for the
  // one full refresh and the closing restart.
  const std::vector<std::string> order = {"StopSound", "Open Load Beat", "Busy on", "Busy off"};
  EXPECT_TRUE(std::equal(order.begin(), order.end(), host_.calls.begin()));
  EXPECT_EQ(host_.calls.back(), "Restart");
  EXPECT_EQ(host_.Count("Refresh 11"), 1);
}

TEST_F(BeatCommands, CancelledLoadStillSelectsTheGrooveAndRestarts) {
  Play();
  s_.song.grooveIndex = ShortBarGroove(s_);  // changed, not yet applied
  s_.song.currentBeatFile = "kept.tambo";
  // openAnswer was never set, and the host returns that as a cancelled dialog.
  Loadbeat1Click(s_, host_);
  EXPECT_EQ(s_.song.currentBeatFile, "kept.tambo");
  // The groove index was changed without calling SelectGroove, so the new bar length can only come
  // from the cancelled command.
  EXPECT_EQ(s_.song.ticksPerBar, s_.grooves[s_.song.grooveIndex].ticksPerBar);
  EXPECT_TRUE(s_.render.barErasePending);
  EXPECT_EQ(s_.render.transport.bar, 0);
  EXPECT_EQ(host_.Count("Busy on"), 0);
  EXPECT_EQ(host_.Count("Refresh 11"), 1);
  EXPECT_EQ(host_.calls.front(), "StopSound");
  EXPECT_EQ(host_.calls.back(), "Restart");
}

TEST_F(BeatCommands, LoadingAMissingNameKeepsItForTheNextSave) {
  const std::string path = dir_ / "new.tambo";
  host_.openAnswer = path;
  const BeatBytes before = EncodeBeat(BeatOfState(s_));
  Loadbeat1Click(s_, host_);
  EXPECT_EQ(EncodeBeat(BeatOfState(s_)), before);
  EXPECT_TRUE(host_.Messages().empty());
  // The name is taken although no such file exists, so the save below writes to it without asking
  // for one.
  EXPECT_EQ(s_.song.currentBeatFile, path);

  Savebeat1Click(s_, host_);
  EXPECT_EQ(ReadBytes(path), EncodeBeatFile(BeatOfState(s_)));
  // The entry is the host's "Save " followed by the dialog's title "Save Beat".
  EXPECT_EQ(host_.Count("Save Save Beat"), 0);
}

// Installed, the user's kit folder comes before the shipped kits, so a kit imported there moves
// every shipped kit to the next digit key. A beat saved on "Analog" before still opens on it.
TEST_F(BeatCommands, ABeatOpensOnItsKitAfterAKitIsImportedBeforeIt) {
  const std::filesystem::path user = dir_ / "user";
  const std::filesystem::path shipped = dir_ / "shipped";
  std::filesystem::create_directories(user);
  std::filesystem::create_directories(shipped);
  // A kit file here is a line with the kit's name and then one sample line for each pad, all
  // naming the same short wave beside it: 64 bytes of 16-bit mono, so 32 frames.
  const auto WriteKit = [](const std::filesystem::path& file, const std::string& name) {
    testing::WriteBytes(file.parent_path() / "hit.wav",
                        testing::PcmWave(1, 44100, 16, Bytes(64, 1)));
    std::ofstream kit(file, std::ios::binary);
    kit << name << '\n';
    for (int pad = 0; pad < kPadCount; ++pad) kit << "hit.wav\n";
  };
  WriteKit(shipped / "1-analog.kit", "Analog");
  WriteKit(shipped / "2-acoustic.kit", "Acoustic");
  // The order of the folders sets the order of the kits. The user folder is still empty, so Analog
  // is kit 0 when the beat is saved.
  s_.soundsFolders = {user.string() + "/", shipped.string() + "/"};
  LoadKits(s_, host_);
  s_.song.kitIndex = 0;
  host_.saveAnswer = dir_ / "analog.tambo";
  Savebeatas1Click(s_, host_);

  WriteKit(user / "TR808EmulationKit.kit", "TR808EmulationKit");
  LoadKits(s_, host_);  // as at the next start
  ASSERT_EQ(s_.kits->kitCount, 3);
  ASSERT_EQ(s_.kits->kitNames[0], "TR808EmulationKit");
  // The kits are now the imported one at 0, Analog at 1 and Acoustic at 2. Starting from 2 makes
  // the expected 1 differ both from the current kit and from the index 0 at which the beat was
  // saved, so neither leaving the kit alone nor trusting the old index would pass.
  s_.song.kitIndex = 2;
  host_.openAnswer = dir_ / "analog.tambo";
  Loadbeat1Click(s_, host_);
  EXPECT_EQ(s_.song.kitIndex, 1);
  EXPECT_EQ(s_.kits->kitNames[s_.song.kitIndex], "Analog");
  EXPECT_TRUE(host_.Messages().empty());
}

TEST_F(BeatCommands, FailedLoadKeepsTheBeatAndTheChosenName) {
  const std::string path = dir_ / "short.tambo";
  // 100 bytes are fewer than the 18464 a beat file needs, so the load fails on the length before
  // any content matters.
  testing::WriteBytes(path, Bytes(100, 0));
  host_.openAnswer = path;
  s_.song.beatGrid[1][1] = 2;
  Loadbeat1Click(s_, host_);
  EXPECT_EQ(s_.song.beatGrid[1][1], 2);
  EXPECT_EQ(s_.song.currentBeatFile, path);
  EXPECT_EQ(host_.Messages(), std::vector<std::string>{"Error: \"" + path +
                                                       "\" is too short for a beat file (100 "
                                                       "bytes of 18464)."});
  EXPECT_EQ(host_.calls.back(), "Restart");
}

TEST_F(BeatCommands, SaveAsProposesGroovyAndAsksOnlyForAnExistingFile) {
  const std::string path = dir_ / "fresh.tambo";
  host_.saveAnswer = path;
  s_.song.currentBeatFile = "loaded.tambo";
  Savebeatas1Click(s_, host_);
  ASSERT_EQ(host_.dialogs.size(), 1u);
  EXPECT_EQ(host_.dialogs[0].title, "Save Beat");
  // The proposal is fixed and does not follow the loaded name, unlike the load dialog, which
  // offers the current file.
  EXPECT_EQ(host_.dialogs[0].fileName, "Groovy.tambo");
  EXPECT_EQ(host_.dialogs[0].defaultExtension, "tambo");
  EXPECT_EQ(host_.dialogs[0].filter, kBeatFilter);
  EXPECT_EQ(host_.Count(kOverwrite), 0);
  EXPECT_EQ(s_.song.currentBeatFile, path);
  EXPECT_EQ(ReadBytes(path), EncodeBeatFile(BeatOfState(s_)));
  EXPECT_EQ(host_.calls.front(), "StopSound");
  EXPECT_EQ(host_.calls.back(), "Restart");
}

TEST_F(BeatCommands, SaveAsOverAnExistingFileFollowsTheAnswer) {
  for (const bool yes : {false, true}) {
    const std::string path = WriteSomeBeat(dir_, "exists.tambo", 0);
    const Bytes before = ReadBytes(path);
    // A host of its own for each round, so that the count of questions starts at zero.
    RecordingCommandHost host(&s_);
    host.saveAnswer = path;
    host.yesNoAnswer = yes;
    s_.song.currentBeatFile = "kept.tambo";
    Savebeatas1Click(s_, host);
    EXPECT_EQ(host.Count(kOverwrite), 1);
    // The file holds tempo 133 and other settings the engine lacks, so an overwrite is bound to
    // change its bytes.
    EXPECT_EQ(ReadBytes(path) == before, !yes);
    EXPECT_EQ(s_.song.currentBeatFile, yes ? path : "kept.tambo");
    EXPECT_EQ(host.calls.back(), "Restart");
  }
}

TEST_F(BeatCommands, CancelledSaveAsKeepsTheLoadedNameForSave) {
  const std::string path = WriteSomeBeat(dir_, "a.tambo", 0);
  host_.openAnswer = path;
  Loadbeat1Click(s_, host_);
  Savebeatas1Click(s_, host_);  // cancelled
  EXPECT_EQ(s_.song.currentBeatFile, path);
  s_.song.tempo = 99;
  Savebeat1Click(s_, host_);
  // Reading 99 back from the loaded path proves that the cancelled dialog did not take the name
  // away from Save.
  EXPECT_EQ(ReadBeatFile(path)->tempo, 99);
}

TEST_F(BeatCommands, SaveWithoutANameActsAsSaveAs) {
  host_.saveAnswer = dir_ / "Groovy.tambo";
  Savebeat1Click(s_, host_);
  EXPECT_EQ(host_.Count("Save Save Beat"), 1);
  // Falling through to Save As stops the sound once, not once for each command.
  EXPECT_EQ(host_.Count("StopSound"), 1);
  EXPECT_EQ(s_.song.currentBeatFile, dir_ / "Groovy.tambo");
}

TEST_F(BeatCommands, SaveWithANameWritesWithoutSilencing) {
  const std::string path = WriteSomeBeat(dir_, "a.tambo", 0);
  s_.song.currentBeatFile = path;
  s_.song.tempo = 77;
  Play();
  Savebeat1Click(s_, host_);
  EXPECT_EQ(ReadBeatFile(path)->tempo, 77);
  // The whole list is compared, so a stop, a restart, a refresh or a dialog would fail the test.
  // The bar checked next would also be 0 after a restart, as this host resets the engine's
  // transport.
  EXPECT_EQ(host_.calls, (std::vector<std::string>{"Busy on", "Busy off"}));
  EXPECT_EQ(s_.render.transport.bar, 5);
}

TEST_F(BeatCommands, SaveAsOverAReadOnlyFileFailsAndKeepsIt) {
  const std::string path = WriteSomeBeat(dir_, "locked.tambo", 0);
  // The host answers yes unless told otherwise, so the overwrite question is passed and the
  // failure comes from the writing itself.
  std::filesystem::permissions(path, std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::remove);
  const Bytes before = ReadBytes(path);
  host_.saveAnswer = path;
  Savebeatas1Click(s_, host_);
  EXPECT_EQ(host_.Messages(), std::vector<std::string>{"Error: could not create file!"});
  EXPECT_EQ(ReadBytes(path), before);
  EXPECT_EQ(s_.song.currentBeatFile, path);
  EXPECT_EQ(host_.calls.back(), "Restart");
  // The busy cursor must be switched off on the failing path too.
  EXPECT_EQ(host_.Count("Busy on"), host_.Count("Busy off"));
}

TEST_F(BeatCommands, CommandLineOpensTheBeatItNames) {
  // The blank in the folder's name makes an unquoted path arrive as two parameters, "<dir>/My" and
  // "Beats/Groovy.tambo", which have to be joined with a blank again.
  std::filesystem::create_directory(dir_ / "My Beats");
  const std::string spaced = WriteSomeBeat(dir_, "My Beats/Groovy.tambo", 0);
  const std::string lower = WriteSomeBeat(dir_, "groovy.tambo", 0);
  // Differs from the name above in case alone, so the two are separate files on a case-sensitive
  // file system; both must open, whatever the case of the extension.
  const std::string upper = WriteSomeBeat(dir_, "GROOVY.TAMBO", 0);
  // A complete, valid beat, so its refusal below is due to the extension and not to the contents.
  const std::string other = WriteSomeBeat(dir_, "beat.bin", 0);
  struct Case {
    std::vector<std::string> parameters;
    bool loads;
  };
  const Case cases[] = {
      {{}, false},
      {{dir_ / "My", "Beats/Groovy.tambo"}, true},  // an unquoted path split at its blank
      {{lower}, true},                              // a file manager's double click
      {{upper}, true},
      {{dir_ / "missing.tambo"}, false},
      {{dir_ / "My", "beats/groovy.TAMBO"}, false},  // case matters in file names here
      {{other}, false},
  };
  for (const Case& c : cases) {
    // A new engine for each case, so that a tempo of 133 cannot be left over from the case before.
    auto s = testing::MakeEngine(quiet_, 0);
    RecordingCommandHost host(s.get());
    host.parameters = c.parameters;
    OpenCommandLineBeat(*s, host);
    EXPECT_EQ(s->song.tempo == 133, c.loads) << (c.parameters.empty() ? "" : c.parameters[0]);
    // A beat from the command line does not become the current file, so the next Save acts as Save
    // As.
    EXPECT_TRUE(s->song.currentBeatFile.empty());
    EXPECT_FALSE(s->render.barErasePending);
    // A missing file or a foreign extension passes without a message; the next test shows that an
    // unreadable beat does not.
    EXPECT_TRUE(host.calls.empty());
  }
}

TEST_F(BeatCommands, CommandLineBeatThatCannotBeReadIsReported) {
  const std::string path = dir_ / "broken.tambo";
  testing::WriteBytes(path, Bytes(10, 1));
  host_.parameters = {path};
  OpenCommandLineBeat(s_, host_);
  EXPECT_EQ(host_.Messages(), std::vector<std::string>{"Error: \"" + path +
                                                       "\" is too short for a beat file (10 "
                                                       "bytes of 18464)."});
  // Still the start tempo: the failed read changed nothing here.
  EXPECT_EQ(s_.song.tempo, 100);
}

}  // namespace
}  // namespace tamboro
