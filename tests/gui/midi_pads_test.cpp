// MIDI pads: notes from a MIDI input play and record their pads through the same function as
// the pad keys, from the first frame of the next period the card asks for; the controller is
// chosen in Options -> MIDI input and connected again at the next start.

#include <QActionGroup>
#include <algorithm>
#include <fstream>

#include "AppFixture.h"
#include "commands/Settings.h"
#include "platform/ManualMidiInput.h"

namespace tamboro::testing {
namespace {

constexpr char kPadKit[] = "nanoPAD2:nanoPAD2 MIDI 1 24:0";
constexpr char kDrums[] = "Drums & Pads:out";

class MidiPads : public AppTest {
 protected:
  void BeforeShow() override {
    auto input = std::make_unique<ManualMidiInput>(std::vector<std::string>{kPadKit, kDrums});
    midi_ = input.get();
    main().AttachMidiInput(std::move(input));
  }

  // No metronome, no echo, no voice left from the start.
  void Quiet() {
    s().song.metronomeOn = false;
    s().song.delayOn = false;
    ClearVoices(s());
  }

  // A note-on on the drum channel, as a controller sends it.
  void Note(uint8_t note, uint8_t velocity = 64) { midi_->Send({0x99, note, velocity}); }
  // The card asks for its next frame: the notes that arrived are played right before it.
  void PlayOneFrame() { ASSERT_EQ(device().Pull(1).size(), 2u); }

  // Everything a live hit changes, to compare the key's hit with the note's.
  struct Take {
    std::vector<int> hits;
    bool carried, erasePending, enabled;
    std::vector<double> velocities;
    bool operator==(const Take&) const = default;
  };
  Take TakeOf(int pad) {
    Take take{Hits(pad),
              s().render.noteCarriedOver,
              s().render.barErasePending,
              s().song.padEnabled[pad - 1],
              {}};
    for (const TVoice& v : s().render.voices)
      if (v.active && v.sampleIndex == pad) take.velocities.push_back(v.velocity);
    return take;
  }

  QMenu* OpenMidiMenu() {
    auto* menu = main().findChild<QMenu*>("MIDIinput1");
    EXPECT_NE(menu, nullptr);
    menu->popup(main().mapToGlobal(QPoint(20, 20)));
    EXPECT_TRUE(QTest::qWaitForWindowExposed(menu));
    return menu;
  }
  // The items' texts and which is checked, as the menu shows them.
  std::vector<std::pair<std::string, bool>> Items(QMenu* menu) {
    std::vector<std::pair<std::string, bool>> items;
    for (QAction* action : menu->actions())
      items.emplace_back(action->text().toStdString(), action->isChecked());
    return items;
  }
  void Choose(QMenu* menu, int index) {
    QAction* action = menu->actions().at(index);
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
  }

