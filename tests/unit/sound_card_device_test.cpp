// The sound card device really plays: each test starts its own sound server (PulseAudio with a
// null sink, or JACK with its dummy driver; no sound hardware needed), plays a known signal
// through the device that TAMBORO_AUDIO names, records what the server got and finds the whole
// signal in the recording, in order, at 44100 Hz, without a gap. The ALSA run reaches the
// PulseAudio server through ALSA's "default" device, which the PulseAudio ALSA plugin routes
// there while a server runs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/AudioDeviceFactory.h"
#include "platform/EnhWaveOut.h"
#include "support/AudioTestSupport.h"
#include "support/JackStore.h"
#include "support/StallProbe.h"

extern char** environ;

// RtAudio 5.2 leaks a little of libpulse's memory each time it lists PulseAudio's devices
// (RtApiPulse::collectDeviceInfo). libpulse has no frame pointers, so the sanitizer build's
// stacks end inside it: its allocations are the ones left out of the leak report. RtAudio 5.2
// also keeps the handle of a Pulse stream whose server did not answer (80 bytes for each try
// while the server is away).
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libpulse.so\nleak:RtApiPulse::probeDeviceOpen\n";
}

namespace tamboro {
namespace {

constexpr int kRate = 44100;
constexpr int kBufferSize = 1200;     // frames per block, the main window's default
constexpr int kSignalFrames = 44100;  // one second of signal
constexpr int kTrailingBlocks = 20;   // silence that pushes the signal's tail through

// The known signal: every frame differs from its neighbours in both channels, and the left
// channel is never 0, so the recording shows where it starts and any gap or repeat.
std::pair<int16_t, int16_t> SignalFrame(int k) {
  return {static_cast<int16_t>(k % 32000 + 1), static_cast<int16_t>((k * 7) % 32000 - 16000)};
}

// A child process, stopped by its PID.
class Child {
 public:
  Child(std::vector<std::string> argv, const std::string& outputPath) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    std::vector<char*> args;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    if (posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Child() { Stop(SIGKILL); }
  bool Running() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  // Waits until the child ends by itself; false when it had not ended after `seconds`, and
  // was killed then.
  bool Wait(int seconds = 30) {
    if (pid_ <= 0) return true;
    const bool ended = Reaped(seconds);
    if (!ended) Stop(SIGKILL);
    pid_ = -1;
    return ended;
  }
  // Sends `signal`; a child that has not ended 10 s later is killed.
  void Stop(int signal) {
    if (pid_ <= 0) return;
    kill(pid_, signal);
    if (!Reaped(10)) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
  }

 private:
  bool Reaped(int seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (waitpid(pid_, nullptr, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }

  pid_t pid_ = -1;
};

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
using FrameOf = std::function<Frame(int)>;

// Drives the wave output as the main window does (three blocks at the start, one more per
// OnDone): silence until StartSignal, then `signalFrames` of `frameOf`, then kTrailingBlocks of
// silence (half a second at least: what the server buffers is dropped at the close), in blocks
// of `blockFrames`.
class SignalPlayer {
 public:
  explicit SignalPlayer(TEnhWaveOut& out, int blockFrames = kBufferSize,
                        FrameOf frameOf = SignalFrame, int signalFrames = kSignalFrames)
      : out_(out),
        blockFrames_(blockFrames),
        frameOf_(std::move(frameOf)),
        signalFrames_(signalFrames),
        block_(blockFrames * 2),
        left_((signalFrames + blockFrames - 1) / blockFrames +
              std::max(kTrailingBlocks, kRate / 2 / blockFrames)) {
    out_.setChannels(2);
    out_.setSamples(kRate);
    out_.setSampleBits(16);
    out_.OnDone = [this](TEnhWaveOut&) {
      ++done_;
      WriteNext();
    };
  }

  bool Open() {
    out_.audioDevice().SetBlockFrames(blockFrames_);
    if (!out_.Open()) return false;
    for (int i = 0; i < 3; ++i) WriteNext();
    return true;
  }
  void StartSignal() { started_ = true; }
  // Frames played so far.
  int FramesDone() const { return done_ * blockFrames_; }
  // Every block of the signal and the silence behind it has come back.
  bool Finished() const { return left_ == 0 && done_ == written_; }
  std::string Progress() const {
    return std::to_string(done_) + " of " + std::to_string(written_) + " blocks came back";
  }

 private:
  void WriteNext() {
    if (left_ == 0) return;
    for (int i = 0; i < blockFrames_; ++i) {
      const int k = signalWritten_ + i;
      const auto [l, r] = started_ && k < signalFrames_ ? frameOf_(k) : Frame{};
      block_[2 * i] = l;
      block_[2 * i + 1] = r;
    }
    if (started_) {
      signalWritten_ += blockFrames_;
      --left_;
    }
    out_.Write(block_.data(), blockFrames_ * 4);
    ++written_;
  }

  TEnhWaveOut& out_;
  const int blockFrames_;
  const FrameOf frameOf_;
  const int signalFrames_;
  std::vector<int16_t> block_;
  bool started_ = false;
  int signalWritten_ = 0;
  int left_;
  int written_ = 0;
  int done_ = 0;
};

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
    test::EnsureCoreApplication();
    ASSERT_TRUE(dir_.isValid());
    const std::string dir = dir_.path().toStdString();
    // The server and every client of this process find each other here, and nowhere else.
    setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    setenv("HOME", dir.c_str(), 1);
    setenv("PULSE_SERVER", ("unix:" + dir + "/pulse/native").c_str(), 1);
    RaisePriority(0);
    server_ = std::make_unique<Child>(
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
  std::unique_ptr<Child> server_;
  std::unique_ptr<Child> recorder_;
};

// One play of the signal: what is wrong with its recording (empty when nothing), the underruns
// the device counted, and when it played.
struct Played {
  std::string fault;
  uint64_t gaps = 0;
  test::StallProbe::Clock::time_point from;
  test::StallProbe::Clock::time_point to;
};

// Plays run after run (`play` plays run `attempt`) until one records the signal whole. A gap in
// the recording is the program's fault unless the machine is shown to have starved it: the
// device counted underruns (its queue ran dry while playing) and the stall probe saw the
// machine stall for a block's time or more during that run (a busy machine, a sanitizer build).
// Only then is the run played again, at most three times. A gap without underruns (a stream
// that began before its blocks were queued, a lost or repeated block), or with underruns while
// the machine kept running, fails at once.
void PlayUntilWhole(const std::function<void(int attempt, Played& played)>& play,
                    int blockFrames = kBufferSize) {
  const test::StallProbe probe;
  for (int attempt = 1;; ++attempt) {
    Played played;
    play(attempt, played);
    if (::testing::Test::HasFatalFailure() || played.fault.empty()) return;
    ASSERT_GT(played.gaps, 0u) << played.fault << ", with no underrun counted while playing";
    const std::string seen = std::to_string(played.gaps) + " underruns counted, and " +
                             probe.Describe(played.from, played.to);
    ASSERT_TRUE(probe.StalledFor(blockFrames, kRate, played.from, played.to))
        << played.fault << "; " << seen << ": the machine did not stall for a block's time";
    ASSERT_LT(attempt, 3) << played.fault << "; " << seen << ", in the last of 3 runs";
    std::printf("run %d spoiled by a stall of the machine, played again: %s; %s\n", attempt,
                played.fault.c_str(), seen.c_str());
  }
}

TEST_P(SoundCardDeviceTest, PlaysAKnownSignalInOrderWithoutGaps) {
  const std::string dir = dir_.path().toStdString();
  setenv("TAMBORO_AUDIO", GetParam(), 1);
  PlayUntilWhole([&](int attempt, Played& played) {
    const std::string recording = dir + "/recording" + std::to_string(attempt) + ".raw";
    recorder_ = std::make_unique<Child>(
        std::vector<std::string>{"parec", "--device=probe.monitor", "--rate=44100", "--channels=2",
                                 "--format=s16le", "--latency-msec=20"},
        recording);
    ASSERT_TRUE(WaitFor([] {
      return Succeeds("test -n \"$(pactl list short source-outputs 2>/dev/null)\"");
    })) << "parec did not connect";

    played.from = test::StallProbe::Clock::now();
    TEnhWaveOut out(CreateAudioDeviceFromEnvironment());
    ASSERT_EQ(out.audioDevice().Name(), GetParam());
    SignalPlayer player(out);
    player.StartSignal();
    ASSERT_TRUE(player.Open());
    ASSERT_TRUE(test::PumpUntil([&] { return player.Finished(); })) << player.Progress();
    out.Close();
    played.to = test::StallProbe::Clock::now();
    played.gaps = out.audioDevice().Gaps();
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
    Succeeds("mkdir -p '" + config + "/wireplumber/main.lua.d' '" + config +
             "/wireplumber/bluetooth.lua.d' '" + config + "/pipewire/pipewire.conf.d' '" + dir +
             "/state' '" + dir + "/pulse'");
    // The pulse folder is made here: pipewire-pulse fails when a client of the test (pactl)
    // makes it while the server starts.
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
    pipewire_ = std::make_unique<Child>(std::vector<std::string>{"pipewire"}, dir_ + "/pw.log");
    if (!pipewire_->Running()) return "pipewire is not installed (scripts/install-deps)";
    if (!WaitFor([] { return Succeeds("pw-cli info 0 >/dev/null 2>&1"); }))
      return "pipewire did not start: " + ReadText(dir_ + "/pw.log");
    wireplumber_ =
        std::make_unique<Child>(std::vector<std::string>{"wireplumber"}, dir_ + "/wp.log");
    if (!WaitFor([] {
          return Succeeds("pw-metadata 0 default.audio.sink 2>/dev/null | grep -q probe");
        }))
      return "wireplumber did not make the probe sink the default: " + ReadText(dir_ + "/wp.log");
    return StartPulse();
  }

  std::string StartPulse() {
    pulse_ = std::make_unique<Child>(std::vector<std::string>{"pipewire-pulse"},
                                     dir_ + "/pulse.log");
    if (!WaitFor([] {
          return Succeeds("pactl info 2>/dev/null | grep -q 'Default Sink: probe'");
        }))
      return "pipewire-pulse did not start: " + ReadText(dir_ + "/pulse.log");
    return {};
  }
  void StopPulse() {
    if (pulse_) pulse_->Stop(SIGTERM);
    pulse_.reset();
  }
  pid_t PulsePid() const { return pulse_ ? pulse_->pid() : -1; }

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
  std::unique_ptr<Child> pipewire_;
  std::unique_ptr<Child> wireplumber_;
  std::unique_ptr<Child> pulse_;
};

// A sustained sine: never silent for more than a sample around its zero crossings, so silence
// in its recording is sound that went missing.
Frame SineFrame(int k) {
  const double v = 12000.0 * std::sin(2.0 * 3.14159265358979 * 441.0 * k / kRate);
  return {static_cast<int16_t>(v), static_cast<int16_t>(-v)};
}

// The longest run of silence (both channels within ±8, what resampling leaves of nothing) between
// the first and the last sound of the recording, with where it starts; and that the sound lasts
// at least `soundFrames`.
std::string SilenceFault(const std::vector<int16_t>& samples, int soundFrames, int longestRun) {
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
  if (longest <= static_cast<size_t>(longestRun)) return {};
  return std::to_string(longest) + " silent frames at frame " +
         std::to_string(longestAt - first) + " of the sound (" + std::to_string(silentFrames) +
         " silent frames in all, of " + std::to_string(last - first) + ")";
}

constexpr int kSineFrames = 2 * kRate;
constexpr int kMillisecond = kRate / 1000;

struct PipeWireCase {
  int blockFrames;
  int quantum;  // 0: PipeWire chooses
};

class PipeWireTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::EnsureCoreApplication();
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
    recorder_ = std::make_unique<Child>(
        std::vector<std::string>{"parec", "--device=probe.monitor", "--rate=44100",
                                 "--channels=2", "--format=s16le", "--latency-msec=10"},
        path);
    ASSERT_TRUE(WaitFor([] {
      return Succeeds("test -n \"$(pactl list short source-outputs 2>/dev/null)\"");
    })) << "parec did not connect";
  }

  QTemporaryDir dir_;
  std::unique_ptr<PipeWireSession> session_;
  std::unique_ptr<Child> recorder_;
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
  setenv("TAMBORO_AUDIO", "pulse", 1);
  PlayUntilWhole(
      [&](int attempt, Played& played) {
        const std::string recording = dir + "/recording" + std::to_string(attempt) + ".raw";
        Record(recording);
        if (::testing::Test::HasFatalFailure()) return;
        played.from = test::StallProbe::Clock::now();
        TEnhWaveOut out(CreateAudioDevice("pulse"));
        SignalPlayer player(out, blockFrames, SineFrame, kSineFrames);
        ASSERT_TRUE(player.Open());
        // The device finds the graph's period in its first periods and may open its stream
        // again to buffer enough for it: the sound starts a second later.
        ASSERT_TRUE(test::PumpUntil([&] { return player.FramesDone() >= kRate; }))
            << player.Progress();
        player.StartSignal();
        ASSERT_TRUE(test::PumpUntil([&] { return player.Finished(); })) << player.Progress();
        out.Close();
        played.to = test::StallProbe::Clock::now();
        played.gaps = out.audioDevice().Gaps();
        recorder_->Stop(SIGINT);
        played.fault = SilenceFault(ReadSamples(recording), kSineFrames, kMillisecond);
      },
      blockFrames);
}

INSTANTIATE_TEST_SUITE_P(
    BlocksAndQuanta, PipeWirePulseTest,
    ::testing::Values(PipeWireCase{128, 128}, PipeWireCase{128, 256}, PipeWireCase{128, 1024},
                      PipeWireCase{128, 0}, PipeWireCase{256, 1024}, PipeWireCase{256, 0},
                      PipeWireCase{1200, 128}, PipeWireCase{1200, 256},
                      PipeWireCase{1200, 1024}, PipeWireCase{1200, 0}),
    [](const auto& info) {
      return "Block" + std::to_string(info.param.blockFrames) +
             (info.param.quantum == 0 ? std::string("QuantumFree")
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

// pipewire-pulse restarted while a sustained sound plays, as a desktop's update does: the device
// says the server is away, uses (almost) no CPU while it waits, and plays on by itself once the
// server is back.
TEST_F(PipeWireTest, ARestartOfPipeWirePulseWhilePlayingStopsTheSoundUntilItsBack) {
  const std::string dir = dir_.path().toStdString();
  const test::StallProbe probe;
  TEnhWaveOut out(CreateAudioDevice("pulse"));
  SignalPlayer player(out, 128, SineFrame, 600 * kRate);
  player.StartSignal();
  ASSERT_TRUE(player.Open());
  ASSERT_TRUE(test::PumpUntil([&] { return player.FramesDone() >= kRate / 2; }))
      << player.Progress();
  EXPECT_FALSE(out.audioDevice().ServerAway());

  session_->StopPulse();
  ASSERT_TRUE(test::PumpUntil([&] { return out.audioDevice().ServerAway(); }))
      << "the device did not notice that the server went away";
  // While it waits, a busy machine only makes the CPU time smaller.
  const double cpuBefore = ProcessCpuSeconds();
  test::PumpUntil([] { return false; }, std::chrono::seconds(2));
  const double waitingCpu = ProcessCpuSeconds() - cpuBefore;
  EXPECT_LT(waitingCpu, 0.2) << "seconds of CPU in 2 s while the server was away";

  const std::string fault = session_->StartPulse();
  ASSERT_TRUE(fault.empty()) << fault;
  const auto back = test::StallProbe::Clock::now();
  const int framesBefore = player.FramesDone();
  const bool playing = test::PumpUntil(
      [&] {
        return !out.audioDevice().ServerAway() && player.FramesDone() >= framesBefore + kRate / 4;
      },
      std::chrono::seconds(5));
  ASSERT_TRUE(playing) << "no sound 5 s after the server came back; "
                       << probe.Describe(back, test::StallProbe::Clock::now());
  Record(dir + "/after.raw");
  if (HasFatalFailure()) return;
  const int framesRecorded = player.FramesDone();
  ASSERT_TRUE(test::PumpUntil([&] { return player.FramesDone() >= framesRecorded + 2 * kRate; }));
  recorder_->Stop(SIGINT);
  out.Close();
  // The graph changes its period while the recorder joins it: the sound is judged from half a
  // second into the recording.
  std::vector<int16_t> samples = ReadSamples(dir + "/after.raw");
  samples.erase(samples.begin(), samples.begin() + std::min<size_t>(samples.size(), kRate));
  const std::string silence = SilenceFault(samples, kRate, kMillisecond);
  EXPECT_TRUE(silence.empty()) << silence;
}

// JACK with its dummy driver, recorded by jack_rec from Tamboro's own output ports. JACK works
// in floating point, so the recording may differ by one in the last bit.
TEST(JackDevice, PlaysAKnownSignalInOrderWithoutGaps) {
  test::EnsureCoreApplication();
  QTemporaryDir dir;
  const std::string path = dir.path().toStdString();
  const std::string name = "tamboro-test-" + std::to_string(getpid());
  setenv("JACK_DEFAULT_SERVER", name.c_str(), 1);
  setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
  RaisePriority(0);
  test::RemoveHalfMadeJackStore();
  Child server({"jackd", "-n", name, "-d", "dummy", "-r", "44100", "-p", "1024"},
               path + "/server.log");
  ASSERT_TRUE(server.Running()) << "jackd is not installed (scripts/install-deps)";
  ASSERT_TRUE(WaitFor([] { return Succeeds("jack_lsp >/dev/null 2>&1"); }))
      << ReadText(path + "/server.log");

  PlayUntilWhole([&](int attempt, Played& played) {
    const std::string recording = path + "/recording" + std::to_string(attempt);
    played.from = test::StallProbe::Clock::now();
    TEnhWaveOut out(CreateAudioDevice("jack"));
    SignalPlayer player(out);
    ASSERT_TRUE(player.Open());
    // The recorder can only name Tamboro's ports once they exist; the signal starts when it
    // listens.
    Child recorder({"jack_rec", "-f", recording + ".wav", "-d", "5", "-b", "16",
                    "Tamboro:outport 0", "Tamboro:outport 1"},
                   path + "/recorder.log");
    ASSERT_TRUE(test::PumpUntil([] {
      return Succeeds("jack_lsp -c 'Tamboro:outport 1' 2>/dev/null | grep -q jackrec");
    })) << ReadText(path + "/recorder.log");
    player.StartSignal();
    ASSERT_TRUE(test::PumpUntil([&] { return player.Finished(); })) << player.Progress();
    ASSERT_TRUE(recorder.Wait()) << "jack_rec did not end: " << ReadText(path + "/recorder.log");
    out.Close();
    played.to = test::StallProbe::Clock::now();
    played.gaps = out.audioDevice().Gaps();
    ASSERT_TRUE(
        Succeeds("sox '" + recording + ".wav' -t raw -e signed -b 16 '" + recording + ".raw'"));
    played.fault = SignalFault(ReadSamples(recording + ".raw"), 1);
  });
  server.Stop(SIGTERM);
}

TEST(SoundCardDevice, WithoutAServerTheOpenFailsWithOneLineNamingTheDevice) {
  test::EnsureCoreApplication();
  QTemporaryDir dir;
  setenv("PULSE_SERVER", ("unix:" + dir.path().toStdString() + "/none").c_str(), 1);
  TEnhWaveOut out(CreateAudioDevice("pulse"));
  out.setChannels(2);
  out.setSamples(kRate);
  out.setSampleBits(16);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(out.Open());
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(out.IsOpen());
  EXPECT_EQ(err.rfind("tamboro: cannot open the audio device pulse: ", 0), 0u) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

}  // namespace
}  // namespace tamboro
