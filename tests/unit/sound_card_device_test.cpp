// The sound card device really plays: each test starts its own sound server (PulseAudio with a
// null sink, or JACK with its dummy driver; no sound hardware needed), plays a known signal
// through the device that TAMBORO_AUDIO names, records what the server got and finds the whole
// signal in the recording, in order, at 44100 Hz, without a gap. The ALSA run reaches the
// PulseAudio server through ALSA's "default" device, which the PulseAudio ALSA plugin routes
// there while a server runs.
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <functional>
#include <iterator>
#include <thread>
#include <vector>

#include "platform/AudioDeviceFactory.h"
#include "support/AudioTestSupport.h"
#include "support/ChildProcess.h"
#include "support/JackServer.h"
#include "support/StallProbe.h"

// RtAudio 5.2 leaks a little of libpulse's memory each time it lists PulseAudio's devices
// (RtApiPulse::collectDeviceInfo). libpulse has no frame pointers, so the sanitizer build's
// stacks end inside it: its allocations are the ones left out of the leak report.
extern "C" const char* __lsan_default_suppressions() { return "leak:libpulse.so\n"; }

namespace tamboro {
namespace {

constexpr int kRate = 44100;
constexpr int kBufferSize = 1200;     // frames per block, the main window's default
constexpr int kSignalFrames = 44100;  // one second of signal
constexpr int kTrailingFrames = 20 * kBufferSize;  // silence that pushes the tail through

// The known signal: every frame differs from its neighbours in both channels, and the left
// channel is never 0, so the recording shows where it starts and any gap or repeat.
std::pair<int16_t, int16_t> SignalFrame(int k) {
  return {static_cast<int16_t>(k % 32000 + 1), static_cast<int16_t>((k * 7) % 32000 - 16000)};
}

bool Succeeds(const std::string& command) { return std::system(command.c_str()) == 0; }

bool WaitFor(const std::function<bool()>& ready) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (!ready()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<int16_t> ReadSamples(const std::string& rawPath) {
  const std::string bytes = ReadText(rawPath);
  std::vector<int16_t> samples(bytes.size() / 2);
  std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
  return samples;
}

// A desktop's sound server runs real-time; on a loaded test machine normal threads miss periods
// and the server fills them with silence. Where allowed (CI runs as root), the test process,
// and the servers and recorders it starts, run real-time, so the test checks the sound path
// rather than the machine's load. Elsewhere this does nothing.
void RaisePriority(pid_t pid) {
  sched_param param{};
  param.sched_priority = 40;
  sched_setscheduler(pid, SCHED_RR, &param);
}

using Frame = std::pair<int16_t, int16_t>;
using FrameOf = Frame (*)(int);

// Renders as the engine would from the device's callback: silence until StartSignal, then
// `signalFrames` of `frameOf`, then kTrailingFrames of silence that push its tail through the
// server.
class SignalSource : public RenderSource {
 public:
  explicit SignalSource(FrameOf frameOf = SignalFrame, int signalFrames = kSignalFrames)
      : frameOf_(frameOf), signalFrames_(signalFrames) {}

  void StartSignal() { started_.store(true, std::memory_order_release); }
  // The signal and the silence behind it have been rendered.
  bool Finished() const { return rendered_.load(std::memory_order_acquire) >= TotalFrames(); }
  // Frames of the signal rendered so far.
  int SignalRendered() const { return rendered_.load(std::memory_order_acquire); }
  // Frames asked for, before the signal started too.
  uint64_t Asked() const { return asked_.load(std::memory_order_acquire); }
  std::string Progress() const {
    return std::to_string(rendered_.load(std::memory_order_acquire)) + " of " +
           std::to_string(TotalFrames()) + " frames rendered";
  }

  void Render(int16_t* out, uint32_t frames) noexcept override {
    const bool started = started_.load(std::memory_order_acquire);
    int k = rendered_.load(std::memory_order_relaxed);
    for (uint32_t i = 0; i < frames; ++i) {
      const auto [l, r] = started && k < signalFrames_ ? frameOf_(k) : Frame{};
      out[2 * i] = l;
      out[2 * i + 1] = r;
      if (started) ++k;
    }
    rendered_.store(k, std::memory_order_release);
    asked_.fetch_add(frames, std::memory_order_release);
  }
  void PlayNote(uint8_t, uint8_t) noexcept override {}

 private:
  int TotalFrames() const { return signalFrames_ + kTrailingFrames; }

  const FrameOf frameOf_;
  const int signalFrames_;
  std::atomic<bool> started_{false};
  std::atomic<int> rendered_{0};
  std::atomic<uint64_t> asked_{0};
};

// Opens `device` with `blockFrames` (the main window's default unless given) and plays
// `source` through it.
void OpenAndStart(AudioDevice& device, SignalSource& source, int blockFrames = kBufferSize) {
  std::string reason;
  ASSERT_TRUE(device.Open(kRate, blockFrames, reason)) << reason;
  device.Start(source);
}

// Finds the signal's first frame and checks every frame of it, within `tolerance` (a server
// that works in floating point may round the last bit), and the silence behind it. Empty when
// all is well, else what is wrong.
std::string SignalFault(const std::vector<int16_t>& samples, int tolerance) {
  const size_t frames = samples.size() / 2;
  size_t start = 0;
  while (start < frames && samples[2 * start] == 0) ++start;
  if (start + kSignalFrames > frames)
    return "recorded " + std::to_string(frames) + " frames, signal from frame " +
           std::to_string(start);
  for (int k = 0; k < kSignalFrames; ++k) {
    const auto [left, right] = SignalFrame(k);
    const int gotLeft = samples[2 * (start + k)];
    const int gotRight = samples[2 * (start + k) + 1];
    if (std::abs(gotLeft - left) > tolerance || std::abs(gotRight - right) > tolerance) {
      size_t silent = 0;  // a gap shows as silence where the signal should go on
      while (start + k + silent < frames && samples[2 * (start + k + silent)] == 0) ++silent;
      return "signal frame " + std::to_string(k) + ", followed by " + std::to_string(silent) +
             " silent frames";
    }
  }
  if (start + kSignalFrames < frames && samples[2 * (start + kSignalFrames)] != 0)
    return "the signal does not end where it should";
  return {};
}

class SoundCardDeviceTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    const std::string dir = dir_.path().toStdString();
    // The server and every client of this process find each other here, and nowhere else.
    setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    setenv("HOME", dir.c_str(), 1);
    setenv("PULSE_SERVER", ("unix:" + dir + "/pulse/native").c_str(), 1);
    RaisePriority(0);
    server_ = std::make_unique<test::ChildProcess>(
        std::vector<std::string>{"pulseaudio", "--daemonize=no", "--exit-idle-time=-1", "-n",
                                 "--disallow-exit", "--disable-shm",
                                 "--load=module-null-sink sink_name=probe rate=44100 channels=2 "
                                 "norewinds=1",
                                 "--load=module-native-protocol-unix"},
        dir + "/server.log");
    ASSERT_TRUE(server_->Running()) << "pulseaudio is not installed (scripts/install-deps)";
    ASSERT_TRUE(WaitFor([] { return Succeeds("pactl info >/dev/null 2>&1"); }))
        << ReadText(dir + "/server.log");
    // The main thread, which reads the clients' audio, drops the inherited priority.
    RaisePriority(server_->pid());
  }

