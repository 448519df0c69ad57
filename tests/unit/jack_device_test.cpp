// Tamboro's own JACK client against a private jackd on its dummy driver: its ports, the
// server's rate and period, note-ons of its MIDI port at their frames, the samples on its
// outputs, a period changed while playing, and a server that goes away. Every measure is in
// JACK's frames (the frame at the start of each cycle, which the server keeps), never in wall
// time: on a starved machine cycles come late but keep their frames, and a cycle the client
// missed shows as an xrun the device counted.
#include <gtest/gtest.h>
#include <jack/jack.h>
#include <jack/midiport.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/JackDevice.h"
#include "platform/QuietJackClient.h"
#include "support/AudioTestSupport.h"
#include "support/JackServer.h"
#include "support/JackStore.h"

namespace tamboro {
namespace {

using std::chrono::seconds;

// A guard against a broken client hanging the test, not a measure: a starved machine may
// take long over a second of JACK's frames.
constexpr auto kGuard = seconds(60);

// The sample the source renders at its frame `k` on the left; the right carries its negation.
// Every frame differs from its neighbours, so a gap or a repeat shows.
int16_t SignalSample(uint64_t k) { return static_cast<int16_t>(k % 30000 + 1); }

// What the source was asked for, in order: a Render of `frames`, or a note (frames 0). `cycle`
// is JACK's frame at the start of the cycle it came in.
struct Call {
  jack_nframes_t cycle = 0;
  uint32_t frames = 0;
  uint8_t note = 0;
  uint8_t velocity = 0;
};

// A render source that renders the signal and records every call into room it has from the
// start (the process thread never allocates). The test thread reads what Count() covers.
class RecordingSource : public RenderSource {
 public:
  explicit RecordingSource(const jack_client_t* clock) : clock_(clock), calls_(1 << 16) {}

  void Render(int16_t* out, uint32_t frames) noexcept override {
    for (uint32_t i = 0; i < frames; ++i) {
      out[2 * i] = SignalSample(rendered_ + i);
      out[2 * i + 1] = static_cast<int16_t>(-out[2 * i]);
    }
    rendered_ += frames;
    Record({jack_last_frame_time(clock_), frames, 0, 0});
  }
  void PlayNote(uint8_t note, uint8_t velocity) noexcept override {
    Record({jack_last_frame_time(clock_), 0, note, velocity});
  }

  size_t Count() const { return count_.load(std::memory_order_acquire); }
  std::vector<Call> Calls() const { return {calls_.begin(), calls_.begin() + Count()}; }

 private:
  void Record(const Call& call) noexcept {
    const size_t n = count_.load(std::memory_order_relaxed);
    if (n == calls_.size()) return;
    calls_[n] = call;
    count_.store(n + 1, std::memory_order_release);
  }

  const jack_client_t* clock_;
  std::vector<Call> calls_;
  std::atomic<size_t> count_{0};
  uint64_t rendered_ = 0;
};

// One cycle of the server as the source saw it.
struct Cycle {
  jack_nframes_t start = 0;
  std::vector<Call> calls;
  uint32_t Frames() const {
    uint32_t sum = 0;
    for (const Call& c : calls) sum += c.frames;
    return sum;
  }
};

// The cycles the calls make, but the last: that may still be rendering.
std::vector<Cycle> CyclesOf(const std::vector<Call>& calls) {
  std::vector<Cycle> cycles;
  for (const Call& call : calls) {
    if (cycles.empty() || cycles.back().start != call.cycle) cycles.push_back({call.cycle, {}});
    cycles.back().calls.push_back(call);
  }
  if (!cycles.empty()) cycles.pop_back();
  return cycles;
}

// The device has called the source: the client runs.
bool Rendered(const RecordingSource& source) { return source.Count() > 0; }

// A second client on the same server: the tests' view of the graph and of JACK's clock. Its
// process callback can send MIDI to tamboro:midi_in and keep what tamboro:out_L and out_R
// played.
class Probe {
 public:
  struct Event {
    jack_nframes_t time;
    std::array<unsigned char, 3> bytes;
  };
  static constexpr size_t kKeptFrames = 8192;

