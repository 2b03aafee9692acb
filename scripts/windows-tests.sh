#!/usr/bin/env bash
# Runs the test suite of a Windows build (cross-built with
# cmake/mingw-w64-x86_64.cmake) under wine, through CTest: the build's
# emulator, BUILD_DIR/wine-run.sh, puts Qt's, pugixml's and the MinGW
# runtime's DLLs on WINEPATH. Then it reads the PDF report of the Windows
# program with the host's poppler, which a Windows system lacks (the tests
# that need it skip there), to see that its text is there.
#
#   scripts/windows-tests.sh BUILD_DIR [CTEST_OPTION...]
#
# Wine keeps its own prefix, $GC20417_WINDOWS_CACHE/wine by default (beside
# the cached Qt), made at the first run (a minute or more); later runs reuse
# it. Safe to run again at any time.
set -euo pipefail
if [ $# -lt 1 ] || [ ! -d "$1" ]; then
    echo "usage: $0 BUILD_DIR [CTEST_OPTION...]" >&2
    exit 2
fi
GC_ROOT=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
shift
runner=$build/wine-run.sh
if [ ! -x "$runner" ]; then
    echo "$runner is missing: configure the Windows build with the MinGW toolchain file first" >&2
    exit 2
fi

CACHE=${GC20417_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/gc20417-windows}
export WINEPREFIX=${WINEPREFIX:-$CACHE/wine}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
# No window of wine's own may wait for an answer, and no X display is needed.
unset DISPLAY WAYLAND_DISPLAY

if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "Making the wine prefix $WINEPREFIX (once)"
    mkdir -p "$WINEPREFIX"
    wineboot --init
    wineserver --wait
fi
# Wine does not hand QT_QPA_PLATFORM from the Linux environment to a Windows
# program (other variables it does), so the tests' offscreen platform is set
# in the prefix's own environment; without it every window is made with the
# windows platform, which has no display here, and never shows.
wine reg add 'HKCU\Environment' /v QT_QPA_PLATFORM /t REG_SZ /d offscreen /f >/dev/null
# The offscreen platform reads fonts from one folder only; the tests measure
# captions with the fonts shipped beside the program (DejaVu, as on Linux),
# not with whatever wine's fallback would give.
fonts=$(winepath -w "$build/bin/fonts")
wine reg add 'HKCU\Environment' /v QT_QPA_FONTDIR /t REG_SZ /d "$fonts" /f >/dev/null
# One wine server for the whole run rather than one per test program; it
# ends by itself a minute after the last program.
wineserver --persistent=60 2>/dev/null || true # one may be running already

status=0
rm -f "$build"/test-results/*.txt
ctest --test-dir "$build" --output-on-failure --parallel "${GC_TEST_JOBS:-2}" "$@" || status=$?
if [ "$status" -ne 0 ]; then
    # What the failed tests said, from the files they wrote (see
    # tests/CMakeLists.txt): the failures and where they are.
    for results in "$build"/test-results/*.txt; do
        [ -f "$results" ] || continue
        if grep -aq '^FAIL!' "$results"; then
            echo "== $(basename "$results" .txt)"
            grep -a -A3 '^FAIL!' "$results" | head -n 60
        fi
    done
fi

# The PDF report, made by the Windows program, read on the host.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
conf=$work/Line
mkdir -p "$conf"
cp "$GC_ROOT/tests/fixtures/params/HandEdited.xml" "$conf/ParGen.xml"
cp "$GC_ROOT/tests/fixtures/image/Rules.xml" "$conf/S7_Protocol.xml"
if ! "$runner" "$build/bin/gc20417-cli.exe" report "$conf" --output "$work/report.pdf"; then
    echo "FAILED: gc20417-cli report under wine" >&2
    status=1
elif ! command -v pdftotext >/dev/null; then
    echo "pdftotext is missing (poppler-utils): the PDF's text was not checked" >&2
    status=1
else
    text=$(pdftotext "$work/report.pdf" -)
    missing=0
    for word in "Configuration Report" "Device Name" "tank level" "batch name"; do
        if ! grep -qF "$word" <<<"$text"; then
            echo "FAILED: the Windows PDF report lacks the text \"$word\"" >&2
            missing=1
        fi
    done
    if [ "$missing" -eq 0 ]; then
        echo "The Windows PDF report holds its text ($(wc -w <<<"$text") words)"
    else
        status=1
    fi
fi
exit "$status"
