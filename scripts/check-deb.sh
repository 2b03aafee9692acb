#!/usr/bin/env bash
# Checks the Debian package as a user's system would take it:
#  1. the desktop entry and the AppStream data pass their validators;
#  2. lintian finds no error and no warning;
#  3. in a fresh Debian 12 made with mmdebstrap, `apt-get install ./DEB`
#     pulls what the package depends on by itself; the command line's help,
#     a compile, a report, an update job read by the updater and the
#     configurator's offscreen start work; then the package is purged and
#     leaves nothing behind.
#
#   scripts/check-deb.sh DEB
set -euo pipefail
GC_ROOT=$(cd "$(dirname "$0")/.." && pwd)
deb=$(cd "$(dirname "${1:?usage: $0 DEB}")" && pwd)/$(basename "$1")
. "$GC_ROOT/scripts/setup.sh"
gc_install_packages "${GC_DEB_PACKAGES[@]}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dpkg-deb -x "$deb" "$work/root"

echo "== desktop entry and AppStream data"
for desktop in "$work"/root/usr/share/applications/*.desktop; do
    out=$(desktop-file-validate "$desktop" 2>&1) || { echo "$out" >&2; exit 1; }
    [ -z "$out" ] || { echo "$out" >&2; exit 1; }
done
appstreamcli validate --no-net "$work"/root/usr/share/metainfo/*.metainfo.xml

echo "== lintian"
lintian --fail-on error,warning "$deb"

echo "== installed in a fresh Debian 12"
mkdir -p "$work/in"
cp "$deb" "$work/in/"
cp "$GC_ROOT/tests/fixtures/params/Defaults.xml" "$work/in/ParGen.xml"
cp "$GC_ROOT/tests/fixtures/s7access/defaults.xml" "$work/in/S7_Protocol.xml"
cat >"$work/in/inside.sh" <<'INSIDE'
set -eu
export DEBIAN_FRONTEND=noninteractive HOME=/root LC_ALL=C.UTF-8
cd /tmp/in
apt-get install -y -q ./gc20417_*.deb
gc20417-cli --help | grep -q "gc20417-cli compile DIR"
mkdir -p "/tmp/Press 1"
cp ParGen.xml S7_Protocol.xml "/tmp/Press 1/"
gc20417-cli compile "/tmp/Press 1"
test -s "/tmp/Press 1/bin/bank1.bin" && test -s "/tmp/Press 1/bin/bank2.bin"
gc20417-cli report "/tmp/Press 1" --output /tmp/report.pdf
head -c 5 /tmp/report.pdf | grep -q "%PDF-"
gc20417-cli job "/tmp/Press 1" --ip 127.0.0.1 --option 2 --read-back 0
/usr/libexec/gc20417/Ethernet_Update /root/.local/share/gc20417
status=0
QT_QPA_PLATFORM=offscreen timeout -s TERM 5 gc20417 || status=$?
# 124: still running when the time was up, as a started program is.
test "$status" -eq 124
bash -c '. /usr/share/bash-completion/completions/gc20417-cli && complete -p gc20417-cli' | grep -q _gc20417_cli
test -f /usr/share/icons/hicolor/256x256/apps/io.github.gc20417.Configurator.png
apt-get purge -y -q gc20417
apt-get autoremove --purge -y -q
if dpkg-query -W -f '${Status}' gc20417 2>/dev/null | grep -q installed; then exit 1; fi
for left in /usr/bin/gc20417 /usr/bin/gc20417-cli /usr/libexec/gc20417 /usr/lib/*/gc20417 /usr/share/gc20417 \
    /usr/share/doc/gc20417 /usr/share/applications/io.github.gc20417.Configurator.desktop; do
    if [ -e "$left" ]; then echo "left behind: $left"; exit 1; fi
done
dpkg --audit
echo "installed, used and removed cleanly"
INSIDE
sources=(/etc/apt/sources.list.d/debian.sources)
[ -f "${sources[0]}" ] || sources=()
mmdebstrap --variant=apt --quiet \
    --customize-hook="copy-in $work/in /tmp" \
    --customize-hook='chroot "$1" sh /tmp/in/inside.sh' \
    bookworm /dev/null "${sources[@]}"
