#!/usr/bin/env bash
# Builds the Debian package: build-deb/gc20417_1.000-1_amd64.deb (the
# architecture is the machine's). Installs what the build and CPack need,
# builds with Debian's own compiler flags (dpkg-buildflags, hardening
# included) for the prefix /usr, and packs with CPack, which has
# dpkg-shlibdeps name the libraries the package depends on.
#
#   scripts/package-deb.sh [BUILD_DIR]     (default: build-deb)
set -euo pipefail
GC_ROOT=$(cd "$(dirname "$0")/.." && pwd)
. "$GC_ROOT/scripts/setup.sh"
build=${1:-$GC_ROOT/build-deb}

gc_install_packages "${GC_PACKAGES[@]}" "${GC_DEB_PACKAGES[@]}"
# Without these CPack only warns and writes a package that depends on
# nothing, which installs anywhere and then fails to start.
for tool in dpkg-shlibdeps file; do
    command -v "$tool" >/dev/null || { echo "package-deb: $tool is missing" >&2; exit 1; }
done

eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
# CMake reads CXXFLAGS and LDFLAGS, not CPPFLAGS (_FORTIFY_SOURCE).
export CXXFLAGS="$CXXFLAGS $CPPFLAGS" CFLAGS="$CFLAGS $CPPFLAGS" LDFLAGS
gc_build "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
    -DGC20417_BUILD_TESTS=OFF -DGC20417_BUILD_BENCH=OFF
rm -f "$build"/gc20417_*.deb
(cd "$build" && cpack -G DEB)

deb=$(ls "$build"/gc20417_*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
grep -q "libqt6widgets6" <<<"$depends" || { echo "package-deb: $deb depends on no Qt: $depends" >&2; exit 1; }
echo "$deb"