  void TearDown() override {
    recorder_.reset();
    if (server_) server_->Stop(SIGTERM);
  }

  QTemporaryDir dir_;
  std::unique_ptr<test::ChildProcess> server_;
  std::unique_ptr<test::ChildProcess> recorder_;
};

// One play of the signal: what is wrong with its recording (empty when nothing), the underruns
// the device counted, and when it played.
struct Played {
  std::string fault;
  uint64_t gaps = 0;
  // The longest silence inside a sustained sound, where the test measures it.
  int silentRun = 0;
  test::StallProbe::Clock::time_point from;
  test::StallProbe::Clock::time_point to;
};

// Plays run after run (`play` plays run `attempt`) until one records the signal whole. A gap in
// the recording is the program's fault unless the machine is shown to have starved it: the
// device counted underruns (its queue ran dry while playing) and the stall probe saw the
// machine stall for a block's time or more during that run (a busy machine, a sanitizer build).
// A silence that the device did not count is the machine's when the probe saw a stall at least
// as long as the silence, and the server's when it is no longer than `serverSilence` frames
// (PipeWire's pipewire-pulse now and then plays a period or two of silence that it does not
// report to its client). Only then is the run played again, at most three times. Any other gap
// (a lost or repeated period, underruns while the machine kept running) fails at once.
void PlayUntilWhole(const std::function<void(int attempt, Played& played)>& play,
                    int blockFrames = kBufferSize, int serverSilence = 0) {
  const test::StallProbe probe;
  for (int attempt = 1;; ++attempt) {
    Played played;
    play(attempt, played);
    if (::testing::Test::HasFatalFailure() || played.fault.empty()) return;
    if (played.gaps == 0) {
      // PipeWire's graph, starved with the machine, misses a cycle of its own and plays its
      // silence without telling a Pulse client: a silence no one counted is the machine's only
      // when the probe saw the machine stall at least that long.
      ASSERT_GT(played.silentRun, 0) << played.fault << ", with no underrun counted while playing";
      ASSERT_TRUE(played.silentRun <= serverSilence ||
                  probe.StalledFor(played.silentRun, kRate, played.from, played.to))
          << played.fault << ", with no underrun counted while playing, and "
          << probe.Describe(played.from, played.to);
    } else {
      ASSERT_TRUE(probe.StalledFor(blockFrames, kRate, played.from, played.to))
          << played.fault << "; " << played.gaps << " underruns counted, and "
          << probe.Describe(played.from, played.to) << ": the machine did not stall for a block's time";
    }
    const std::string seen = std::to_string(played.gaps) + " underruns counted, and " +
                             probe.Describe(played.from, played.to);
    ASSERT_LT(attempt, 3) << played.fault << "; " << seen << ", in the last of 3 runs";
    std::printf("run %d spoiled by the machine or the server, played again: %s; %s\n", attempt,
                played.fault.c_str(), seen.c_str());
  }
}

TEST_P(SoundCardDeviceTest, PlaysAKnownSignalInOrderWithoutGaps) {
  const std::string dir = dir_.path().toStdString();
  setenv("TAMBORO_AUDIO", GetParam(), 1);
  PlayUntilWhole([&](int attempt, Played& played) {
    const std::string recording = dir + "/recording" + std::to_string(attempt) + ".raw";
    recorder_ = std::make_unique<test::ChildProcess>(
        std::vector<std::string>{"parec", "--device=probe.monitor", "--rate=44100", "--channels=2",
                                 "--format=s16le", "--latency-msec=20"},
        recording);
    ASSERT_TRUE(WaitFor([] {
      return Succeeds("test -n \"$(pactl list short source-outputs 2>/dev/null)\"");
    })) << "parec did not connect";

    played.from = test::StallProbe::Clock::now();
    const std::unique_ptr<AudioDevice> device = CreateAudioDeviceFromEnvironment();
    ASSERT_EQ(device->Name(), GetParam());
    SignalSource source;
    source.StartSignal();
    OpenAndStart(*device, source);
    ASSERT_TRUE(test::WaitUntil([&] { return source.Finished(); })) << source.Progress();
    device->Close();
    played.to = test::StallProbe::Clock::now();
    played.gaps = device->Gaps();
    recorder_->Stop(SIGINT);
    played.fault = SignalFault(ReadSamples(recording), 0);
  });
}

INSTANTIATE_TEST_SUITE_P(Backends, SoundCardDeviceTest, ::testing::Values("pulse", "alsa", "auto"),
                         [](const auto& info) { return std::string(info.param); });

// A headless PipeWire as Debian 12's desktop runs it: the graph, WirePlumber linking streams to
// sinks, and pipewire-pulse speaking the PulseAudio protocol that TAMBORO_AUDIO=pulse uses. The
// sink "probe" is a null sink of the graph itself, so it outlives a restart of pipewire-pulse.
class PipeWireSession {
 public:
  explicit PipeWireSession(const std::string& dir) : dir_(dir) {
    setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    setenv("PIPEWIRE_RUNTIME_DIR", dir.c_str(), 1);
    setenv("PULSE_RUNTIME_PATH", (dir + "/pulse").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
    setenv("XDG_STATE_HOME", (dir + "/state").c_str(), 1);
    setenv("HOME", dir.c_str(), 1);
    for (const char* name :
         {"DBUS_SESSION_BUS_ADDRESS", "PULSE_SERVER", "JACK_DEFAULT_SERVER", "PIPEWIRE_REMOTE"})
      unsetenv(name);
    const std::string config = dir + "/config";
    // The pulse folder is made here: pipewire-pulse fails when a client of the test (pactl)
    // makes it while the server starts.
    Succeeds("mkdir -p '" + config + "/wireplumber/main.lua.d' '" + config +
             "/wireplumber/bluetooth.lua.d' '" + config + "/pipewire/pipewire.conf.d' '" + dir +
             "/state' '" + dir + "/pulse'");
    // WirePlumber 0.4 leaves at once without a D-Bus session unless these parts are off.
    WriteText(config + "/wireplumber/main.lua.d/80-headless.lua",
              "alsa_monitor.properties[\"alsa.reserve\"] = false\n"
              "default_access.properties[\"enable-flatpak-portal\"] = false\n");
    WriteText(config + "/wireplumber/bluetooth.lua.d/80-headless.lua",
              "bluez_monitor.enabled = false\n");
    WriteText(config + "/pipewire/pipewire.conf.d/90-probe-sink.conf",
              "context.objects = [\n"
              "  { factory = adapter\n"
              "    args = { factory.name = support.null-audio-sink  node.name = \"probe\"\n"
              "             node.description = \"Probe null sink\"  media.class = \"Audio/Sink\"\n"
              "             audio.position = [ FL FR ]  monitor.channel-volumes = true\n"
              "             object.linger = true } } ]\n");
  }
  // Stops the three and leaves no variable of theirs to the tests that follow in this process.
  ~PipeWireSession() {
    StopPulse();
    if (wireplumber_) wireplumber_->Stop(SIGTERM);
    if (pipewire_) pipewire_->Stop(SIGTERM);
    for (const char* name :
         {"PIPEWIRE_RUNTIME_DIR", "PULSE_RUNTIME_PATH", "XDG_CONFIG_HOME", "XDG_STATE_HOME"})
      unsetenv(name);
  }

  // Empty when the three run and the probe sink is the default; else what went wrong.
  std::string Start() {
    pipewire_ = std::make_unique<test::ChildProcess>(std::vector<std::string>{"pipewire"}, dir_ + "/pw.log");
    if (!pipewire_->Running()) return "pipewire is not installed (scripts/install-deps)";
    if (!WaitFor([] { return Succeeds("pw-cli info 0 >/dev/null 2>&1"); }))
      return "pipewire did not start: " + ReadText(dir_ + "/pw.log");
    RaisePriority(pipewire_->pid());
    wireplumber_ =
        std::make_unique<test::ChildProcess>(std::vector<std::string>{"wireplumber"}, dir_ + "/wp.log");
    if (!WaitFor([] {
          return Succeeds("pw-metadata 0 default.audio.sink 2>/dev/null | grep -q probe");
        }))
      return "wireplumber did not make the probe sink the default: " + ReadText(dir_ + "/wp.log");
    return StartPulse();
  }

  std::string StartPulse() {
    pulse_ = std::make_unique<test::ChildProcess>(std::vector<std::string>{"pipewire-pulse"},
                                     dir_ + "/pulse.log");
    if (!WaitFor([] {
          return Succeeds("pactl info 2>/dev/null | grep -q 'Default Sink: probe'");
        }))
      return "pipewire-pulse did not start: " + ReadText(dir_ + "/pulse.log");
    RaisePriority(pulse_->pid());
    return {};
  }
  void StopPulse() {
    if (pulse_) pulse_->Stop(SIGTERM);
    pulse_.reset();
  }

  // The graph's period in frames of its 48000 Hz; 0 lets PipeWire choose.
  static bool ForceQuantum(int frames) {
    return Succeeds("pw-metadata -n settings 0 clock.force-quantum " + std::to_string(frames) +
                    " >/dev/null");
  }

 private:
  static void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path) << text;
  }

