#!/usr/bin/env bash
# Installs what is missing, builds the configurator and runs the whole test suite.
set -euo pipefail
GC_ROOT=$(cd "$(dirname "$0")" && pwd)
. "$GC_ROOT/scripts/setup.sh"
gc_install_packages
gc_build "$GC_ROOT/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cd "$GC_ROOT/build"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel "$(nproc)"
