#!/usr/bin/env bash
# Builds the Windows version on Debian 12 with Debian's packages alone, runs
# its tests under wine and packs it:
#   build-windows/dist/gc20417-1.000-win64.zip  (portable)
#   build-windows/dist/gc20417-1.000-win64.msi  (per-user installer)
# then installs the MSI under wine, uses and removes it
# (scripts/windows-install-check.sh).
#
# Qt 6.4.2 for Windows is built once from Debian's own qt6-base source (about
# 25 minutes on two cores) and kept outside the checkout, in
# $GC20417_WINDOWS_CACHE (default ~/.cache/gc20417-windows), under a name
# made of the Qt version and a hash of its options; later runs take it from
# there.
#
#   scripts/build-windows.sh            everything
#   scripts/build-windows.sh --no-tests without running the tests
#   scripts/build-windows.sh --qt-only  only the cached Qt (and pugixml)
set -euo pipefail
GC_ROOT=$(cd "$(dirname "$0")/.." && pwd)
. "$GC_ROOT/scripts/setup.sh"

GC_WINDOWS_PACKAGES=(
    build-essential cmake ninja-build pkg-config qt6-base-dev qt6-base-dev-tools
    g++-mingw-w64-x86-64-posix mingw-w64-tools wine wixl
    libpugixml-dev xz-utils zip unzip ca-certificates
)

QT_VERSION=6.4.2
PUGIXML_VERSION=1.13
QT_OPTIONS=(
    -DBUILD_SHARED_LIBS=ON -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF
    -DFEATURE_tabletevent=OFF
    -DFEATURE_sql=OFF -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF
    -DFEATURE_dbus=OFF -DFEATURE_opengl=OFF -DINPUT_opengl=no -DFEATURE_vulkan=OFF
    -DCMAKE_BUILD_TYPE=Release
)
TOOLCHAIN_SOURCE=$GC_ROOT/cmake/mingw-w64-x86_64.cmake
MINGW=x86_64-w64-mingw32

qt_only=0
run_tests=1
for arg in "$@"; do
    case $arg in
    --qt-only) qt_only=1 ;;
    --no-tests) run_tests=0 ;;
    *) echo "usage: $0 [--qt-only] [--no-tests]" >&2; exit 2 ;;
    esac
done

gc_install_packages "${GC_WINDOWS_PACKAGES[@]}"

CACHE=${GC20417_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/gc20417-windows}
key=$( (echo "$QT_VERSION $PUGIXML_VERSION ${QT_OPTIONS[*]}"; cat "$TOOLCHAIN_SOURCE") | sha256sum | cut -c1-12)
QT_PREFIX=$CACHE/qt-$QT_VERSION-mingw64-$key
mkdir -p "$CACHE"

# Fetches a Debian source package's upstream tarball into $1 with a
# throw-away apt configuration that has the deb-src entry, leaving the
# system's sources untouched.
fetch_debian_source() {
    local into=$1 package=$2
    local apt=$into/apt
    mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial"
    cat >"$apt/sources.list" <<EOF
deb-src http://deb.debian.org/debian bookworm main
deb-src http://deb.debian.org/debian bookworm-updates main
deb-src http://deb.debian.org/debian-security bookworm-security main
EOF
    local options=(-o "Dir::Etc::sourcelist=$apt/sources.list" -o "Dir::Etc::sourceparts=-"
        -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache" -o "APT::Get::List-Cleanup=0")
    apt-get "${options[@]}" update -q
    (cd "$into" && apt-get "${options[@]}" source --download-only "$package")
}

# The toolchain the cached Qt was built with stays beside it: Qt's own
# toolchain file refers to it, so the cache works whatever the checkout.
build_qt() {
    if [ -f "$QT_PREFIX/.complete" ]; then
        echo "Qt for Windows: $QT_PREFIX"
        return
    fi
    local work=$CACHE/work-$key
    rm -rf "$work" "$QT_PREFIX"
    mkdir -p "$work" "$QT_PREFIX"
    cp "$TOOLCHAIN_SOURCE" "$QT_PREFIX/mingw-w64-x86_64.cmake"

    fetch_debian_source "$work" qt6-base
    tar -xf "$work"/qt6-base_"$QT_VERSION"*.orig.tar.xz -C "$work"
    local source
    source=$(find "$work" -maxdepth 1 -type d -name "qtbase-everywhere-src-*" | head -n1)
    cmake -S "$source" -B "$work/build" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$QT_PREFIX/mingw-w64-x86_64.cmake" \
        -DCMAKE_INSTALL_PREFIX="$QT_PREFIX" \
        -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
        "${QT_OPTIONS[@]}"
    cmake --build "$work/build" --parallel "$(nproc)"
    cmake --install "$work/build"

    fetch_debian_source "$work" pugixml
    tar -xf "$work"/pugixml_"$PUGIXML_VERSION"*.orig.tar.* -C "$work"
    source=$(find "$work" -maxdepth 1 -type d -name "pugixml-*" | head -n1)
    cmake -S "$source" -B "$work/pugixml-build" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$QT_PREFIX/mingw-w64-x86_64.cmake" \
        -DCMAKE_INSTALL_PREFIX="$QT_PREFIX" -DCMAKE_BUILD_TYPE=Release \
        -DBUILD_SHARED_LIBS=ON -DPUGIXML_BUILD_TESTS=OFF
    cmake --build "$work/pugixml-build" --parallel "$(nproc)"
    cmake --install "$work/pugixml-build"

    touch "$QT_PREFIX/.complete"
    rm -rf "$work"
}

build_qt
[ "$qt_only" -eq 1 ] && exit 0

# The Linux build the Windows one is compared with (bank files).
gc_build "$GC_ROOT/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo

build=$GC_ROOT/build-windows
"$GC_ROOT/scripts/fetch-snap7.sh" "$build/_deps"
"$QT_PREFIX/bin/qt-cmake" -S "$GC_ROOT" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DGC20417_BUILD_BENCH=OFF -DGC20417_BUILD_TESTS="$([ "$run_tests" -eq 1 ] && echo ON || echo OFF)"
cmake --build "$build" --parallel "$(nproc)"
if [ "$run_tests" -eq 1 ]; then
    "$GC_ROOT/scripts/windows-tests.sh" "$build"
fi
"$GC_ROOT/scripts/windows-package.sh" "$build"
"$GC_ROOT/scripts/windows-install-check.sh" "$build/dist/gc20417-1.000-win64.msi" "$GC_ROOT/build"
