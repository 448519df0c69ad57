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
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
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

// Renders as the engine would from the device's callback: silence until StartSignal, then
// the signal, then kTrailingFrames of silence that push its tail through the server.
class SignalSource : public RenderSource {
 public:
  void StartSignal() { started_.store(true, std::memory_order_release); }
  // The signal and the silence behind it have been rendered.
  bool Finished() const { return rendered_.load(std::memory_order_acquire) >= kTotalFrames; }
  std::string Progress() const {
    return std::to_string(rendered_.load(std::memory_order_acquire)) + " of " +
           std::to_string(kTotalFrames) + " frames rendered";
  }

  void Render(int16_t* out, uint32_t frames) noexcept override {
    const bool started = started_.load(std::memory_order_acquire);
    int k = rendered_.load(std::memory_order_relaxed);
    for (uint32_t i = 0; i < frames; ++i) {
      const auto [l, r] =
          started && k < kSignalFrames ? SignalFrame(k) : std::pair<int16_t, int16_t>{};
      out[2 * i] = l;
      out[2 * i + 1] = r;
      if (started) ++k;
    }
    rendered_.store(k, std::memory_order_release);
  }
  void PlayNote(uint8_t, uint8_t) noexcept override {}

 private:
  static constexpr int kTotalFrames = kSignalFrames + kTrailingFrames;
  std::atomic<bool> started_{false};
  std::atomic<int> rendered_{0};
};

// Opens `device` with the main window's default block and plays `source` through it.
void OpenAndStart(AudioDevice& device, SignalSource& source) {
  std::string reason;
  ASSERT_TRUE(device.Open(kRate, kBufferSize, reason)) << reason;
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
  test::StallProbe::Clock::time_point from;
  test::StallProbe::Clock::time_point to;
};

// Plays run after run (`play` plays run `attempt`) until one records the signal whole. A gap in
// the recording is the program's fault unless the machine is shown to have starved it: the
// device counted underruns (its queue ran dry while playing) and the stall probe saw the
// machine stall for a block's time or more during that run (a busy machine, a sanitizer build).
// Only then is the run played again, at most three times. A gap without underruns (a lost or
// repeated period), or with underruns while the machine kept running, fails at once.
void PlayUntilWhole(const std::function<void(int attempt, Played& played)>& play) {
  const test::StallProbe probe;
  for (int attempt = 1;; ++attempt) {
    Played played;
    play(attempt, played);
    if (::testing::Test::HasFatalFailure() || played.fault.empty()) return;
    ASSERT_GT(played.gaps, 0u) << played.fault << ", with no underrun counted while playing";
    const std::string seen = std::to_string(played.gaps) + " underruns counted, and " +
                             probe.Describe(played.from, played.to);
    ASSERT_TRUE(probe.StalledFor(kBufferSize, kRate, played.from, played.to))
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