  Probe() {
    jack_status_t status{};
    client_ = OpenJackClientQuietly("probe", status);
    if (client_ == nullptr) return;
    midiOut_ = jack_port_register(client_, "midi_out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    left_ = jack_port_register(client_, "in_L", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    right_ = jack_port_register(client_, "in_R", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    jack_set_process_callback(client_, Process, this);
    if (jack_activate(client_) != 0) Close();
  }
  ~Probe() { Close(); }

  jack_client_t* client() const { return client_; }
  bool Connect(const char* from, const char* to) { return jack_connect(client_, from, to) == 0; }

  // Sends `events` (in time order) in the next cycle; SentAt says which once it is sent.
  void Send(std::vector<Event> events) {
    events_ = std::move(events);
    sent_.store(false, std::memory_order_relaxed);
    armed_.store(true, std::memory_order_release);
  }
  bool Sent() const { return sent_.load(std::memory_order_acquire); }
  jack_nframes_t SentAt() const { return sentAt_; }

  // Keeps kKeptFrames frames that arrive at in_L and in_R, from the first that is not silent.
  void Keep() { keeping_.store(true, std::memory_order_release); }
  bool Kept() const { return kept_.load(std::memory_order_acquire) == kKeptFrames; }
  const std::vector<float>& KeptLeft() const { return keptLeft_; }
  const std::vector<float>& KeptRight() const { return keptRight_; }

 private:
  void Close() {
    if (client_ != nullptr) jack_client_close(client_);
    client_ = nullptr;
  }

  static int Process(jack_nframes_t frames, void* self) {
    auto& probe = *static_cast<Probe*>(self);
    void* midi = jack_port_get_buffer(probe.midiOut_, frames);
    jack_midi_clear_buffer(midi);
    if (probe.armed_.load(std::memory_order_acquire)) {
      for (const Event& e : probe.events_) jack_midi_event_write(midi, e.time, e.bytes.data(), 3);
      probe.sentAt_ = jack_last_frame_time(probe.client_);
      probe.armed_.store(false, std::memory_order_relaxed);
      probe.sent_.store(true, std::memory_order_release);
    }
    if (probe.keeping_.load(std::memory_order_acquire)) {
      const auto* left = static_cast<const float*>(jack_port_get_buffer(probe.left_, frames));
      const auto* right = static_cast<const float*>(jack_port_get_buffer(probe.right_, frames));
      const size_t kept = probe.kept_.load(std::memory_order_relaxed);
      // Until the connection is made the inputs are silent; the signal never is.
      if (kept == 0 && left[0] == 0.0f) return 0;
      const size_t n = std::min<size_t>(frames, kKeptFrames - kept);
      std::copy_n(left, n, probe.keptLeft_.begin() + kept);
      std::copy_n(right, n, probe.keptRight_.begin() + kept);
      probe.kept_.store(kept + n, std::memory_order_release);
    }
    return 0;
  }

  jack_client_t* client_ = nullptr;
  jack_port_t* midiOut_ = nullptr;
  jack_port_t* left_ = nullptr;
  jack_port_t* right_ = nullptr;
  std::vector<Event> events_;
  std::atomic<bool> armed_{false};
  std::atomic<bool> sent_{false};
  jack_nframes_t sentAt_ = 0;
  std::atomic<bool> keeping_{false};
  std::atomic<size_t> kept_{0};
  std::vector<float> keptLeft_ = std::vector<float>(kKeptFrames);
  std::vector<float> keptRight_ = std::vector<float>(kKeptFrames);
};

// Each test runs its own server, with a probe client on it, and the device under test.
class JackDeviceTest : public ::testing::Test {
 protected:
  // Starts the server and the probe; the device is left to the test.
  void StartServer(int rate, int period) {
    server_ = std::make_unique<test::JackServer>(
        dir_.path().toStdString(), std::to_string(rate) + "-" + std::to_string(period));
    ASSERT_TRUE(server_->Start(rate, period))
        << "jackd did not start (scripts/install-deps): " << server_->Log();
    probe_ = std::make_unique<Probe>();
    ASSERT_NE(probe_->client(), nullptr) << "the probe client did not join " << server_->name();
  }

