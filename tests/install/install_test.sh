#!/bin/sh
# `cmake --install` of a built tree into a temporary folder (DESTDIR, prefix /opt/orbel-vistrel):
# the three executables run from there, the desktop entry passes desktop-file-validate and names
# an installed executable and icon, and the icon is at every hicolor size, each a PNG of exactly
# that size.
#   install_test.sh BUILD_DIR
set -eu
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=/opt/orbel-vistrel
DESTDIR="$work/root" cmake --install "$build" --prefix "$prefix" >"$work/install.log"
root="$work/root$prefix"
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

for exe in orbel-vistrel orbel-vistrel-capture vistrel-client; do
    if [ ! -x "$root/bin/$exe" ]; then
        fail "$exe is not installed in bin"
    elif ! "$root/bin/$exe" --version | grep -q "^$exe [0-9]"; then
        fail "$exe --version from the installed place"
    fi
done

desktop="$root/share/applications/orbel-vistrel.desktop"
if [ ! -f "$desktop" ]; then
    fail "no desktop entry at share/applications/orbel-vistrel.desktop"
else
    desktop-file-validate "$desktop" || fail "desktop-file-validate refuses the desktop entry"
    exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
    [ -x "$root/bin/$exec_name" ] || fail "Exec=$exec_name is not an installed executable"
    icon_name=$(sed -n 's/^Icon=//p' "$desktop")
fi

# The width and height in a PNG's header (IHDR, big-endian, bytes 16 to 23).
png_size() {
    od -An -tu1 -j16 -N8 "$1" | awk '{ printf "%dx%d", (($1 * 256 + $2) * 256 + $3) * 256 + $4, (($5 * 256 + $6) * 256 + $7) * 256 + $8 }'
}
for size in 16 22 24 32 48 64 128 256; do
    icon="$root/share/icons/hicolor/${size}x${size}/apps/${icon_name:-orbel-vistrel}.png"
    if [ ! -f "$icon" ]; then
        fail "no ${size}x${size} icon"
    elif [ "$(od -An -c -j1 -N3 "$icon" | tr -d ' ')" != PNG ]; then
        fail "the ${size}x${size} icon is not a PNG"
    elif [ "$(png_size "$icon")" != "${size}x${size}" ]; then
        fail "the ${size}x${size} icon is $(png_size "$icon")"
    fi
done

if [ "$failures" -ne 0 ]; then
    echo "install log:"
    cat "$work/install.log"
    exit 1
fi
echo "installed and checked under $prefix"
