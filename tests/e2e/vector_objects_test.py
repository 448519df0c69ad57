#!/usr/bin/python3
"""The mixer's vector loops are compiled with their own instruction flags, file by file. Any
code such a file shares with the rest of the program by name (an inline function, a template)
could be the copy the linker keeps, and then a machine without those instructions would crash
in code that every machine runs. So each of these objects may define code only in its own
version's namespaces."""
import os
import subprocess
import sys

BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
OBJECTS = os.path.join(BUILD, "CMakeFiles", "tamboro_core.dir", "src", "engine")
VERSIONS = {"VoiceLoopsAvx2": "avx2", "VoiceLoopsFma": "fma", "VoiceLoopsAvx512": "avx512"}


def shared_code(path, version):
    """The global code symbols of the object outside tamboro::<version>_loops and the rounding
    helpers' tamboro::<version> namespace."""
    listing = subprocess.run(["nm", "-C", "--defined-only", path], check=True,
                             capture_output=True, text=True).stdout
    own = (f"tamboro::{version}_loops::", f"tamboro::{version}::")
    strays = []
    for line in listing.splitlines():
        parts = line.split(" ", 2)
        if len(parts) == 3 and parts[1] in ("T", "W") and not parts[2].startswith(own):
            strays.append(parts[2])
    return strays


def main():
    objects = {name: os.path.join(OBJECTS, name + ".cpp.o") for name in VERSIONS}
    if not all(os.path.exists(path) for path in objects.values()):
        print("no vector loops in this build (not x86-64, or built without them)")
        return 0
    failed = False
    for name, path in objects.items():
        strays = shared_code(path, VERSIONS[name])
        for symbol in strays:
            print(f"{name}: code outside its own namespace: {symbol}")
        failed = failed or bool(strays)
        if not strays:
            print(f"{name}: only its own code")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