  // A source stamped with the probe's view of JACK's clock. The fixture keeps it until the
  // device is closed.
  RecordingSource& NewSource() {
    sources_.push_back(std::make_unique<RecordingSource>(probe_->client()));
    return *sources_.back();
  }

  // Opens and starts the device on the source.
  void Play(RecordingSource& source) {
    std::string reason;
    ASSERT_TRUE(device_.Open(44100, 1200, reason)) << reason;
    device_.Start(source);
    ASSERT_FALSE(device_.ServerLost());
  }

  // Waits until the source has seen `frames` of JACK's frames since its first cycle.
  void PlayFor(const RecordingSource& source, uint32_t frames) {
    ASSERT_TRUE(test::WaitUntil(
        [&] {
          const size_t n = source.Count();
          if (n == 0) return false;
          const std::vector<Call> calls = source.Calls();
          return calls.back().cycle - calls.front().cycle >= frames;
        },
        kGuard))
        << source.Count() << " calls of the source";
  }

  // Every cycle after the first follows the one before it, unless the device counted xruns
  // (the machine starved the server's clients).
  void ExpectNoMissingCycle(const std::vector<Cycle>& cycles) {
    if (device_.Gaps() > 0) return;
    for (size_t i = 1; i < cycles.size(); ++i)
      ASSERT_EQ(cycles[i].start, cycles[i - 1].start + cycles[i - 1].Frames())
          << "cycle " << i << " of " << cycles.size() << ", with no xrun counted";
  }

