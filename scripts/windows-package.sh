#!/usr/bin/env bash
# Packs a Windows build: the portable ZIP and the per-user MSI installer.
#
#   scripts/windows-package.sh BUILD_DIR
#
# leaves BUILD_DIR/dist/gc20417-1.000-win64.zip and
# BUILD_DIR/dist/gc20417-1.000-win64.msi. Called by scripts/build-windows.sh.
set -euo pipefail
GC_ROOT=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:?usage: $0 BUILD_DIR}" && pwd)
VERSION=1.000
MSI_VERSION=1.0.0
name=gc20417-$VERSION-win64

dist=$build/dist
stage=$build/stage
rm -rf "$dist" "$stage"
mkdir -p "$dist"
cmake --install "$build" --prefix "$stage/$name" >/dev/null
# Debugging symbols are no use on a user's machine (libstdc++ alone carries
# 20 MB of them).
find "$stage/$name" -type f \( -name '*.dll' -o -name '*.exe' \) -exec x86_64-w64-mingw32-strip --strip-unneeded {} +

# The licences of what the program carries: ours, Qt's (LGPL-3.0), pugixml's
# (MIT), and the MinGW-w64 runtime's (GCC runtime library exception,
# winpthreads).
licences=$stage/$name/licences
mkdir -p "$licences"
cp /usr/share/common-licenses/LGPL-3 "$licences/LGPL-3.0.txt"
cp /usr/share/common-licenses/GPL-3 "$licences/GPL-3.0.txt"
cp /usr/share/doc/libqt6core6/copyright "$licences/Qt.txt"
cp /usr/share/doc/libpugixml-dev/copyright "$licences/pugixml.txt"
cp /usr/share/doc/gcc-mingw-w64-base/copyright "$licences/MinGW-w64-GCC-runtime.txt"
cp /usr/share/doc/mingw-w64-common/copyright "$licences/MinGW-w64-runtime.txt"
cat >"$licences/README.txt" <<EOF
GC20417 Configurator $VERSION for Windows.

It is built with Qt 6.4.2 (LGPL-3.0; the libraries are the separate Qt6*.dll
files beside the program and may be replaced), pugixml (MIT), snap7 1.4
(LGPL-3.0; snap7.dll beside the program, which may be replaced, with its
licence texts snap7-lgpl-3.0.txt and snap7-gpl-3.0.txt) and the MinGW-w64
runtime (GCC runtime library exception; winpthreads: MIT/BSD). Their
licence texts are in this folder.
EOF

# The MSI installs the staged files, without the portable marker: installed,
# the program keeps each user's data in that user's folders.
rm -f "$stage/$name/gc20417.portable"
# (wixl takes the files' paths relative to where it runs; the top folder's
# files land in a Directory ".", which Windows Installer reads as its parent.)
(cd "$stage/$name" && find . -type f | sort) |
    wixl-heat --prefix ./ --directory-ref INSTALLDIR --component-group ProgramFiles --var var.SourceDir \
        >"$stage/files.wxs"
(cd "$stage" && wixl --arch x64 -D SourceDir="$name" -D Version="$MSI_VERSION" \
    -o "$dist/$name.msi" "$GC_ROOT/packaging/windows/gc20417.wxs" files.wxs)

# The ZIP is the portable program: the marker keeps everything beside it.
cp "$build/bin/gc20417.portable" "$stage/$name/gc20417.portable"
(cd "$stage" && rm -f "$dist/$name.zip" && zip -q -r -X "$dist/$name.zip" "$name")

ls -l "$dist"
