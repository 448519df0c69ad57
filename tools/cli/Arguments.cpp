/*
 * Turns the words after a command name into a BeatArguments record, and holds the usage, help and
 * version texts with their exit statuses. A command calls ParseBeatArguments with the options it
 * takes, then reads its numeric options from the record's map through NumberOption. An empty
 * optional from either means wrong usage, which the caller answers with UsageError.
 * ExecutableFolder stands apart: commands start from it when they look for the sounds folders.
 */
#include "Arguments.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <iostream>

namespace tamboro::cli {

// Walks the list once, each option consuming the word after it, so beat and options may come in
// any order. For {"a.tambo", "-o", "b.mid"}, index 0 becomes the beat, index 1 takes index 2 as
// its value, and the loop ends at 3.
std::optional<BeatArguments> ParseBeatArguments(const std::vector<std::string>& args,
                                                const std::vector<std::string>& allowed) {
  BeatArguments parsed;
  bool haveBeat = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone "-" or an empty word is taken as the beat name.
    const bool isOption = arg.size() > 1 && arg[0] == '-';
    if (!isOption) {
      if (haveBeat) return std::nullopt;
      parsed.beat = arg;
      haveBeat = true;
      continue;
    }
    // The length test must come before the ++i below, which would read past the end if an option
    // came last.
    if (std::find(allowed.begin(), allowed.end(), arg) == allowed.end() || i + 1 >= args.size())
      return std::nullopt;
    // The value is not inspected, so it may start with '-': "--bars -3" parses here and is refused
    // later by NumberOption's range.
    const std::string& value = args[++i];
    // A repeated -o or --sounds overwrites the earlier value; for other names emplace reports the
    // duplicate, so a second --bars is a usage error.
    if (arg == "-o")
      parsed.output = value;
    else if (arg == "--sounds")
      parsed.sounds = value;
    else if (!parsed.options.emplace(arg, value).second)
      return std::nullopt;
  }
  // Commands that do not list -o, such as info with its empty list, pass with a beat alone.
  const bool needsOutput = std::find(allowed.begin(), allowed.end(), "-o") != allowed.end();
  // render writes either one file or its stems into a folder.
  const bool outputGiven = !parsed.output.empty() || parsed.options.contains("--stems");
  // An -o with an empty value counts as no output. Giving both -o and --stems passes here;
  // RunRender refuses the pair.
  if (!haveBeat || (needsOutput && !outputGiven)) return std::nullopt;
  return parsed;
}

std::optional<int> NumberOption(const BeatArguments& args, const std::string& name, int min,
                                int max, int absent) {
  const auto found = args.options.find(name);
  // `absent` is returned without the range check, so it can lie outside [min, max]: RunImportMidi
  // passes 0 for --bars, whose minimum is 1, and a typed 0 is still refused.
  if (found == args.options.end()) return absent;
  const std::string& text = found->second;
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character that does not fit, so "8x" is caught by `end`. Empty
  // text, a leading space or '+', and overflow set `error` and leave value at 0, which could
  // otherwise pass the range.
  if (error != std::errc() || end != text.data() + text.size() || value < min || value > max)
    return std::nullopt;
  return value;
}

namespace {

constexpr char kUsage[] =
    "usage: tamboro-cli render BEAT -o OUT.wav [--sounds DIR]\n"
    "       tamboro-cli render BEAT --stems DIR [--sounds DIR]\n"
    "       tamboro-cli midi BEAT -o OUT.mid\n"
    "       tamboro-cli import-midi GROOVE.mid -o BEAT.tambo [--groove N] [--bars N] [--kit N]\n"
    "                               [--quantize N]\n"
    "       tamboro-cli decode SAMPLE [-o OUT.f32]\n"
    "       tamboro-cli info BEAT\n"
    "       tamboro-cli import-kit SOURCE [--to DIR] [--name NAME]\n"
    "                  [--map PAD=INSTRUMENT,...] [--force]\n"
    "       tamboro-cli --help | --version\n";

}  // namespace

int UsageError() {
  std::cerr << kUsage;
  return 2;
}

// The ranges in this text are typed by hand, while RunImportMidi checks against kGrooveCount,
// kMaxKits and kMaxBars; a change to those needs a change here.
int Help() {
  std::cout << kUsage
            << "\n"
               "Tamboro's work without a window.\n"
               "\n"
               "  render  writes what \"Export WAV\" writes: one pass of the beat's loop from\n"
               "          silence as 44100 Hz 16-bit stereo. The kits come from DIR, or else\n"
               "          from the \"sounds\" folder beside this program when there is one, or\n"
               "          else from $XDG_DATA_HOME/tamboro/sounds and then the installed kits.\n"
               "          With --stems, one WAV file for each pad with a hit in the loop\n"
               "          into DIR instead (padN-ROLE.wav, as \"Export WAV stems\" writes).\n"
               "  midi    writes what \"Export MID\" writes: a Standard MIDI File.\n"
               "  import-midi  reads a Standard MIDI File (type 0 or 1) into a beat file, as\n"
               "          \"Import MID\" does: groove N (0-9, default 0), kit N (0-9, default 0),\n"
               "          N bars (1-16, default: enough for the last note), positions rounded\n"
               "          to the nearest tick or to steps of N ticks (--quantize 8, 16, 32:\n"
               "          sixteenths, eighths, quarters). The drums are the notes on MIDI\n"
               "          channel 10 (General MIDI's drums) when the file has any there, so a\n"
               "          song's bass and chords stay out; else the notes of every channel.\n"
               "  decode  decodes a sample file (WAV, FLAC, Ogg Vorbis, Opus, AIFF, CAF, W64);\n"
               "          prints rate, channels and value count and writes the values as\n"
               "          little-endian 32-bit floats.\n"
               "  info    prints the beat's settings, one name=value a line, and last the\n"
               "          name of its kit (empty for a beat saved by an older version).\n"
               "  import-kit  turns a Hydrogen drumkit (its folder, its drumkit.xml or a\n"
               "          .h2drumkit archive) into a kit in DIR, or else in the first sounds\n"
               "          folder (the user's own kits when installed). Prints the instrument\n"
               "          each pad got; --map sets pads by hand (PAD 1-9, INSTRUMENT a name or\n"
               "          a place in the drumkit's list, nothing to leave the pad empty);\n"
               "          --force replaces a kit of the same name: its kit file and its\n"
               "          sample folder, nothing else. An archive may hold at most 2000\n"
               "          files and folders.\n"
               "\n"
               "An output is replaced once complete; a read-only output, or one that is an\n"
               "input of the command (also through a link), is refused.\n"
               "Exit status: 0 done, 1 failed (the reason on stderr), 2 wrong usage.\n";
  return 0;
}

int Version() {
  std::cout << "tamboro-cli " << TAMBORO_VERSION << '\n';
  return 0;
}

// Follows Linux's /proc link to the running program, so /opt/t/tamboro-cli gives "/opt/t/"
// whatever the working directory; if the link cannot be read, the working directory stands in.
std::string ExecutableFolder() {
  std::error_code error;
  const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return "./";
  return executable.parent_path().string() + "/";
}

}  // namespace tamboro::cli