  QTemporaryDir dir_;
  std::unique_ptr<test::JackServer> server_;
  std::unique_ptr<Probe> probe_;
  std::vector<std::unique_ptr<RecordingSource>> sources_;
  JackDevice device_;  // closed before its sources, the probe and the server go
};

TEST_F(JackDeviceTest, RegistersItsPortsAndPlaysIntoTheSystemsPlayback) {
  ASSERT_NO_FATAL_FAILURE(StartServer(44100, 256));
  RecordingSource& source = NewSource();
  std::string reason;
  ASSERT_TRUE(device_.Open(44100, 1200, reason)) << reason;
  EXPECT_TRUE(device_.IsOpen());
  EXPECT_EQ(device_.Name(), "jack");

  const char** ports = jack_get_ports(probe_->client(), "^tamboro:", nullptr, 0);
  ASSERT_NE(ports, nullptr);
  std::vector<std::string> names;
  for (const char** p = ports; *p != nullptr; ++p) names.emplace_back(*p);
  jack_free(ports);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"tamboro:midi_in", "tamboro:out_L", "tamboro:out_R"}));
  const struct {
    const char* name;
    const char* type;
    int direction;
  } expected[] = {{"tamboro:out_L", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput},
                  {"tamboro:out_R", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput},
                  {"tamboro:midi_in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput}};
  for (const auto& e : expected) {
    jack_port_t* port = jack_port_by_name(probe_->client(), e.name);
    ASSERT_NE(port, nullptr) << e.name;
    EXPECT_STREQ(jack_port_type(port), e.type) << e.name;
    EXPECT_TRUE(jack_port_flags(port) & e.direction) << e.name;
  }

  device_.Start(source);
  jack_port_t* left = jack_port_by_name(probe_->client(), "tamboro:out_L");
  jack_port_t* right = jack_port_by_name(probe_->client(), "tamboro:out_R");
  EXPECT_TRUE(jack_port_connected_to(left, "system:playback_1"));
  EXPECT_TRUE(jack_port_connected_to(right, "system:playback_2"));
  EXPECT_FALSE(jack_port_connected_to(left, "system:playback_2"));
  ASSERT_TRUE(test::WaitUntil([&] { return Rendered(source); }, kGuard));
}

class JackDeviceRateTest : public JackDeviceTest,
                           public ::testing::WithParamInterface<std::pair<int, int>> {};

// A second of JACK's frames: every cycle renders the server's period, and the cycles of that
// second render the rate, to within a period.
TEST_P(JackDeviceRateTest, RendersThePeriodOfEveryCycleAtTheServersRate) {
  const auto [rate, period] = GetParam();
  ASSERT_NO_FATAL_FAILURE(StartServer(rate, period));
  RecordingSource& source = NewSource();
  ASSERT_NO_FATAL_FAILURE(Play(source));
  EXPECT_EQ(device_.Rate(), static_cast<uint32_t>(rate));
  ASSERT_NO_FATAL_FAILURE(PlayFor(source, rate + period));

  const std::vector<Cycle> cycles = CyclesOf(source.Calls());
  ASSERT_GE(cycles.size(), 2u);
  for (const Cycle& cycle : cycles) {
    // A server starved with its clients (xruns counted) may run cycles that read one frame
    // time: they show as one of several periods.
    if (device_.Gaps() == 0)
      ASSERT_EQ(cycle.Frames(), static_cast<uint32_t>(period)) << "cycle at frame " << cycle.start;
    else
      ASSERT_EQ(cycle.Frames() % static_cast<uint32_t>(period), 0u) << "cycle at " << cycle.start;
    for (const Call& call : cycle.calls) ASSERT_LE(call.frames, JackDevice::kChunkFrames);
  }
  ExpectNoMissingCycle(cycles);
  uint64_t second = 0;
  for (const Cycle& cycle : cycles)
    if (cycle.start - cycles.front().start < static_cast<jack_nframes_t>(rate))
      second += cycle.Frames();
  if (device_.Gaps() == 0) {
    EXPECT_GE(second, static_cast<uint64_t>(rate));
    EXPECT_LT(second, static_cast<uint64_t>(rate + period));
  }
}

INSTANTIATE_TEST_SUITE_P(Servers, JackDeviceRateTest,
                         ::testing::Values(std::pair{44100, 256}, std::pair{48000, 256},
                                           std::pair{48000, 2048}),
                         [](const auto& info) {
                           return std::to_string(info.param.first) + "_" +
                                  std::to_string(info.param.second);
                         });

// What reaches tamboro:out_L and out_R is the source's signal, whole and in order, each
// sample over 32768.
TEST_F(JackDeviceTest, OutputsCarryTheSourcesSamples) {
  ASSERT_NO_FATAL_FAILURE(StartServer(44100, 256));
  RecordingSource& source = NewSource();
  ASSERT_NO_FATAL_FAILURE(Play(source));
  ASSERT_TRUE(probe_->Connect("tamboro:out_L", "probe:in_L"));
  ASSERT_TRUE(probe_->Connect("tamboro:out_R", "probe:in_R"));
  ASSERT_TRUE(test::WaitUntil([&] { return Rendered(source); }, kGuard));
  probe_->Keep();
  ASSERT_TRUE(test::WaitUntil([&] { return probe_->Kept(); }, kGuard));
  device_.Close();

  const std::vector<float>& left = probe_->KeptLeft();
  const std::vector<float>& right = probe_->KeptRight();
  const int first = static_cast<int>(left[0] * 32768.0f) - 1;
  ASSERT_GE(first, 0) << "the probe kept " << left[0];
  for (size_t i = 0; i < Probe::kKeptFrames; ++i) {
    const float expected = SignalSample(first + i) / 32768.0f;
    if (left[i] != expected || right[i] != -expected) {
      ASSERT_GT(device_.Gaps(), 0u) << "frame " << i << ": " << left[i] << ", " << right[i]
                                    << " where " << expected << " was due, with no xrun counted";
      break;  // a missed cycle breaks the run: what came before was right
    }
  }
}

// The MIDI a second client sends in one cycle: note-ons of any channel reach the source at
// their frames (a cycle cut there), in order, two at one frame both; note-offs, note-ons of
// velocity 0 and other messages do not.
class JackDeviceMidiTest : public JackDeviceTest, public ::testing::WithParamInterface<int> {};

TEST_P(JackDeviceMidiTest, PlaysEachNoteOnBetweenTheFramesBeforeAndAfterIt) {
  const int period = GetParam();
  ASSERT_NO_FATAL_FAILURE(StartServer(44100, period));
  RecordingSource& source = NewSource();
  ASSERT_NO_FATAL_FAILURE(Play(source));
  ASSERT_TRUE(probe_->Connect("probe:midi_out", "tamboro:midi_in"));
  ASSERT_TRUE(test::WaitUntil([&] { return Rendered(source); }, kGuard));

  // In time order, as JACK wants them written.
  const auto last = static_cast<jack_nframes_t>(period - 1);
  const std::vector<Probe::Event> events = {
      {0, {0x99, 36, 100}},   {17, {0x90, 38, 64}},          {17, {0x9F, 42, 1}},
      {60, {0x80, 38, 0}},    {61, {0x90, 40, 0}},           {62, {0xB0, 7, 100}},
      {200, {0x95, 49, 127}}, {1500 % last, {0x92, 51, 90}}, {last, {0x90, 57, 33}}};
  struct Expected {
    uint32_t before;  // frames rendered before it in its cycle
    uint8_t note;
    uint8_t velocity;
  };
  std::vector<Expected> expected = {{0, 36, 100},   {17, 38, 64},          {17, 42, 1},
                                    {200, 49, 127}, {1500 % last, 51, 90}, {last, 57, 33}};

  // A cycle the machine made the sender miss loses its MIDI: that is sent again, when the
  // device counted the xrun.
  const Cycle* noted = nullptr;
  std::vector<Cycle> cycles;
  for (int attempt = 1; noted == nullptr; ++attempt) {
    const uint64_t gapsBefore = device_.Gaps();
    const size_t callsBefore = source.Count();
    probe_->Send(events);
    ASSERT_TRUE(test::WaitUntil([&] { return probe_->Sent(); }, kGuard));
    const jack_nframes_t sentAt = probe_->SentAt();
    ASSERT_TRUE(test::WaitUntil(
        [&] {
          const std::vector<Call> calls = source.Calls();
          return calls.size() > callsBefore &&
                 calls.back().cycle - sentAt >= static_cast<jack_nframes_t>(4 * period);
        },
        kGuard));
    cycles = CyclesOf(source.Calls());
    for (const Cycle& cycle : cycles)
      for (const Call& call : cycle.calls)
        if (call.frames == 0 && noted == nullptr) noted = &cycle;
    if (noted != nullptr) {
      EXPECT_EQ(noted->start, sentAt) << "the notes came in another cycle than they were sent";
      break;
    }
    ASSERT_GT(device_.Gaps(), gapsBefore) << "the notes never came, with no xrun counted";
    ASSERT_LT(attempt, 5) << "the notes never came in 5 attempts";
  }

  std::vector<Expected> got;
  uint32_t before = 0;
  for (const Call& call : noted->calls) {
    if (call.frames == 0) got.push_back({before, call.note, call.velocity});
    EXPECT_TRUE(call.frames > 0 || call.note > 0) << "a Render of 0 frames";
    before += call.frames;
  }
  EXPECT_EQ(before, static_cast<uint32_t>(period));
  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].before, expected[i].before) << "note " << i;
    EXPECT_EQ(got[i].note, expected[i].note) << "note " << i;
    EXPECT_EQ(got[i].velocity, expected[i].velocity) << "note " << i;
  }
  for (const Cycle& cycle : cycles) {
    if (&cycle == noted) continue;
    for (const Call& call : cycle.calls) EXPECT_GT(call.frames, 0u) << "a note out of turn";
  }
}

