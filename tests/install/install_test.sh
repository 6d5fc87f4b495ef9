#!/bin/sh
# `cmake --install` of a built tree into a temporary folder (DESTDIR, prefix /opt/orbel-vistrel):
# the three executables run from there, the desktop entry passes desktop-file-validate and names
# an installed executable and icon, and the icon is at every hicolor size, each a PNG of exactly
# that size. The framing assistant's face detector module is installed in lib/orbel-vistrel and
# the installed station loads it from there, from no folder of the build (none is compiled in),
# not from beside itself, and not from a folder its group may write.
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

# The framing assistant. --check-framing says "framing assistant ready: module PATH, ..." or
# "framing assistant off: REASON". The planted module leaves the file $ORBEL_TEST_PLANTED_MARK
# when it runs.
station="$root/bin/orbel-vistrel"
real_root=$(cd "$root" && pwd -P)
module_dir="$root/lib/orbel-vistrel"
module="$module_dir/liborbel-framing-dlib.so"
planted="$build/tests/framing_assistant/libplanted_module.so"
mark="$work/planted-code-ran"
check_framing() {
    ORBEL_TEST_PLANTED_MARK="$mark" "$station" --check-framing 2>&1
}
if [ ! -f "$module" ]; then
    fail "the face detector module is not installed in lib/orbel-vistrel"
else
    said=$(check_framing) || fail "the installed station's framing assistant is off: $said"
    case $said in
    "framing assistant ready: module $real_root/lib/orbel-vistrel/liborbel-framing-dlib.so, model "*) ;;
    *) fail "--check-framing of the installed station: $said" ;;
    esac
    # The code and data of the station, without its debugging information (which records the
    # folder the compiler ran in, and steers nothing).
    objcopy --strip-debug "$station" "$work/station-code"
    if strings "$work/station-code" | grep -F "$(cd "$build" && pwd -P)"; then
        fail "a folder of the build is compiled into the installed station"
    fi

    # Planted beside the station, and in lib/ where it was once looked for: never loaded.
    mv "$module" "$work/module.so"
    cp "$planted" "$root/bin/liborbel-framing-dlib.so"
    cp "$planted" "$root/lib/liborbel-framing-dlib.so"
    said=$(check_framing) && fail "a station without its module says: $said"
    case $said in
    "framing assistant off: the face detector module $real_root/lib/orbel-vistrel/liborbel-framing-dlib.so is missing") ;;
    *) fail "without its module the installed station says: $said" ;;
    esac
    [ ! -e "$mark" ] || fail "a module planted beside the station ran"
    rm -f "$root/bin/liborbel-framing-dlib.so" "$root/lib/liborbel-framing-dlib.so"

    # In the module's folder, once its group may write it: refused, the planted code never runs.
    cp "$planted" "$module"
    chmod g+w "$module_dir"
    said=$(check_framing) && fail "a module in a folder its group may write: $said"
    case $said in
    *"is refused: $real_root/lib/orbel-vistrel can be written by its group or by everyone") ;;
    *) fail "a module in a folder its group may write: $said" ;;
    esac
    [ ! -e "$mark" ] || fail "a module planted in a folder its group may write ran"
    # The same folder closed again: the planted code runs (the mark works), and is no detector.
    chmod g-w "$module_dir"
    said=$(check_framing) && fail "the planted module is taken for a detector: $said"
    [ -e "$mark" ] || fail "the planted module in lib/orbel-vistrel did not run: $said"
    mv "$work/module.so" "$module"
fi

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