  std::string dir_;
  std::unique_ptr<test::ChildProcess> pipewire_;
  std::unique_ptr<test::ChildProcess> wireplumber_;
  std::unique_ptr<test::ChildProcess> pulse_;
};

// A sustained sine: never silent for more than a sample around its zero crossings, so silence
// in its recording is sound that went missing.
Frame SineFrame(int k) {
  const double v = 12000.0 * std::sin(2.0 * 3.14159265358979 * 441.0 * k / kRate);
  return {static_cast<int16_t>(v), static_cast<int16_t>(-v)};
}

constexpr int kSineFrames = 2 * kRate;
constexpr int kMillisecond = kRate / 1000;
constexpr std::chrono::milliseconds kSettling{1500};

// The longest run of silence (both channels within ±8, what resampling leaves of nothing)
// between the first and the last sound of the recording, with where it starts; and that the
// sound lasts at least `soundFrames`. Empty when no run is longer than `longestRun`. The
// longest run's frames go to `longestSilence` when given.
std::string SilenceFault(const std::vector<int16_t>& samples, int soundFrames, int longestRun,
                         int* longestSilence = nullptr) {
  const auto silent = [&](size_t f) {
    return std::abs(samples[2 * f]) <= 8 && std::abs(samples[2 * f + 1]) <= 8;
  };
  const size_t frames = samples.size() / 2;
  size_t first = 0;
  while (first < frames && silent(first)) ++first;
  size_t last = frames;
  while (last > first && silent(last - 1)) --last;
  if (last - first < static_cast<size_t>(soundFrames))
    return "recorded " + std::to_string(last - first) + " frames of sound, not " +
           std::to_string(soundFrames);
  size_t run = 0, longest = 0, longestAt = 0, silentFrames = 0;
  for (size_t f = first; f < last; ++f) {
    run = silent(f) ? run + 1 : 0;
    silentFrames += silent(f);
    if (run > longest) {
      longest = run;
      longestAt = f + 1 - run;
    }
  }
  if (longestSilence != nullptr) *longestSilence = static_cast<int>(longest);
  if (longest <= static_cast<size_t>(longestRun)) return {};
  return std::to_string(longest) + " silent frames at frame " +
         std::to_string(longestAt - first) + " of the sound (" + std::to_string(silentFrames) +
         " silent frames in all, of " + std::to_string(last - first) + ")";
}

class PipeWireTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    session_ = std::make_unique<PipeWireSession>(dir_.path().toStdString());
    RaisePriority(0);
    const std::string fault = session_->Start();
    ASSERT_TRUE(fault.empty()) << fault;
  }
  void TearDown() override {
    recorder_.reset();
    session_.reset();
  }

  // Starts recording what the probe sink plays into `path`, raw.
  void Record(const std::string& path) {
    recorder_ = std::make_unique<test::ChildProcess>(
        std::vector<std::string>{"parec", "--device=probe.monitor", "--rate=44100",
                                 "--channels=2", "--format=s16le", "--latency-msec=10"},
        path);
    ASSERT_TRUE(WaitFor([] {
      return Succeeds("test -n \"$(pactl list short source-outputs 2>/dev/null)\"");
    })) << "parec did not connect";
  }

  QTemporaryDir dir_;
  std::unique_ptr<PipeWireSession> session_;
  std::unique_ptr<test::ChildProcess> recorder_;
};

// The frames at kRate of one period of PipeWire's graph at its 48000 Hz: `quantum`, or the
// longest it takes by itself (1024) when it is left free.
int GraphPeriodFrames(int quantum) { return (quantum != 0 ? quantum : 1024) * kRate / 48000; }

// The longest silence that pipewire-pulse 0.3.65 plays now and then without telling its
// client: up to two graph periods (two were seen at a period of 128).
int UnreportedServerSilence(int quantum) { return 2 * GraphPeriodFrames(quantum); }

