#!/usr/bin/python3
"""Prints what a real MIDI reader (mido) finds in a file: the header, then one line per event
of interest with its track, absolute time and values."""
import sys

import mido

song = mido.MidiFile(sys.argv[1])
print(f"type={song.type} tracks={len(song.tracks)} division={song.ticks_per_beat}")
for index, track in enumerate(song.tracks):
    now = 0
    for message in track:
        now += message.time
        if message.type == "note_on":
            kind = "on" if message.velocity else "off"
            print(f"{index} {now} {kind} {message.note} ch{message.channel} v{message.velocity}")
        elif message.type == "set_tempo":
            print(f"{index} {now} tempo {message.tempo}")
        elif message.type == "time_signature":
            print(f"{index} {now} time {message.numerator}/{message.denominator}")
        elif message.type == "copyright":
            print(f"{index} {now} copyright {len(message.text)}")
        elif message.type == "end_of_track":
            print(f"{index} {now} end")
