# Shared by scripts/run and scripts/test: Debian packages and the CMake build.
# Sourced, not run.

REPO="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
JOBS="${JOBS:-$(nproc)}"

# What building and running the program needs (scripts/run).
RUN_PACKAGES=(
  cmake g++ make
  qt6-base-dev qt6-base-dev-tools
  qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools
  libsqlite3-dev sqlite3
  libpq-dev
  libfontconfig-dev
  pkg-config mdbtools-dev
  fonts-urw-base35
)

# What testing needs besides (scripts/test): the benchmarks, their Qt Sql references (the
# file's driver and the server's) and the xcb client the start-up one watches its windows
# with, clang for the fuzz run (its sanitizer runtime is added to match, see clang_runtime),
# Xvfb for the installed program's start, the tools that check the install and the package,
# the database server the test run starts a throwaway instance of.
TEST_PACKAGES=(
  libbenchmark-dev libqt6sql6-sqlite libqt6sql6-psql libxcb1-dev
  clang
  xvfb xauth
  desktop-file-utils dpkg-dev
  mdbtools
  postgresql
  poppler-utils python3
)

# ensure_packages PKG...: installs those that are missing; a machine that has them all
# installs nothing.
ensure_packages() {
  local missing=() pkg
  for pkg in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q '^install ok installed$'; then
      missing+=("$pkg")
    fi
  done
  [[ ${#missing[@]} -eq 0 ]] && return 0

  local sudo=()
  if [[ $(id -u) -ne 0 ]]; then sudo=(sudo); fi
  echo "Installing: ${missing[*]}"
  "${sudo[@]}" apt-get update
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"
}

# clang_runtime: the compiler-rt package (libFuzzer, the sanitizers) of the installed
# clang's own major version, or nothing on releases where clang carries it itself.
clang_runtime() {
  local major
  major="$(clang -dumpversion 2>/dev/null | cut -d. -f1)" || return 0
  [[ -n "$major" ]] || return 0
  if apt-cache show "libclang-rt-$major-dev" >/dev/null 2>&1; then echo "libclang-rt-$major-dev"; fi
}

# build DIR [cmake options...]: configures and builds everything into $REPO/DIR.
# With BUILD_TARGET set (names separated by spaces), builds only those targets.
build() {
  local dir="$REPO/$1" targets=()
  shift
  if [[ -n "${BUILD_TARGET:-}" ]]; then read -ra targets <<< "$BUILD_TARGET"; targets=(--target "${targets[@]}"); fi
  cmake -S "$REPO" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
  cmake --build "$dir" -j "$JOBS" "${targets[@]}"
}
