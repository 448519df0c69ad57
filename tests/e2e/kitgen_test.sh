#!/usr/bin/env bash
# The shipped sounds: kitgen must write a metronome and at least three complete kits in
# different formats that the sample loader accepts, at sensible levels, with each pad sounding
# like its instrument, and the same bytes on every run. Checked with sox as the reference reader.
set -euo pipefail

build=${1:?usage: kitgen_test.sh BUILD_DIR}
kitgen="$build/kitgen"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# sox's stat of a file, after the effects given behind the key ("remix -" mixes to mono first, so
# the zero-crossing rate is that of the sound, not of interleaved channels).
stat_of() { sox "$1" -n "${@:3}" stat 2>&1 | awk -v key="$2" 'index($0, key) == 1 { print $NF }'; }
is_less() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a < b) }'; }

# The layout the sample loader checks byte by byte: RIFF, WAVE, "fmt " at byte 12, format tag 1;
# and chunk sizes that agree with the file's length. Prints "FILE RATEHz/BITSbit/CHANNELSch" for
# each file given (one interpreter for all files: starting one is slow).
check_headers() {
  python3 - "$@" <<'PY'
import struct, sys
for name in sys.argv[1:]:
    data = open(name, "rb").read()
    def bad(why):
        sys.exit("FAIL: %s: %s" % (name, why))
    if len(data) < 44 or data[0:4] != b"RIFF" or data[8:12] != b"WAVE" or data[12:16] != b"fmt ":
        bad("not RIFF WAVE with fmt first")
    riff_size, = struct.unpack_from("<I", data, 4)
    if riff_size != len(data) - 8:
        bad("RIFF size %d for %d bytes" % (riff_size, len(data)))
    fmt_size, tag, channels, rate, byte_rate, align, bits = struct.unpack_from("<IHHIIHH", data, 16)
    if tag != 1:
        bad("format tag %d" % tag)
    if bits not in (8, 16, 24) or align != channels * bits // 8 or byte_rate != rate * align:
        bad("inconsistent format")
    pos = 20 + fmt_size + fmt_size % 2
    if data[pos:pos + 4] != b"data":
        bad("data chunk not behind fmt")
    size, = struct.unpack_from("<I", data, pos + 4)
    if size == 0 or size % align != 0 or pos + 8 + size + size % 2 != len(data):
        bad("data size %d" % size)
    print(name, "%dHz/%dbit/%dch" % (rate, bits, channels))
PY
}

# Every sample is loud but not clipped (peak near -3 dBFS) and centred on 0.
check_level() {
  sox "$1" -n stat 2>&1 | awk -v file="$1" '
    /^Maximum amplitude/ { max = $NF } /^Minimum amplitude/ { min = $NF }
    /^Mean    amplitude/ { mean = $NF }
    END { peak = (max > -min) ? max : -min
          if (peak > 0.65 && peak < 0.72 && mean < 0.01 && mean > -0.01) exit 0
          print "FAIL: " file ": peak " max "/" min ", mean " mean > "/dev/stderr"; exit 1 }' ||
    exit 1
}

# Usage and failure: wrong arguments give 2, an unwritable folder gives 1 and a message.
set +e
"$kitgen" >/dev/null 2>&1
[[ $? -eq 2 ]] || fail "no argument: expected status 2"
touch "$work/blocker"
"$kitgen" "$work/blocker/sounds" 2>"$work/err"
status=$?
set -e
[[ $status -eq 1 && -s $work/err ]] || fail "unwritable folder: status $status, no message"

"$kitgen" "$work/first/sounds"
"$kitgen" "$work/second/sounds"
diff -r "$work/first/sounds" "$work/second/sounds" >/dev/null || fail "two runs differ"
sounds="$work/first/sounds"

declare -A format_of
check_headers "$sounds"/metro.nome "$sounds"/*.wav >"$work/formats" || exit 1
while read -r file format; do format_of[$file]=$format; done <"$work/formats"
[[ ${format_of[$sounds/metro.nome]-} == 44100Hz/16bit/1ch ]] || fail "metronome missing or not 16-bit"
check_level "$sounds/metro.nome"
is_less "$(soxi -D "$sounds/metro.nome")" 0.1 || fail "metronome click longer than 100 ms"

shopt -s nullglob
kits=("$sounds"/*.kit)
((${#kits[@]} >= 3)) || fail "only ${#kits[@]} kits"

declare -A formats
for kit in "${kits[@]}"; do
  mapfile -t lines <"$kit"
  ((${#lines[@]} == 10)) || fail "$kit: ${#lines[@]} lines, expected 10"
  [[ -n ${lines[0]} && ${#lines[0]} -le 12 ]] || fail "$kit: kit name '${lines[0]}'"
  kitformat=""
  for pad in 1 2 3 4 5 6 7 8 9; do
    sample="$sounds/${lines[pad]}"
    [[ -n ${format_of[$sample]-} ]] || fail "$kit: pad $pad names a missing file: ${lines[pad]}"
    check_level "$sample"
    kitformat=${kitformat:-${format_of[$sample]}}
    [[ ${format_of[$sample]} == "$kitformat" ]] || fail "$sample: not in the kit's format"
  done
  formats[$kitformat]=1

  # Pad order: 1 closed hi-hat, 2 open hi-hat, 3 low-mid tom, 4 high floor tom, 7 bass drum,
  # 8 snare. A swapped pad fails one of these.
  pitch() { stat_of "$sounds/${lines[$1]}" "Rough   frequency" remix -; }
  length() { soxi -D "$sounds/${lines[$1]}"; }
  is_less 3000 "$(pitch 1)" || fail "$kit: pad 1 is not a bright hi-hat"
  is_less "$(awk -v l="$(length 1)" 'BEGIN { print 2 * l }')" "$(length 2)" ||
    fail "$kit: open hi-hat not clearly longer than the closed one"
  is_less "$(pitch 4)" "$(pitch 3)" || fail "$kit: floor tom not below the low-mid tom"
  is_less "$(pitch 7)" 300 || fail "$kit: pad 7 is not a bass drum"
  is_less "$(pitch 7)" "$(pitch 8)" || fail "$kit: snare not above the bass drum"
done
((${#formats[@]} >= 3)) || fail "kits share formats: ${!formats[*]}"
echo "ok: ${#kits[@]} kits in ${!formats[*]}"
