#!/usr/bin/env bash
# Installs what is missing, builds the configurator and starts it.
set -euo pipefail
GC_ROOT=$(cd "$(dirname "$0")" && pwd)
. "$GC_ROOT/scripts/setup.sh"
gc_install_packages
gc_build "$GC_ROOT/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
exec "$GC_ROOT/build/bin/gc20417" "$@"