struct PipeWireCase {
  int blockFrames;
  int quantum;  // 0: PipeWire chooses
};

class PipeWirePulseTest : public PipeWireTest, public ::testing::WithParamInterface<PipeWireCase> {
 protected:
  void SetUp() override {
    PipeWireTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(PipeWireSession::ForceQuantum(GetParam().quantum));
  }
};

// Through pipewire-pulse at the graph's period and Tamboro's block size: a sustained sound has
// no silence longer than a millisecond, and when the recording has a gap the device counted it.
TEST_P(PipeWirePulseTest, PlaysASustainedSoundWithoutGaps) {
  const std::string dir = dir_.path().toStdString();
  const int blockFrames = GetParam().blockFrames;
  PlayUntilWhole(
      [&](int attempt, Played& played) {
        const std::string recording = dir + "/recording" + std::to_string(attempt) + ".raw";
        Record(recording);
        if (::testing::Test::HasFatalFailure()) return;
        played.from = test::StallProbe::Clock::now();
        const std::unique_ptr<AudioDevice> device = CreateAudioDevice("pulse");
        SignalSource source(SineFrame, kSineFrames);
        OpenAndStart(*device, source, blockFrames);
        if (::testing::Test::HasFatalFailure()) return;
        // pipewire-pulse settles the stream's latency and the graph's period within about a
        // second of its start, in silence, before the sound that is checked.
        std::this_thread::sleep_for(kSettling);
        const uint64_t gapsBefore = device->Gaps();
        source.StartSignal();
        ASSERT_TRUE(test::WaitUntil([&] { return source.Finished(); })) << source.Progress();
        device->Close();
        played.to = test::StallProbe::Clock::now();
        played.gaps = device->Gaps() - gapsBefore;
        recorder_->Stop(SIGINT);
        played.fault =
            SilenceFault(ReadSamples(recording), kSineFrames, kMillisecond, &played.silentRun);
      },
      blockFrames, UnreportedServerSilence(GetParam().quantum));
}

