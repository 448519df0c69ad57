// The MIDI input's parts that need no MIDI system: which messages are note-ons, which port
// names are the same port, and how TAMBORO_MIDI values and a missing JACK server or ALSA
// sequencer are answered. The JACK input itself is played end to end in tests/e2e.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "platform/MidiInput.h"
#include "platform/MidiInputFactory.h"
#include "platform/TamboroError.h"
#include "platform/TwinNotes.h"
#include "support/JackStore.h"

namespace tamboro {
namespace {

struct MessageCase {
  const char* name;
  std::vector<unsigned char> bytes;
  bool noteOn;
  uint8_t note, velocity;
};
void PrintTo(const MessageCase& c, std::ostream* os) { *os << c.name; }

class NoteOns : public ::testing::TestWithParam<MessageCase> {};

TEST_P(NoteOns, AreTakenFromNoteOnsWithAVelocityOnly) {
  const MessageCase& c = GetParam();
  MidiNote note{99, 99};
  EXPECT_EQ(NoteOnOf(c.bytes.data(), c.bytes.size(), note), c.noteOn);
  if (c.noteOn) {
    EXPECT_EQ(note.note, c.note);
    EXPECT_EQ(note.velocity, c.velocity);
  } else {
    EXPECT_EQ(note.note, 99);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Messages, NoteOns,
    ::testing::Values(MessageCase{"drum_channel", {0x99, 36, 100}, true, 36, 100},
                      MessageCase{"first_channel", {0x90, 38, 1}, true, 38, 1},
                      MessageCase{"last_channel_loudest", {0x9F, 42, 127}, true, 42, 127},
                      MessageCase{"any_note", {0x92, 60, 64}, true, 60, 64},
                      MessageCase{"velocity_0_is_a_note_off", {0x99, 36, 0}, false, 0, 0},
                      MessageCase{"note_off", {0x89, 36, 64}, false, 0, 0},
                      MessageCase{"poly_pressure", {0xA9, 36, 64}, false, 0, 0},
                      MessageCase{"control_change", {0xB0, 7, 100}, false, 0, 0},
                      MessageCase{"program_change", {0xC0, 5}, false, 0, 0},
                      MessageCase{"cut_short", {0x99, 36}, false, 0, 0},
                      MessageCase{"empty", {}, false, 0, 0},
                      MessageCase{"data_byte_out_of_range", {0x99, 0x80, 64}, false, 0, 0},
                      MessageCase{"velocity_out_of_range", {0x99, 36, 0x80}, false, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// A controller connected to both of the input's ports sends each note to both: the second of
// each pair is dropped, and nothing else is.
struct TwinCase {
  const char* what;
  std::vector<std::tuple<int, uint8_t, uint8_t, int64_t>> taken;  // source, note, velocity, ms
  std::vector<bool> twins;
};

TEST(TwinNotes, EachSourceIsTakenOnce) {
  const std::vector<TwinCase> cases = {
      {"a note from both", {{0, 38, 100, 0}, {1, 38, 100, 1}}, {false, true}},
      {"the connection's copy first", {{1, 38, 100, 0}, {0, 38, 100, 0}}, {false, true}},
      {"a roll from one source", {{0, 38, 100, 0}, {0, 38, 100, 1}, {0, 38, 100, 2}},
       {false, false, false}},
      {"a roll from both",
       {{0, 38, 100, 0}, {1, 38, 100, 0}, {0, 38, 100, 3}, {1, 38, 100, 3}},
       {false, true, false, true}},
      {"another velocity", {{0, 38, 100, 0}, {1, 38, 90, 0}}, {false, false}},
      {"another note", {{0, 38, 100, 0}, {1, 36, 100, 0}}, {false, false}},
      {"too far apart", {{0, 38, 100, 0}, {1, 38, 100, 50}}, {false, false}},
  };
  for (const TwinCase& c : cases) {
    TwinNotes twins;
    std::vector<bool> got;
    for (const auto& [source, key, velocity, ms] : c.taken) {
      MidiNote note;
      note.note = key;
      note.velocity = velocity;
      note.timeNs = 1'000'000'000 + ms * 1'000'000;
      got.push_back(twins.IsTwin(source, note));
    }
    EXPECT_EQ(got, c.twins) << c.what;
  }
}

TEST(MidiPorts, AreTheSameWhateverTheirAlsaNumbers) {
  EXPECT_TRUE(SamePort("nanoPAD2:nanoPAD2 MIDI 1 24:0", "nanoPAD2:nanoPAD2 MIDI 1 24:0"));
  EXPECT_TRUE(SamePort("nanoPAD2:nanoPAD2 MIDI 1 24:0", "nanoPAD2:nanoPAD2 MIDI 1 28:0"));
  EXPECT_TRUE(SamePort("system:midi_capture_1", "system:midi_capture_1"));
  EXPECT_FALSE(SamePort("nanoPAD2:nanoPAD2 MIDI 1 24:0", "nanoPAD2:nanoPAD2 MIDI 2 24:1"));
  EXPECT_FALSE(SamePort("system:midi_capture_1", "system:midi_capture_2"));
  EXPECT_FALSE(SamePort("Kit 24:0", ""));
}

TEST(MidiInputs, NoneHasNoPortAndNoNote) {
  auto input = CreateMidiInput("none");
  EXPECT_EQ(input->Name(), "none");
  EXPECT_TRUE(input->Ports().empty());
  EXPECT_NO_THROW(input->Connect(""));
  EXPECT_THROW(input->Connect("system:midi_capture_1"), TamboroError);
  EXPECT_EQ(input->ConnectedPort(), "");
  MidiNote note;
  EXPECT_FALSE(input->TakeNote(note));
}

TEST(MidiInputs, AnUnknownValueSaysWhichAreKnown) {
  try {
    CreateMidiInput("oss");
    FAIL() << "no error";
  } catch (const TamboroError& e) {
    EXPECT_STREQ(e.what(), "TAMBORO_MIDI=oss names no MIDI input (auto, alsa, jack, none)");
  }
}

// Points libjack at a server that does not run, for the lifetime of the object.
class NoJackServer {
 public:
  NoJackServer() {
    test::RemoveHalfMadeJackStore();
    const char* old = std::getenv("JACK_DEFAULT_SERVER");
    if (old) old_ = old;
    setenv("JACK_DEFAULT_SERVER", ("tamboro-absent-" + std::to_string(getpid())).c_str(), 1);
  }
  ~NoJackServer() {
    if (old_.empty())
      unsetenv("JACK_DEFAULT_SERVER");
    else
      setenv("JACK_DEFAULT_SERVER", old_.c_str(), 1);
    unsetenv("TAMBORO_MIDI");
  }

 private:
  std::string old_;
};

bool HasSequencer() { return access("/dev/snd/seq", R_OK | W_OK) == 0; }

// What reaches stderr when the window's MIDI input is made with TAMBORO_MIDI=`value`, and the
// input made. Berkeley DB's own lines are left out: every JACK client joins the machine's one
// JACK metadata store, and one started while another process (a test's jackd, a GUI test's
// probe) is creating that store is told so by Berkeley DB itself, past libjack's reporting.
std::string StartWith(const char* value, std::unique_ptr<MidiInput>& input) {
  setenv("TAMBORO_MIDI", value, 1);
  ::testing::internal::CaptureStderr();
  input = CreateMidiInputFromEnvironment();
  const std::string printed = ::testing::internal::GetCapturedStderr();
  std::string ours;
  for (size_t start = 0; start < printed.size();) {
    const size_t end = std::min(printed.find('\n', start), printed.size() - 1) + 1;
    if (printed.compare(start, 3, "BDB") != 0) ours += printed.substr(start, end - start);
    start = end;
  }
  return ours;
}

TEST(MidiInputs, WithoutAJackServerJackIsOffInOneLine) {
  NoJackServer absent;
  EXPECT_FALSE(JackServerRuns());
  std::unique_ptr<MidiInput> input;
  EXPECT_EQ(StartWith("jack", input), "tamboro: MIDI input off: no JACK server is running\n");
  EXPECT_EQ(input->Name(), "none");
}

TEST(MidiInputs, WithoutTheAlsaSequencerAlsaIsOffInOneLine) {
  if (std::filesystem::exists("/dev/snd/seq")) GTEST_SKIP() << "this machine has an ALSA sequencer";
  NoJackServer absent;
  for (const char* value : {"alsa", "auto"}) {
    std::unique_ptr<MidiInput> input;
    EXPECT_EQ(StartWith(value, input),
              "tamboro: MIDI input off: the ALSA sequencer cannot be opened: /dev/snd/seq: No "
              "such file or directory\n")
        << value;
    EXPECT_EQ(input->Name(), "none");
  }
}

// On a desktop the sequencer is there: the input opens and lists its ports.
TEST(MidiInputs, WithTheAlsaSequencerAlsaOpens) {
  if (!HasSequencer()) GTEST_SKIP() << "this machine has no ALSA sequencer";
  std::unique_ptr<MidiInput> input;
  EXPECT_EQ(StartWith("alsa", input), "");
  EXPECT_EQ(input->Name(), "alsa");
  EXPECT_NO_THROW(input->Ports());
}

}  // namespace
}  // namespace tamboro
