#!/usr/bin/env bash
# Installs the MSI under wine in a fresh wine prefix, as a user would, and
# checks the installed program: the command line compiles a configuration
# (the same bank files as the Linux build) and writes its job into the
# user's %APPDATA%\gc20417, the configurator starts (offscreen), nothing is
# written into the program's folder, and after the uninstall the program is
# gone and the user's configurations are still there.
#
#   scripts/windows-install-check.sh MSI LINUX_BUILD_DIR
set -euo pipefail
GC_ROOT=$(cd "$(dirname "$0")/.." && pwd)
msi=$(realpath "${1:?usage: $0 MSI LINUX_BUILD_DIR}")
linux_build=$(realpath "${2:?usage: $0 MSI LINUX_BUILD_DIR}")

work=$(mktemp -d)
trap 'wineserver -k >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
export WINEPREFIX=$work/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
unset DISPLAY
wineboot --init >/dev/null 2>&1
# Wine does not hand QT_QPA_PLATFORM from the Linux environment to a Windows
# program; the prefix's own environment does (there is no display here).
wine reg add 'HKCU\Environment' /v QT_QPA_PLATFORM /t REG_SZ /d offscreen /f >/dev/null 2>&1
wineserver -w

user=$(whoami)
drive=$WINEPREFIX/drive_c
program=$drive/users/$user/AppData/Local/Programs/gc20417
appdata=$drive/users/$user/AppData/Roaming/gc20417

fail() { echo "windows-install-check: $*" >&2; exit 1; }

wine msiexec /i "$msi" /qn
wineserver -w
[ -f "$program/gc20417.exe" ] || fail "not installed at $program"
[ ! -e "$program/gc20417.portable" ] || fail "the installed program carries the portable marker"
find "$drive/users/$user" -iname 'GC20417*.lnk' | grep -q . || fail "no Start menu entry"

listing() { (cd "$program" && find . -printf '%p %s %T@\n' | sort); }
before=$(listing)

# A configuration on drive C:, compiled by the installed command line.
configuration=$drive/Press1
mkdir -p "$configuration"
cp "$GC_ROOT/tests/fixtures/params/Defaults.xml" "$configuration/ParGen.xml"
cp "$GC_ROOT/tests/fixtures/s7access/defaults.xml" "$configuration/S7_Protocol.xml"
linux=$work/linux
mkdir -p "$linux"
cp "$configuration/ParGen.xml" "$configuration/S7_Protocol.xml" "$linux/"
"$linux_build/bin/gc20417-cli" compile "$linux" >/dev/null

cli=(wine "$program/gc20417-cli.exe")
"${cli[@]}" compile 'C:\Press1' >/dev/null
for bank in bank1.bin bank2.bin; do
    cmp -s "$configuration/bin/$bank" "$linux/bin/$bank" || fail "$bank differs from the Linux build's"
done
"${cli[@]}" job 'C:\Press1' --ip 127.0.0.1 --option 2 --read-back 0 >/dev/null
[ -f "$appdata/Ethernet_Update.xml" ] || fail "the job is not in $appdata"

status=0
timeout -s TERM 20 wine "$program/gc20417.exe" >/dev/null 2>&1 || status=$?
[ "$status" -eq 124 ] || fail "the configurator ended by itself with $status"
wineserver -k >/dev/null 2>&1 || true
[ -d "$appdata/PROJECTS" ] || fail "no PROJECTS in $appdata"
mkdir -p "$appdata/PROJECTS/Kept"
cp "$configuration/ParGen.xml" "$appdata/PROJECTS/Kept/"

[ "$before" = "$(listing)" ] || fail "written into the program's folder: $(diff <(echo "$before") <(listing))"

wine msiexec /x "$msi" /qn
wineserver -w
[ ! -e "$program/gc20417.exe" ] || fail "still installed after the uninstall"
[ -f "$appdata/PROJECTS/Kept/ParGen.xml" ] || fail "the user's configurations went with the uninstall"
echo "installer: installed, compiled (bank files as on Linux), started, nothing written beside the program," \
    "uninstalled, the user's configurations kept"
