#!/usr/bin/env bash
# Checks that an installed program finds its parts and keeps its data in the
# user's folders: installs BUILD_DIR into a temporary prefix, then, as an
# unprivileged user (nobody, when run as root) with a temporary HOME,
# compiles a configuration with the command line, writes a report (the
# report module), tests a rule on a closed port (snap7), writes an update
# job, runs the updater on it and starts the configurator offscreen. Nothing
# may be written under the prefix; the settings, PROJECTS and the job must
# be in the XDG folders.
#
#   scripts/check-install.sh BUILD_DIR
set -euo pipefail
GC_ROOT=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:?usage: $0 BUILD_DIR}" && pwd)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
# The programs alone in bin; the updater, the modules and the shipped files
# in their own folders, found from bin (cmake/InstallLayout.cmake).
[ "$(ls "$prefix/bin")" = "$(printf 'gc20417\ngc20417-cli')" ] || { echo "in bin:" $(ls "$prefix/bin") >&2; exit 1; }
updater=$(find "$prefix" -path '*/libexec/gc20417/Ethernet_Update')
modules=$(find "$prefix" -path '*/lib*/gc20417/libsnap7.so' -printf '%h')
[ -x "$updater" ] && [ -n "$modules" ] || { echo "no updater or modules under $prefix" >&2; exit 1; }
for module in libgc20417_report.so libgc20417_versioncheck.so; do
    [ -f "$modules/$module" ] || { echo "missing: $modules/$module" >&2; exit 1; }
done
[ -d "$prefix/share/gc20417/LANGUAGE" ] || { echo "no LANGUAGE in $prefix/share/gc20417" >&2; exit 1; }
if find "$prefix" -name gc20417.portable | grep -q .; then
    echo "the portable marker was installed" >&2
    exit 1
fi

home=$work/home
mkdir -p "$home" "$work/Press 1" "$work/Press 2"
cp "$GC_ROOT/tests/fixtures/params/Defaults.xml" "$work/Press 1/ParGen.xml"
cp "$GC_ROOT/tests/fixtures/s7access/defaults.xml" "$work/Press 1/S7_Protocol.xml"
# One rule whose PLC is a port of 127.0.0.1 nobody listens on, for the PLC
# test: the installed program finds snap7 and is refused.
cat >"$work/Press 2/S7_Protocol.xml" <<'EOF'
<S7_Protocol><S7_Protocol_Read><row Enable="Y" PLC_Address="127.0.0.1" PLC_Port="1" PLC_Type="S71200" Rack="0"
 Slot="1" Data_Type="Word" String_Len="" Data_Identifier="DB" DB_Number="1" PLC_Area="Inputs (I)" PLC_Add="0"
 PLC_Bit="0" PollTime="1000" Position="0" Bit="0" Swap="N" SwapWord="N" Mnemonic=""/></S7_Protocol_Read>
<S7_Protocol_Write/></S7_Protocol>
EOF

as_user=()
if [ "$(id -u)" -eq 0 ]; then
    chown -R 65534:65534 "$home" "$work/Press 1" "$work/Press 2"
    as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi
run() {
    "${as_user[@]}" env -i PATH=/usr/bin:/bin HOME="$home" LC_ALL=C.UTF-8 QT_QPA_PLATFORM=offscreen "$@"
}

listing() { (cd "$prefix" && find . -printf '%p %s %T@\n' | sort); }
before=$(listing)

run "$prefix/bin/gc20417-cli" compile "$work/Press 1"
run "$prefix/bin/gc20417-cli" report "$work/Press 1" --output "$work/Press 1/report.html"
grep -q "<svg" "$work/Press 1/report.html" || { echo "the report has no data map" >&2; exit 1; }
run "$prefix/bin/gc20417-cli" job "$work/Press 1" --ip 127.0.0.1 --option 2 --read-back 0
# The updater as the configurator starts it: from its own folder, given the
# user's data folder.
run "$updater" "$home/.local/share/gc20417"
tested=$(run "$prefix/bin/gc20417-cli" plc-test "$work/Press 2" --timeout 1000 2>&1 || true)
grep -q "connection refused by 127.0.0.1:1" <<<"$tested" || { echo "plc-test: $tested" >&2; exit 1; }
status=0
run timeout -s TERM 5 "$prefix/bin/gc20417" || status=$?
# 124: the configurator was still running when the time was up, as it should.
[ "$status" -eq 124 ] || { echo "the configurator ended by itself with $status" >&2; exit 1; }

after=$(listing)
if [ "$before" != "$after" ]; then
    echo "written under the prefix:" >&2
    diff <(echo "$before") <(echo "$after") >&2 || true
    exit 1
fi
# (Quendil.xml itself is written when the configurator is closed, which a
# signal does not do; its folder is made at the start.)
for path in "$home/.config/gc20417" "$home/.local/share/gc20417/PROJECTS" "$home/.local/share/gc20417/MASTER" \
    "$home/.local/share/gc20417/Ethernet_Update.xml" "$work/Press 1/bin/bank1.bin"; do
    [ -e "$path" ] || { echo "missing: $path" >&2; exit 1; }
done
echo "installed program: nothing written under the prefix, everything in the user's folders"