std::vector<PipeWireCase> PipeWireCases() {
  std::vector<PipeWireCase> cases;
  for (int block : {64, 128, 256, 1200})
    for (int quantum : {128, 256, 1024, 0}) cases.push_back({block, quantum});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(BlocksAndQuanta, PipeWirePulseTest, ::testing::ValuesIn(PipeWireCases()),
                         [](const auto& info) {
                           return "Block" + std::to_string(info.param.blockFrames) +
                                  (info.param.quantum == 0
                                       ? std::string("QuantumFree")
                                       : "Quantum" + std::to_string(info.param.quantum));
                         });

// The CPU time this process has used, from /proc/self/stat (user and system, in clock ticks).
double ProcessCpuSeconds() {
  std::ifstream in("/proc/self/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  unsigned long long user = 0, system = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) user = std::stoull(field);
    if (i == 15) system = std::stoull(field);
  }
  return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Sleeps `wait`, and meanwhile reopens `device` as the main window does while it reports its
// server lost or is not open, until `done` holds. False when `done` never held.
bool ReopenUntil(AudioDevice& device, RenderSource& source, const std::function<bool()>& done,
                 std::chrono::seconds wait) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    if (!device.IsOpen() || device.ServerLost()) {
      device.Close();
      std::string reason;
      if (device.Open(kRate, 128, reason)) device.Start(source);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  return true;
}

// pipewire-pulse restarted while a sustained sound plays, as a desktop's update does: the device
// says its server is lost, uses no CPU while it waits, and plays again within 5 s of the
// server's return once it is opened again; the sound then has no gap.
TEST_F(PipeWireTest, ARestartOfPipeWirePulseWhilePlayingSilencesTheSoundUntilItIsBack) {
  const std::string dir = dir_.path().toStdString();
  // The graph keeps one period throughout: a change of it, as a recorder joining may make,
  // can leave one counted period silent (the test below shows that), which is not this one's.
  ASSERT_TRUE(PipeWireSession::ForceQuantum(256));
  const test::StallProbe probe;
  const std::unique_ptr<AudioDevice> device = CreateAudioDevice("pulse");
  SignalSource source(SineFrame, 600 * kRate);
  source.StartSignal();
  OpenAndStart(*device, source, 128);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(test::WaitUntil([&] { return source.SignalRendered() >= kRate / 2; }))
      << source.Progress();
  EXPECT_FALSE(device->ServerLost());

  session_->StopPulse();
  ASSERT_TRUE(test::WaitUntil([&] { return device->ServerLost(); }))
      << "the device did not notice that its server went away";
  // While it waits, a busy machine only makes the CPU time smaller.
  const double cpuBefore = ProcessCpuSeconds();
  const int renderedBefore = source.SignalRendered();
  std::this_thread::sleep_for(std::chrono::seconds(2));
  EXPECT_LT(ProcessCpuSeconds() - cpuBefore, 0.2) << "seconds of CPU in 2 s without a server";
  EXPECT_EQ(source.SignalRendered(), renderedBefore) << "frames rendered without a server";

  const std::string fault = session_->StartPulse();
  ASSERT_TRUE(fault.empty()) << fault;
  const auto back = test::StallProbe::Clock::now();
  const int framesBack = source.SignalRendered();
  ASSERT_TRUE(ReopenUntil(
      *device, source, [&] { return source.SignalRendered() >= framesBack + kRate / 4; },
      std::chrono::seconds(5)))
      << "no sound 5 s after the server came back; "
      << probe.Describe(back, test::StallProbe::Clock::now());
  // The sound after the restart is checked as a fresh start is: a run the machine or
  // pipewire-pulse spoiled is recorded again while the device plays on.
  PlayUntilWhole(
      [&](int attempt, Played& played) {
        const std::string recording = dir + "/after" + std::to_string(attempt) + ".raw";
        Record(recording);
        if (::testing::Test::HasFatalFailure()) return;
        played.from = test::StallProbe::Clock::now();
        const uint64_t gapsBefore = device->Gaps();
        const int framesRecorded = source.SignalRendered();
        ASSERT_TRUE(
            test::WaitUntil([&] { return source.SignalRendered() >= framesRecorded + 2 * kRate; }));
        recorder_->Stop(SIGINT);
        played.to = test::StallProbe::Clock::now();
        played.gaps = device->Gaps() - gapsBefore;
        // The graph changes its period while the recorder joins it: the sound is judged from
        // half a second into the recording.
        std::vector<int16_t> samples = ReadSamples(recording);
        samples.erase(samples.begin(), samples.begin() + std::min<size_t>(samples.size(), kRate));
        played.fault = SilenceFault(samples, kRate, kMillisecond, &played.silentRun);
      },
      128, UnreportedServerSilence(256));
  device->Close();
}

// The graph's period changed while a sustained sound plays (another program asks for a shorter
// one, or the user forces one): the sound goes on. A longer period may find the stream holding
// less than it takes, once: that period (with at most one more of the server's) is silent,
// and the device counts it.
TEST_F(PipeWireTest, AChangeOfTheGraphPeriodWhilePlayingLetsTheSoundGoOn) {
  const std::string dir = dir_.path().toStdString();
  ASSERT_TRUE(PipeWireSession::ForceQuantum(128));
  const std::unique_ptr<AudioDevice> device = CreateAudioDevice("pulse");
  SignalSource source(SineFrame, 600 * kRate);
  Record(dir + "/changes.raw");
  if (HasFatalFailure()) return;
  source.StartSignal();
  OpenAndStart(*device, source, 128);
  if (HasFatalFailure()) return;
  for (const int quantum : {1024, 256, 0, 128}) {
    const int from = source.SignalRendered();
    ASSERT_TRUE(test::WaitUntil([&] { return source.SignalRendered() >= from + kRate / 2; }))
        << source.Progress();
    ASSERT_TRUE(PipeWireSession::ForceQuantum(quantum));
  }
  const int from = source.SignalRendered();
  ASSERT_TRUE(test::WaitUntil([&] { return source.SignalRendered() >= from + kRate / 2; }));
  recorder_->Stop(SIGINT);
  const uint64_t gaps = device->Gaps();
  device->Close();
  const std::vector<int16_t> samples = ReadSamples(dir + "/changes.raw");
  const std::string gap = SilenceFault(samples, 2 * kRate, kMillisecond);
  std::printf("quantum changes: %llu underruns%s%s\n", static_cast<unsigned long long>(gaps),
              gap.empty() ? "" : ", ", gap.c_str());
  // The longest period may find the stream short once, and pipewire-pulse may add a period
  // of its own to it (as it does unreported elsewhere): at most two, and counted.
  const std::string longGap =
      SilenceFault(samples, 2 * kRate, UnreportedServerSilence(1024) + kMillisecond);
  EXPECT_TRUE(longGap.empty()) << longGap << ": longer than two periods of the graph";
  if (!gap.empty()) {
    EXPECT_GT(gaps, 0u) << gap << ", with no underrun counted";
  }
}

// Run only as the child of the test below, under pw-jack: plays the known signal through the
// JACK device at the rate of PipeWire's graph once the file TAMBORO_TEST_GO names exists (the
// parent's recorder listens then).
TEST(PipeWireJackClient, DISABLED_PlaysTheKnownSignal) {
  const char* go = std::getenv("TAMBORO_TEST_GO");
  ASSERT_NE(go, nullptr) << "run by PipeWireTest.PlaysAKnownSignalThroughPipeWireJackAt48000";
  const std::unique_ptr<AudioDevice> device = CreateAudioDevice("jack");
  SignalSource source;
  std::string reason;
  ASSERT_TRUE(device->Open(kRate, 1024, reason)) << reason;
  ASSERT_EQ(device->Rate(), 48000u) << "the JACK device does not play at the graph's rate";
  device->Start(source);
  ASSERT_TRUE(test::WaitUntil([&] { return access(go, F_OK) == 0; })) << "the parent did not say go";
  source.StartSignal();
  ASSERT_TRUE(test::WaitUntil([&] { return source.Finished(); })) << source.Progress();
  device->Close();
  std::printf("underruns=%llu\n", static_cast<unsigned long long>(device->Gaps()));
}

// JACK programs on a PipeWire desktop run through pipewire-jack (`pw-jack PROGRAM`), in a graph
// at 48000 Hz: the JACK device plays the known signal whole to the sink, at that rate.
TEST_F(PipeWireTest, PlaysAKnownSignalThroughPipeWireJackAt48000) {
  const std::string dir = dir_.path().toStdString();
  ASSERT_TRUE(Succeeds("pw-metadata -n settings 0 clock.force-rate 48000 >/dev/null"));
  PlayUntilWhole(
      [&](int attempt, Played& played) {
        const std::string recording = dir + "/recording" + std::to_string(attempt) + ".raw";
        const std::string log = dir + "/client" + std::to_string(attempt) + ".log";
        const std::string go = dir + "/go" + std::to_string(attempt);
        setenv("TAMBORO_TEST_GO", go.c_str(), 1);
        played.from = test::StallProbe::Clock::now();
        // The client joins the graph before the recorder: a JACK client that joins a graph
        // where a Pulse recorder already runs is not scheduled (pipewire-jack 0.3.65).
        test::ChildProcess client({"pw-jack", std::filesystem::read_symlink("/proc/self/exe").string(),
                      "--gtest_also_run_disabled_tests",
                      "--gtest_filter=PipeWireJackClient.DISABLED_PlaysTheKnownSignal"},
                     log);
        ASSERT_TRUE(WaitFor([] {
          return Succeeds("pw-jack jack_lsp -c 2>/dev/null | grep -q '^tamboro:'");
        })) << "the client's ports did not appear: " << ReadText(log);
        recorder_ = std::make_unique<test::ChildProcess>(
            std::vector<std::string>{"parec", "--device=probe.monitor", "--rate=48000",
                                     "--channels=2", "--format=s16le", "--latency-msec=10"},
            recording);
        ASSERT_TRUE(WaitFor([] {
          return Succeeds("test -n \"$(pactl list short source-outputs 2>/dev/null)\"");
        })) << "parec did not connect";
        // WirePlumber links the client's ports to the sink on its own time: the signal starts
        // once both are linked, or its first frames go nowhere.
        ASSERT_TRUE(WaitFor([] {
          return Succeeds(
              "test \"$(pw-jack jack_lsp -c tamboro:out 2>/dev/null | grep -c '^ ')\""
              " -ge 2");
        })) << "the client's ports were not linked to the sink";
        std::ofstream(go) << "go\n";
        ASSERT_TRUE(client.Wait(60)) << ReadText(log);
        played.to = test::StallProbe::Clock::now();
        const std::string said = ReadText(log);
        ASSERT_NE(said.find("[  PASSED  ] 1 test"), std::string::npos) << said;
        const size_t at = said.find("underruns=");
        ASSERT_NE(at, std::string::npos) << said;
        played.gaps = std::stoull(said.substr(at + 10));
        recorder_->Stop(SIGINT);
        played.fault = SignalFault(ReadSamples(recording), 1);
      },
      1024);
  unsetenv("TAMBORO_TEST_GO");
}

// JACK with its dummy driver, recorded by jack_rec from Tamboro's own output ports. JACK works
// in floating point, so the recording may differ by one in the last bit.
TEST(JackDevice, PlaysAKnownSignalInOrderWithoutGaps) {
  QTemporaryDir dir;
  const std::string path = dir.path().toStdString();
  RaisePriority(0);
  test::JackServer server(path, "recorded");
  ASSERT_TRUE(server.Start(44100, 1024)) << server.Log();

  PlayUntilWhole([&](int attempt, Played& played) {
    const std::string recording = path + "/recording" + std::to_string(attempt);
    played.from = test::StallProbe::Clock::now();
    const std::unique_ptr<AudioDevice> device = CreateAudioDevice("jack");
    SignalSource source;
    OpenAndStart(*device, source);
    // The recorder can only name Tamboro's ports once they exist; the signal starts when it
    // listens.
    test::ChildProcess recorder({"jack_rec", "-f", recording + ".wav", "-d", "5", "-b", "16",
                                 "tamboro:out_L", "tamboro:out_R"},
                                path + "/recorder.log");
    ASSERT_TRUE(test::WaitUntil([] {
      return Succeeds("jack_lsp -c tamboro:out_R 2>/dev/null | grep -q jackrec");
    })) << ReadText(path + "/recorder.log");
    source.StartSignal();
    ASSERT_TRUE(test::WaitUntil([&] { return source.Finished(); })) << source.Progress();
    ASSERT_TRUE(recorder.Wait()) << "jack_rec did not end: " << ReadText(path + "/recorder.log");
    device->Close();
    played.to = test::StallProbe::Clock::now();
    played.gaps = device->Gaps();
    ASSERT_TRUE(
        Succeeds("sox '" + recording + ".wav' -t raw -e signed -b 16 '" + recording + ".raw'"));
    played.fault = SignalFault(ReadSamples(recording + ".raw"), 1);
  });
  server.Stop(SIGTERM);
}

TEST(SoundCardDevice, WithoutAServerTheOpenFailsWithAOneLineReason) {
  QTemporaryDir dir;
  setenv("PULSE_SERVER", ("unix:" + dir.path().toStdString() + "/none").c_str(), 1);
  const std::unique_ptr<AudioDevice> device = CreateAudioDevice("pulse");
  std::string reason;
  EXPECT_FALSE(device->Open(kRate, kBufferSize, reason));
  EXPECT_FALSE(device->IsOpen());
  EXPECT_FALSE(reason.empty());
  EXPECT_EQ(reason.find('\n'), std::string::npos) << reason;
}

}  // namespace
}  // namespace tamboro
