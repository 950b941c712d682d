#!/usr/bin/env bash
# check_install.sh BUILD_DIR PROGRAM...: installs the build under a DESTDIR (prefix
# /usr, as the package does) and checks what a desktop finds there: each program in
# bin/ and runnable without the build tree, the menu entry valid and naming a program
# and an icon that are installed. The DESTDIR is a fresh temporary folder of this run's
# own, removed however the run ends, so that two runs in one build tree never meet.
set -euo pipefail
build="$1"
shift 1

fail() { echo "FAIL: $*" >&2; exit 1; }

work="$(mktemp -d "${TMPDIR:-/tmp}/projekat-install.XXXXXX")"
trap 'rm -rf "$work"' EXIT
DESTDIR="$work" cmake --install "$build" --prefix /usr >/dev/null
root="$work/usr"

for program in "$@"; do
  [[ -x "$root/bin/$program" ]] || fail "bin/$program not installed"
  # A run path into the build tree would work here and break on any other machine.
  if readelf -d "$root/bin/$program" | grep -E 'R(UN)?PATH' | grep -qF "$(cd "$build" && pwd)"; then
    fail "bin/$program keeps a run path into the build tree"
  fi
  # The server's client library is loaded when a server is used; linked, every start pays for it.
  if readelf -d "$root/bin/$program" | grep NEEDED | grep -qF 'libpq.so'; then
    fail "bin/$program links libpq"
  fi
done

desktop="$root/share/applications/projekat.desktop"
[[ -f "$desktop" ]] || fail "share/applications/projekat.desktop not installed"

exec_line="$(sed -n 's/^Exec=//p' "$desktop")"
[[ -x "$root/bin/${exec_line%% *}" ]] || fail "Exec=$exec_line names no installed program"
icon="$(sed -n 's/^Icon=//p' "$desktop")"
for f in "scalable/apps/$icon.svg" "48x48/apps/$icon.png"; do
  [[ -s "$root/share/icons/hicolor/$f" ]] || fail "icon $f not installed"
done
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$desktop" || fail "the menu entry is not valid (above)"
else
  echo "desktop-file-validate not found (desktop-file-utils): the rest is fine, validity not checked"
  exit 77
fi
