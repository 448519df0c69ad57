#!/usr/bin/env bash
# Builds the Debian package with CPack and checks it as the system that installs it sees it:
# its name and control fields, its contents (dpkg-deb --contents), the launcher and the
# AppStream data of the unpacked files (desktop-file-validate, appstreamcli), the icon sizes,
# lintian without errors, and the unpacked tamboro-cli rendering what the build folder's does.
set -euo pipefail

build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

if ! cpack --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log" >&2
  fail "cpack failed"
fi
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
arch=$(dpkg --print-architecture)
deb="$work/tamboro_${version}_${arch}.deb"
[ -f "$deb" ] || fail "no $deb; cpack wrote: $(ls "$work")"

field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = tamboro ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
[ "$(field Section)" = sound ] || fail "Section: $(field Section)"
depends=$(field Depends)
names=$(tr ',' '\n' <<<"$depends" | awk '{print $1}')
# fonts-liberation2, libsndfile1 and libarchive13 (opened at run time) are named by hand; the
# others come from the binaries' libraries.
for dependency in fonts-liberation2 libc6 libstdc++6 libqt6core6 libqt6widgets6 librtaudio6 libgsm1 \
    libsndfile1 libarchive13; do
  grep -qxF "$dependency" <<<"$names" || fail "Depends lacks $dependency: $depends"
done
description=$(field Description)
[ "$(head -n1 <<<"$description")" = "keyboard drum machine" ] || fail "summary: $description"
[ "$(wc -l <<<"$description")" -ge 5 ] || fail "no long description: $description"

dpkg-deb --contents "$deb" | awk '{print $NF}' | sed 's|^\./|/|' >"$work/contents"
expected=(
  /usr/bin/tamboro
  /usr/bin/tamboro-cli
  /usr/share/tamboro/sounds/metro.nome
  /usr/share/tamboro/sounds/1-analog.kit
  /usr/share/tamboro/sounds/4-dance.kit
  /usr/share/applications/tamboro.desktop
  /usr/share/mime/packages/tamboro.xml
  /usr/share/metainfo/com.quorvane.Tamboro.metainfo.xml
  /usr/share/icons/hicolor/scalable/apps/tamboro.svg
  /usr/share/icons/hicolor/scalable/mimetypes/application-x-tambo_beat_file.svg
  /usr/share/man/man1/tamboro.1.gz
  /usr/share/man/man1/tamboro-cli.1.gz
  /usr/share/doc/tamboro/copyright
  /usr/share/doc/tamboro/changelog.gz
)
for size in 16 22 24 32 48 64 128 256; do
  expected+=("/usr/share/icons/hicolor/${size}x${size}/apps/tamboro.png")
done
for path in "${expected[@]}"; do
  grep -qx -- "$path" "$work/contents" || fail "$path is not in the package"
done
# Every sample that a shipped kit names is in the package.
wavs=$(grep -c '^/usr/share/tamboro/sounds/.*\.wav$' "$work/contents")
[ "$wavs" -eq 36 ] || fail "$wavs sample files instead of 36"
! grep -q 'settings.ini' "$work/contents" || fail "the package holds a settings file"

root="$work/root"
dpkg -x "$deb" "$root"
desktop-file-validate "$root/usr/share/applications/tamboro.desktop" ||
  fail "desktop-file-validate refused the launcher"
appstreamcli validate --no-net "$root/usr/share/metainfo/com.quorvane.Tamboro.metainfo.xml" ||
  fail "appstreamcli refused the AppStream file"
grep -qx 'Exec=tamboro %f' "$root/usr/share/applications/tamboro.desktop" || fail "Exec line"
man -l "$root/usr/share/man/man1/tamboro.1.gz" >/dev/null 2>&1 || fail "tamboro.1 unreadable"

# Each PNG is as large as its folder says (width and height from the IHDR chunk).
for size in 16 22 24 32 48 64 128 256; do
  got=$(/usr/bin/python3 -c 'import struct, sys
data = open(sys.argv[1], "rb").read(24)
assert data[:8] == b"\x89PNG\r\n\x1a\n"
print("%dx%d" % struct.unpack(">II", data[16:24]))' \
    "$root/usr/share/icons/hicolor/${size}x${size}/apps/tamboro.png")
  [ "$got" = "${size}x${size}" ] || fail "the ${size}x${size} icon is $got"
done

# The packaged (stripped) tamboro-cli finds the packaged kits and renders the same bytes.
/usr/bin/python3 -B - "$work/beat.tambo" "$(dirname "$0")" <<'EOF'
import sys
sys.path.insert(0, sys.argv[2])
from cli_test import beat_bytes
hits = [(pad, column) for pad in (1, 4, 7, 8, 9) for column in range(0, 128, 8 * pad)]
with open(sys.argv[1], "wb") as f:
    f.write(beat_bytes(hits=hits, tempo=120, groove=2, kit=1, overdrive=1, metronome=0))
EOF
home="$work/home"
mkdir -p "$home"
HOME="$home" XDG_DATA_HOME="$home/data" "$root/usr/bin/tamboro-cli" render "$work/beat.tambo" \
  -o "$work/packaged.wav"
"$build/tamboro-cli" render "$work/beat.tambo" -o "$work/built.wav"
cmp -s "$work/packaged.wav" "$work/built.wav" || fail "the packaged tamboro-cli renders other bytes"

lintian --fail-on error --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1 || {
  cat "$work/lintian.log" >&2
  fail "lintian reports errors"
}
cat "$work/lintian.log"
echo "ok: $(basename "$deb") holds ${#expected[@]} checked files and $wavs samples"
