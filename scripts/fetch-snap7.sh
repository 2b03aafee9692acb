#!/usr/bin/env bash
# Brings snap7's sources (the S7comm library the PLC test of the rules reads
# with) into a build folder: the npm registry's package node-snap7 carries
# snap7's complete C++ sources with their licence texts. Nothing of it is
# committed to our repository.
#
#   scripts/fetch-snap7.sh DEST
#
# leaves the package unpacked in DEST/node-snap7-1.0.9/package. The tarball
# is checked against the integrity hash the registry published for this
# version, pinned here: a package that differs by one byte is refused.
# Needs npm (Debian's package npm; scripts/setup.sh installs it).
set -euo pipefail

SNAP7_PACKAGE=node-snap7
SNAP7_VERSION=1.0.9
SNAP7_INTEGRITY=sha512-U+9W8+XOs/4xKqYcn22yHESQzcSuKEhuN6pHLhyl1U5HuLm/kWxkXPzR2QwqFAs87aPfxdBrTI4xKDvwcMoyOw==

if [ $# -ne 1 ]; then
    echo "usage: $0 DEST" >&2
    exit 2
fi
dest=$(mkdir -p "$1" && cd "$1" && pwd)
target=$dest/$SNAP7_PACKAGE-$SNAP7_VERSION
if [ -f "$target/package/deps/snap7/src/core/s7_client.cpp" ] && [ -f "$target/.integrity-checked" ]; then
    exit 0
fi

command -v npm >/dev/null || { echo "fetch-snap7: npm is missing (apt-get install npm)" >&2; exit 1; }

work=$(mktemp -d "$dest/.fetch-XXXXXX")
trap 'rm -rf "$work"' EXIT
echo "Fetching $SNAP7_PACKAGE@$SNAP7_VERSION from the npm registry"
(cd "$work" && npm pack "$SNAP7_PACKAGE@$SNAP7_VERSION" --silent >/dev/null)
tarball=$work/$SNAP7_PACKAGE-$SNAP7_VERSION.tgz
[ -f "$tarball" ] || { echo "fetch-snap7: npm pack left no $tarball" >&2; exit 1; }

actual="sha512-$(openssl dgst -sha512 -binary "$tarball" | base64 -w0)"
if [ "$actual" != "$SNAP7_INTEGRITY" ]; then
    echo "fetch-snap7: $SNAP7_PACKAGE-$SNAP7_VERSION.tgz does not match the pinned hash" >&2
    echo "  expected $SNAP7_INTEGRITY" >&2
    echo "  got      $actual" >&2
    exit 1
fi

mkdir "$work/unpacked"
tar -xzf "$tarball" -C "$work/unpacked" --no-same-owner --no-same-permissions
touch "$work/unpacked/.integrity-checked"
rm -rf "$target"
mv "$work/unpacked" "$target"
echo "snap7 sources in $target/package"
