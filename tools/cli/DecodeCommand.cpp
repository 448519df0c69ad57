// tamboro-cli decode: a sample file (WAV, FLAC, Ogg, AIFF, ...) through the sample reader; prints rate, channels and the
// number of floats, and writes the floats as raw little-endian float32 with -o.

#include <bit>
#include <iostream>
#include <optional>

#include "Arguments.h"
#include "Commands.h"
#include "OutputCheck.h"
#include "formats/SampleLength.h"
#include "formats/SndFileReader.h"
#include "platform/AtomicFileWriter.h"

namespace tamboro::cli {

static_assert(std::endian::native == std::endian::little, "raw output is little-endian floats");

namespace {

struct DecodeArguments {
  std::string wave;
  std::string output;  // empty: print only
};

// WAV [-o OUT.f32], in any order; nothing on a usage error.
std::optional<DecodeArguments> ParseDecodeArguments(const std::vector<std::string>& args) {
  DecodeArguments parsed;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "-o" && i + 1 < args.size() && parsed.output.empty()) {
      parsed.output = args[++i];
    } else if (args[i].size() > 1 && args[i][0] == '-') {
      return std::nullopt;
    } else if (parsed.wave.empty()) {
      parsed.wave = args[i];
    } else {
      return std::nullopt;
    }
  }
  if (parsed.wave.empty()) return std::nullopt;
  return parsed;
}

}  // namespace

int RunDecode(const std::vector<std::string>& args) {
  const auto parsed = ParseDecodeArguments(args);
  if (!parsed) return UsageError();
  if (!parsed->output.empty() && !OutputSparesInputs(parsed->output, {parsed->wave})) return 1;
  int32_t rate = 0;
  int32_t channels = 0;
  int32_t count = 0;
  bool cut = false;
  const std::unique_ptr<float[]> floats =
      LoadSampleAsFloat(parsed->wave, rate, channels, count, &cut);
  if (cut) std::cerr << SampleCutText(parsed->wave, rate, channels) << '\n';
  if (!parsed->output.empty()) {
    AtomicFileWriter out(parsed->output);
    out.Write(floats.get(), static_cast<size_t>(count) * sizeof(float));
    out.Commit();
  }
  std::cout << "rate=" << rate << " channels=" << channels << " count=" << count << '\n';
  return 0;
}

}  // namespace tamboro::cli
