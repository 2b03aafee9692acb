# Shared set-up for run.sh, test.sh and CI: installs what a fresh Debian 12
# machine lacks, then configures and builds one build folder.
# Source it; it defines functions only.

GC_PACKAGES=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev qt6-base-dev-tools libgl-dev libpugixml-dev
    fonts-dejavu-core xvfb xauth poppler-utils openssl
    bash-completion groff-base man-db
)

# What the fuzz build adds (fuzz/run.sh): clang with its sanitizer and
# libFuzzer runtimes.
GC_FUZZ_PACKAGES=(clang libclang-rt-14-dev)

# What the Debian package adds (scripts/package-deb.sh, scripts/check-deb.sh):
# dpkg-shlibdeps and file, with which CPack works out the package's
# dependencies; the validators of the desktop entry and the AppStream data;
# lintian; and mmdebstrap for the installation in a fresh Debian.
GC_DEB_PACKAGES=(dpkg-dev file desktop-file-utils appstream lintian mmdebstrap)

# gc_install_packages [PACKAGE...]: installs those of the packages (by
# default GC_PACKAGES) that are missing. snap7's sources come through npm
# (scripts/fetch-snap7.sh): Debian's npm is added when no npm is at hand.
gc_install_packages() {
    local wanted=("$@")
    [ ${#wanted[@]} -eq 0 ] && wanted=("${GC_PACKAGES[@]}")
    command -v npm >/dev/null || wanted+=(npm)
    local missing=()
    local p
    for p in "${wanted[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        command -v sudo >/dev/null || { echo "Need root or sudo to install: ${missing[*]}" >&2; return 1; }
        sudo=(sudo)
    fi
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
}

# gc_build BUILD_DIR [extra cmake arguments...]: fetches snap7's sources
# into BUILD_DIR/_deps, then configures and builds.
gc_build() {
    local dir=$1
    shift
    "$GC_ROOT/scripts/fetch-snap7.sh" "$dir/_deps" || return 1
    cmake -S "$GC_ROOT" -B "$dir" -G Ninja "$@" || return 1
    cmake --build "$dir" --parallel "$(nproc)"
}