  ManualMidiInput* midi_ = nullptr;
};

TEST_F(MidiPads, ANoteSoundsFromTheFirstFrameOfTheNextPeriod) {
  Quiet();
  ASSERT_TRUE(Silent(device().Pull())) << "silent before the note";
  Note(36);
  QCoreApplication::processEvents();
  EXPECT_TRUE(Hits(7).empty()) << "before the period";
  const std::vector<int16_t> heard = device().Pull();
  EXPECT_EQ(Hits(7).size(), 1u);
  // The kick's sample (value 7000 in the test kit) starts the period.
  ASSERT_FALSE(heard.empty());
  EXPECT_NE(heard[0], 0);
}

TEST_F(MidiPads, BackspaceTakesBackANoteWithTheEraseItMadeAndShiftBackspaceRedoesIt) {
  Quiet();
  s().song.beatGrid[6][101] = 7;  // an old take, off the quantize grid
  s().render.barErasePending = true;
  Note(36);
  PlayOneFrame();
  const std::vector<int> noted = Hits(7);
  ASSERT_EQ(noted.size(), 1u);
  ASSERT_NE(noted[0], 101);
  Hit(Qt::Key_Backspace);
  EXPECT_EQ(Hits(7), std::vector<int>{101});
  Hit(Qt::Key_Backspace, Qt::ShiftModifier);
  EXPECT_EQ(Hits(7), noted);
}

TEST_F(MidiPads, VelocityIsTheNotesOver128AndSixtyFourSoundsLikeAKey) {
  Hit(Qt::Key_Q);
  const std::vector<double> key = TakeOf(1).velocities;
  ASSERT_EQ(key.size(), 1u);
  ClearVoices(s());
  for (uint8_t velocity : {1, 64, 127}) {
    Note(42, velocity);
    PlayOneFrame();
    EXPECT_EQ(TakeOf(1).velocities, std::vector<double>{velocity / 128.0}) << int{velocity};
    ClearVoices(s());
  }
  EXPECT_EQ(key, std::vector<double>{64 / 128.0});
}

TEST_F(MidiPads, AVelocitySixtyFourNoteSoundsTheSamePeriodAsTheKey) {
  Quiet();
  Hit(Qt::Key_Q);
  const std::vector<int16_t> byKey = device().Pull();
  ASSERT_FALSE(Silent(byKey)) << "the key's hit sounds in the next period";
  // The test kit's samples are shorter than a period: silence follows.
  ASSERT_TRUE(Silent(device().Pull())) << "silent before the note";
  Note(42, 64);
  EXPECT_EQ(device().Pull(), byKey);
}

// The rendering takes the notes and touches no widget: a pad that a note switches on is shown
// by the lamp timer once the period that sounds it has been played, never before.
TEST_F(MidiPads, APadANoteSwitchesOnIsShownOnceItsHitHasBeenPlayed) {
  Quiet();
  s().song.padEnabled[6] = false;
  main().RefreshDisplay(false, true);
  ASSERT_TRUE(Silent(device().Pull()));
  ShowLamps();
  ASSERT_FALSE(Visible("z_on"));
  Note(36);
  QCoreApplication::processEvents();
  ShowLamps();
  EXPECT_FALSE(Visible("z_on")) << "shown before the note was played";
  ASSERT_FALSE(Silent(device().Pull()));
  EXPECT_TRUE(s().song.padEnabled[6]) << "switched on with the note";
  EXPECT_FALSE(Visible("z_on")) << "shown by the rendering itself";
  ShowLamps();
  EXPECT_TRUE(Visible("z_on"));
}

struct HitCase {
  const char* name;
  int quantize, barCount, bar, tick;
  bool erasePending, muted;
};
void PrintTo(const HitCase& c, std::ostream* os) { *os << c.name; }

class MidiPadsLikeKeys : public MidiPads, public ::testing::WithParamInterface<HitCase> {
 protected:
  // The same start for both: an old take off the grid in every bar of the low tom's row.
  void Arrange() {
    const HitCase& c = GetParam();
    for (int column = 0; column < kGridColumns; ++column) s().song.beatGrid[2][column] = kEmptyCell;
    for (int bar = 0; bar < c.barCount; ++bar) s().song.beatGrid[2][bar * 128 + 51] = 3;
    s().song.quantize = c.quantize;
    s().song.barCount = c.barCount;
    s().render.transport.bar = c.bar;
    s().render.transport.tick = c.tick;
    s().render.barErasePending = c.erasePending;
    s().render.noteCarriedOver = false;
    s().song.padEnabled[2] = !c.muted;
    s().render.transport.tickFramesLeft = s().render.tickLengths[c.tick];
    ClearVoices(s());
  }
};

// Both are followed by the same frame played: the key's hit sounds in it, the note is taken
// right before it.
TEST_P(MidiPadsLikeKeys, ANoteRecordsAndSwitchesOnAsItsPadsKeyDoes) {
  Arrange();
  Hit(Qt::Key_E);
  PlayOneFrame();
  const Take byKey = TakeOf(3);
  EXPECT_TRUE(byKey.enabled);
  Arrange();
  main().RefreshDisplay(false, true);
  ASSERT_EQ(Visible("e_on"), !GetParam().muted);
  Note(47);
  PlayOneFrame();
  EXPECT_EQ(TakeOf(3), byKey);
  ShowLamps();
  EXPECT_TRUE(Visible("e_on"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MidiPadsLikeKeys,
    ::testing::Values(HitCase{"unquantized", 0, 2, 1, 77, false, false},
                      HitCase{"rounded_back", 8, 1, 0, 4, false, false},
                      HitCase{"rounded_forward_erases_its_bar", 8, 2, 0, 12, true, false},
                      HitCase{"carried_into_the_next_bar", 32, 2, 0, 125, true, false},
                      HitCase{"carried_past_the_loop", 32, 4, 3, 125, true, false},
                      HitCase{"muted_pad_switched_on", 16, 1, 0, 40, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MidiPads, NotesAndHeldKeysNeverBlockEachOther) {
  Press(Qt::Key_Q);
  ASSERT_EQ(main().heldKeyCount(), 1);
  Note(42);
  PlayOneFrame();
  EXPECT_EQ(VoicesOn(1), 2) << "a held key does not block its note";
  EXPECT_EQ(main().heldKeyCount(), 1) << "a note holds no key";
  Release(Qt::Key_Q);
  Note(42);
  PlayOneFrame();
  Press(Qt::Key_Q);
  EXPECT_EQ(VoicesOn(1), 4) << "a note does not block its key";
  // A full held-key table blocks every key, and no note.
  s().keyMap = "QWEASDZXC";
  for (uint16_t extra :
       {'F', 'G', 'H', 'J', 'K', 'L', 'M', 'O', 'P', 'I', 'U', 'T', 'R', 'Y', 'B'}) {
    s().keyMap[1] = static_cast<char>(extra);
    uint16_t key = extra;
    main().FormKeyDown(key, 0);
  }
  ASSERT_EQ(main().heldKeyCount(), 16);
  Note(38);
  PlayOneFrame();
  EXPECT_EQ(VoicesOn(8), 1);
}

TEST_F(MidiPads, NoteOffsUnmappedNotesAndOtherMessagesPlayNothing) {
  const std::vector<std::vector<unsigned char>> ignored = {
      {0x89, 36, 64},  {0x99, 36, 0}, {0x99, 60, 100}, {0x99, 34, 100}, {0x99, 57, 100},
      {0xB9, 36, 100}, {0xC9, 36},    {0xE9, 0, 64},   {0xA9, 36, 100}};
  for (const auto& message : ignored) midi_->Send(message);
  PlayOneFrame();
  for (int pad = 1; pad <= kPadCount; ++pad) {
    EXPECT_TRUE(Hits(pad).empty()) << pad;
    EXPECT_EQ(VoicesOn(pad), 0) << pad;
  }
}

TEST_F(MidiPads, TheMenuListsNoneAndThePortsAndRemembersTheChoice) {
  EXPECT_EQ(midi_->ConnectCalls(), 0) << "nothing stored, nothing connected";
  QMenu* menu = OpenMidiMenu();
  using Listed = std::vector<std::pair<std::string, bool>>;
  EXPECT_EQ(Items(menu), (Listed{{"None", true}, {kPadKit, false}, {"Drums && Pads:out", false}}));
  Choose(menu, 2);
  EXPECT_EQ(midi_->ConnectedPort(), kDrums);
  EXPECT_EQ(ReadTextSetting(s().settingsPath, "midiInput"), kDrums);

  // A controller plugged in since: the list is made when the menu opens.
  midi_->SetPorts({kPadKit, "Pads 2:in 30:0", kDrums});
  menu = OpenMidiMenu();
  EXPECT_EQ(Items(menu), (Listed{{"None", false},
                                 {kPadKit, false},
                                 {"Pads 2:in 30:0", false},
                                 {"Drums && Pads:out", true}}));
  Choose(menu, 0);
  EXPECT_EQ(midi_->ConnectedPort(), "");
  EXPECT_EQ(ReadTextSetting(s().settingsPath, "midiInput"), "");
  EXPECT_EQ(ReadSetting(s().settingsPath, "bufferSize", -1), -1) << "only its own key is written";
}

TEST_F(MidiPads, APortThatCannotBeConnectedIsReportedInOneLineAndNotStored) {
  QMenu* menu = OpenMidiMenu();
  midi_->SetPorts({kPadKit});  // the other one is unplugged while the menu is open
  ::testing::internal::CaptureStderr();
  Choose(menu, 2);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "tamboro: MIDI input: there is no MIDI port Drums & Pads:out\n");
  EXPECT_EQ(midi_->ConnectedPort(), "");
  EXPECT_EQ(ReadTextSetting(s().settingsPath, "midiInput"), "");
}

struct StoredCase {
  const char* name;
  const char* stored;
  const char* connected;
};
void PrintTo(const StoredCase& c, std::ostream* os) { *os << c.name; }

class MidiPadsStored : public MidiPads, public ::testing::WithParamInterface<StoredCase> {
 protected:
  void BeforeShow() override {
    std::ofstream(appDir() / "settings.ini")
        << "[Tamboro]\nmidiInput=" << GetParam().stored << "\n";
    MidiPads::BeforeShow();
  }
};

TEST_P(MidiPadsStored, TheStoredPortIsConnectedAtStartWhenItIsThere) {
  EXPECT_EQ(midi_->ConnectedPort(), GetParam().connected);
  // A port that is missing stays stored for the next start.
  EXPECT_EQ(ReadTextSetting(s().settingsPath, "midiInput"), GetParam().stored);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MidiPadsStored,
    ::testing::Values(StoredCase{"same_name", "nanoPAD2:nanoPAD2 MIDI 1 24:0", kPadKit},
                      StoredCase{"plugged_in_again", "nanoPAD2:nanoPAD2 MIDI 1 20:0", kPadKit},
                      StoredCase{"missing", "Other:out", ""}, StoredCase{"none", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tamboro::testing
