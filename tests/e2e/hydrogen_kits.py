"""Hydrogen drumkits written by the tests: drumkit.xml in each schema version Hydrogen has
used, and .h2drumkit archives of a kit folder."""

import io
import os
import subprocess
import tarfile


def instrument_xml(schema, index, name, sample, mute_group):
    escaped = name.replace('"', "&quot;")
    head = (f"<instrument><id>{index}</id><name>{escaped}</name>"
            f"<volume>1</volume><gain>1</gain><muteGroup>{mute_group}</muteGroup>")
    soft = "<layer><filename>soft.wav</filename><min>0</min><max>0.5</max><gain>1</gain></layer>"
    full = f"<layer><filename>{sample}</filename><min>0.5</min><max>1</max><gain>1</gain></layer>"
    if schema == "oldest":
        return head + f"<filename>{sample}</filename></instrument>"
    if schema == "layers":
        return head + soft + full + "</instrument>"
    return (head + "<instrumentComponent><component_id>0</component_id><gain>1</gain>" + soft +
            full + "</instrumentComponent></instrument>")


def kit_xml(schema, instruments, name="Test Kit", extra=""):
    """`instruments` are (name, sample file, ...) in the kit's order; the hats share a mute
    group. The layered schemas give each instrument a soft layer, soft.wav, too."""
    namespace = "" if schema == "oldest" else ' xmlns="http://www.hydrogen-music.org/drumkit"'
    body = "".join(instrument_xml(schema, i, n, f, 1 if "Hat" in n else -1)
                   for i, (n, f, *_) in enumerate(instruments))
    return (f'<?xml version="1.0" encoding="UTF-8"?>\n<drumkit_info{namespace}>'
            f"<name>{name}</name><author>Jo Doe</author><license>CC0</license>{extra}"
            f"<instrumentList>{body}</instrumentList></drumkit_info>\n")


def archive(kit, compressed=True):
    """The kit folder as a .h2drumkit (a gzipped tar) or a plain .tar beside it."""
    out = kit + (".h2drumkit" if compressed else ".tar")
    flags = "czf" if compressed else "cf"
    subprocess.run(["tar", flags, out, "-C", os.path.dirname(kit), os.path.basename(kit)],
                   check=True)
    return out


class _Zeros(io.RawIOBase):
    def readable(self):
        return True

    def readinto(self, buffer):
        buffer[:] = bytes(len(buffer))
        return len(buffer)


def padded_archive(kit, out, padding):
    """The kit folder as a .h2drumkit with `padding` bytes of zeros in one more file: an
    import that takes a while to unpack, from an archive of a few hundred kilobytes."""
    with tarfile.open(out, "w:gz", compresslevel=1) as tar:
        tar.add(kit, arcname=os.path.basename(kit))
        entry = tarfile.TarInfo(os.path.basename(kit) + "/padding.bin")
        entry.size = padding
        tar.addfile(entry, io.BufferedReader(_Zeros()))
    return out
