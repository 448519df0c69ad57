#!/bin/sh
# Writes a small seed corpus into $1: one short file of every encoding the reader knows.
set -eu
out=$1
mkdir -p "$out"
src="$out/source.tmp.wav"
sox -n -r 8000 -c 2 -b 16 "$src" synth 0.05 sine 440 square 660
sox "$src" "$out/pcm16.wav"
sox "$src" -b 8 "$out/pcm8.wav"
sox "$src" -b 24 "$out/extensible24.wav"
sox "$src" -b 24 -t wavpcm "$out/pcm24.wav"
sox "$src" -b 32 -e floating-point "$out/float.wav"
sox "$src" -c 4 "$out/extensible4ch.wav"
sox "$src" -e ima-adpcm "$out/ima.wav"
sox "$src" -e ms-adpcm "$out/msadpcm.wav"
sox "$src" -e a-law "$out/alaw.wav"
sox "$src" -e u-law "$out/ulaw.wav"
sox "$src" -c 1 -e gsm-full-rate "$out/gsm.wav"
rm -f "$src"
