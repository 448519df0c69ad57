#!/usr/bin/python3
"""Writes a small seed corpus of Standard MIDI Files into argv[1], made by mido: types 0 and 1,
several divisions, running status, system exclusive, meta events and a tempo change."""
import os
import sys

import mido

out = sys.argv[1]
os.makedirs(out, exist_ok=True)


def drums(channel=9, step=24, notes=(36, 42, 38, 42, 81)):
    messages = []
    for note in notes:
        messages.append(mido.Message("note_on", channel=channel, note=note, velocity=100, time=0))
        messages.append(mido.Message("note_on", channel=channel, note=note, velocity=0,
                                     time=step))
    return messages


song = mido.MidiFile(type=0, ticks_per_beat=96)
track = mido.MidiTrack([mido.MetaMessage("set_tempo", tempo=500000, time=0),
                        mido.Message("program_change", program=3, time=0)] + drums())
song.tracks.append(track)
song.save(os.path.join(out, "type0-96.mid"))

song = mido.MidiFile(type=1, ticks_per_beat=480)
song.tracks.append(mido.MidiTrack([mido.MetaMessage("time_signature", numerator=7, denominator=8),
                                   mido.MetaMessage("set_tempo", tempo=400000, time=0),
                                   mido.MetaMessage("text", text="seed", time=10)]))
song.tracks.append(mido.MidiTrack([mido.Message("sysex", data=[1, 2, 3], time=0)] +
                                  drums(channel=0, step=120)))
song.tracks.append(mido.MidiTrack(drums(channel=9, step=7, notes=(35, 40, 44, 45, 48))))
song.save(os.path.join(out, "type1-480.mid"))

song = mido.MidiFile(type=1, ticks_per_beat=1)
song.tracks.append(mido.MidiTrack([mido.Message("control_change", control=7, value=100),
                                   mido.Message("pitchwheel", pitch=100)] + drums(step=3)))
song.save(os.path.join(out, "type1-1.mid"))