INSTANTIATE_TEST_SUITE_P(Periods, JackDeviceMidiTest, ::testing::Values(256, 2048));

// The server's period goes from 256 to 128 while the client plays: it renders on, every cycle
// at the period of its time.
TEST_F(JackDeviceTest, PlaysOnWhenTheServerChangesItsPeriod) {
  ASSERT_NO_FATAL_FAILURE(StartServer(44100, 256));
  RecordingSource& source = NewSource();
  ASSERT_NO_FATAL_FAILURE(Play(source));
  ASSERT_NO_FATAL_FAILURE(PlayFor(source, 20 * 256));
  const size_t before = source.Count();
  ASSERT_EQ(jack_set_buffer_size(probe_->client(), 128), 0);
  ASSERT_EQ(jack_get_buffer_size(probe_->client()), 128u);
  ASSERT_TRUE(test::WaitUntil(
      [&] {
        const std::vector<Call> calls = source.Calls();
        size_t small = 0;
        for (size_t i = before; i < calls.size(); ++i) small += calls[i].frames == 128;
        return small >= 40;
      },
      kGuard));
  EXPECT_FALSE(device_.ServerLost());

  const std::vector<Cycle> cycles = CyclesOf(source.Calls());
  const auto change =
      std::find_if(cycles.begin(), cycles.end(), [](const Cycle& c) { return c.Frames() == 128; });
  ASSERT_NE(change, cycles.begin());
  ASSERT_NE(change, cycles.end());
  for (auto c = cycles.begin(); c != change; ++c) ASSERT_EQ(c->Frames(), 256u);
  for (auto c = change; c != cycles.end(); ++c) ASSERT_EQ(c->Frames(), 128u);
  ExpectNoMissingCycle({cycles.begin(), change});
  ExpectNoMissingCycle({change, cycles.end()});
}

