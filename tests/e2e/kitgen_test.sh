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
# and chunk sizes that agree with the file's length.
check_header() {
  python3 - "$1" <<'PY' || fail "$1: bad header"
import struct, sys
data = open(sys.argv[1], "rb").read()
assert data[0:4] == b"RIFF" and data[8:12] == b"WAVE" and data[12:16] == b"fmt ", "tags"
riff_size, = struct.unpack_from("<I", data, 4)
assert riff_size == len(data) - 8, "RIFF size %d for %d bytes" % (riff_size, len(data))
fmt_size, tag, channels, rate, byte_rate, align, bits = struct.unpack_from("<IHHIIHH", data, 16)
assert tag == 1, "format tag %d" % tag
assert bits in (8, 16, 24) and align == channels * bits // 8 and byte_rate == rate * align
pos = 20 + fmt_size + fmt_size % 2
assert data[pos:pos + 4] == b"data", "data chunk not behind fmt"
data_size, = struct.unpack_from("<I", data, pos + 4)
assert data_size % align == 0 and pos + 8 + data_size + data_size % 2 == len(data), "data size"
PY
}

# Every sample: a valid plain PCM file, loud but not clipped (peak near -3 dBFS), centred on 0.
check_sample() {
  local file=$1
  [[ -f $file ]] || fail "$file missing"
  check_header "$file"
  local max min mean
  max=$(stat_of "$file" "Maximum amplitude")
  min=$(stat_of "$file" "Minimum amplitude")
  mean=$(stat_of "$file" "Mean    amplitude")
  awk -v max="$max" -v min="$min" -v mean="$mean" 'BEGIN {
    peak = (max > -min) ? max : -min
    exit !(peak > 0.65 && peak < 0.72 && mean < 0.01 && mean > -0.01) }' ||
    fail "$file: peak $max/$min, mean $mean"
}

format_of() { echo "$(soxi -r "$1")Hz/$(soxi -b "$1")bit/$(soxi -c "$1")ch"; }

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

check_sample "$sounds/metro.nome"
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
    check_sample "$sample"
    if [[ -z $kitformat ]]; then kitformat=$(format_of "$sample"); fi
    [[ $(format_of "$sample") == "$kitformat" ]] || fail "$sample: not in the kit's format"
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
