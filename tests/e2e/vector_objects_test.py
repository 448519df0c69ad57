#!/usr/bin/python3
"""The mixer's vector loops are compiled with their own instruction flags, file by file. Any
code such a file shares with the rest of the program by name (an inline function, a template)
could be the copy the linker keeps, and then a machine without those instructions would crash
in code that every machine runs. So each of these objects may define code only in its own
version's namespaces. A build made with them (TAMBORO_VECTOR on x86-64) must hold each object
with its version's loops; a build without them must hold none."""
import glob
import os
import re
import subprocess
import sys

BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
OBJECTS = os.path.join(BUILD, "CMakeFiles", "tamboro_core.dir", "src", "engine")
VERSIONS = {"VoiceLoopsAvx2": "avx2", "VoiceLoopsFma": "fma", "VoiceLoopsAvx512": "avx512"}


def symbols(path):
    """(type, name) of each symbol the object defines."""
    listing = subprocess.run(["nm", "-C", "--defined-only", path], check=True,
                             capture_output=True, text=True).stdout
    return [(parts[1], parts[2]) for parts in (line.split(" ", 2) for line in listing.splitlines())
            if len(parts) == 3]


def shared_code(defined, version):
    """The global code symbols of the object outside tamboro::<version>_loops and the rounding
    helpers' tamboro::<version> namespace."""
    own = (f"tamboro::{version}_loops::", f"tamboro::{version}::")
    return [name for kind, name in defined if kind in ("T", "W") and not name.startswith(own)]


def own_loops(defined, name, version):
    """The object's table of loops and the code in its own namespace."""
    table = "tamboro::k" + name[len("VoiceLoops"):] + "VoiceLoops"
    code = [n for kind, n in defined if kind in "TtWw" and n.startswith(f"tamboro::{version}_loops::")]
    return any(n == table for _, n in defined), code


def built_with_vector_loops(build):
    """The condition of cmake/VoiceLoops.cmake, from the build's own configuration."""
    with open(os.path.join(build, "CMakeCache.txt")) as f:
        vector = re.search(r"^TAMBORO_VECTOR:BOOL=(.*)$", f.read(), re.M)
    systems = glob.glob(os.path.join(build, "CMakeFiles", "*", "CMakeSystem.cmake"))
    assert vector and systems, "not a configured build folder: " + build
    with open(systems[0]) as f:
        processor = re.search(r'^set\(CMAKE_SYSTEM_PROCESSOR "(.*)"\)$', f.read(), re.M)
    assert processor, "no processor in " + systems[0]
    on = vector.group(1).upper() in ("ON", "1", "TRUE", "YES", "Y")
    return on and re.fullmatch("x86_64|AMD64", processor.group(1)) is not None


def main():
    expected = built_with_vector_loops(BUILD)
    failed = False
    for name, version in VERSIONS.items():
        path = os.path.join(OBJECTS, name + ".cpp.o")
        if not os.path.exists(path):
            print(f"{name}: no object at {path}")
            failed = True
            continue
        defined = symbols(path)
        has_table, code = own_loops(defined, name, version)
        if not expected:
            if has_table or code:
                print(f"{name}: holds vector loops in a build made without them")
                failed = True
            else:
                print(f"{name}: empty, as a build without vector loops wants")
            continue
        if not (has_table and code):
            print(f"{name}: its table or its loops are missing")
            failed = True
        strays = shared_code(defined, version)
        for symbol in strays:
            print(f"{name}: code outside its own namespace: {symbol}")
        failed = failed or bool(strays)
        if has_table and code and not strays:
            print(f"{name}: only its own code")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