// Once Close returns, the source is never called again, while the server plays on.
TEST_F(JackDeviceTest, CloseEndsTheCallsOfTheSource) {
  ASSERT_NO_FATAL_FAILURE(StartServer(44100, 256));
  RecordingSource& source = NewSource();
  ASSERT_NO_FATAL_FAILURE(Play(source));
  ASSERT_TRUE(test::WaitUntil([&] { return Rendered(source); }, kGuard));
  device_.Close();
  EXPECT_FALSE(device_.IsOpen());
  const size_t closedAt = source.Count();
  const jack_nframes_t from = jack_last_frame_time(probe_->client());
  ASSERT_TRUE(test::WaitUntil(
      [&] { return jack_last_frame_time(probe_->client()) - from >= 20 * 256; }, kGuard));
  EXPECT_EQ(source.Count(), closedAt);
  device_.Close();  // twice is fine
}

class JackDeviceLossTest : public JackDeviceTest, public ::testing::WithParamInterface<int> {};

// jackd stopped under the playing client: the device says so, closes, and opens again on the
// server started in its place.
TEST_P(JackDeviceLossTest, SeesTheServerGoAndOpensOnTheNextOne) {
  ASSERT_NO_FATAL_FAILURE(StartServer(48000, 256));
  RecordingSource& first = NewSource();
  ASSERT_NO_FATAL_FAILURE(Play(first));
  ASSERT_TRUE(test::WaitUntil([&] { return Rendered(first); }, kGuard));
  server_->Stop(GetParam());
  ASSERT_TRUE(test::WaitUntil([&] { return device_.ServerLost(); }, kGuard));
  EXPECT_TRUE(device_.IsOpen());
  device_.Close();
  EXPECT_FALSE(device_.IsOpen());
  EXPECT_FALSE(device_.ServerLost());
  probe_.reset();
  std::string reason;
  EXPECT_FALSE(device_.Open(48000, 1200, reason));
  EXPECT_EQ(reason, "no JACK server is running");

  ASSERT_TRUE(server_->Start(44100, 256)) << server_->Log();
  probe_ = std::make_unique<Probe>();
  ASSERT_NE(probe_->client(), nullptr);
  RecordingSource& source = NewSource();
  ASSERT_NO_FATAL_FAILURE(Play(source));
  EXPECT_EQ(device_.Rate(), 44100u);
  ASSERT_NO_FATAL_FAILURE(PlayFor(source, 10 * 256));
  EXPECT_FALSE(device_.ServerLost());
}

INSTANTIATE_TEST_SUITE_P(Signals, JackDeviceLossTest, ::testing::Values(SIGTERM, SIGKILL),
                         [](const auto& info) {
                           return std::string(info.param == SIGKILL ? "Killed" : "Terminated");
                         });

TEST(JackDeviceWithoutServer, OpenSaysNoServerRuns) {
  test::RemoveHalfMadeJackStore();
  setenv("JACK_DEFAULT_SERVER", ("tamboro-absent-" + std::to_string(getpid())).c_str(), 1);
  JackDevice device;
  std::string reason;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(device.Open(44100, 1200, reason));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(reason, "no JACK server is running");
  EXPECT_FALSE(device.IsOpen());
  EXPECT_FALSE(device.ServerLost());
  device.Close();
}

}  // namespace
}  // namespace tamboro
