#!/bin/bash
# The Debian package as a user meets it, on a machine of one's own (root:
# it installs and purges): built with cpack, clean for lintian, installed
# with apt so that its dependencies come along, its menu entry and metadata
# valid, the menu entry's command run for real, then purged with nothing of
# it left behind.
# Usage: package_e2e.sh PICTURE_TOOL [BUILD_DIR]
#   PICTURE_TOOL: in the test build, beside the other readers the runs use
set -euo pipefail
here=$(dirname "$(realpath "$0")")
. "$here/../support/check_lib.sh"
check_name="package"
source_dir=$(realpath "$here/../..")
picture=$(realpath "$1")
build=${2:-$source_dir/build-deb}
if dpkg-query -W -f='${Status}' zodaruv 2>/dev/null | grep -q 'installed'; then
  echo "zodaruv is installed already; this test would purge it: dpkg --purge zodaruv first" >&2
  exit 1
fi

echo "== the package"
# As the README builds it: the hardening comes from the build itself.
env -u CXXFLAGS -u LDFLAGS cmake -S "$source_dir" -B "$build" -G Ninja -DCMAKE_INSTALL_PREFIX=/usr \
  -DCMAKE_CXX_FLAGS= -DCMAKE_EXE_LINKER_FLAGS= -DBUILD_TESTING=OFF -DZODARUV_BUILD_BENCH=OFF
cmake --build "$build" -j "$(nproc)"
rm -f "$build"/zodaruv_*.deb
(cd "$build" && cpack -G DEB)
deb=$(ls "$build"/zodaruv_*.deb)
dpkg-deb --info "$deb"
if command -v lintian >/dev/null; then
  lintian --fail-on error,warning --display-info "$deb" >"$build/lintian.txt" || fail "lintian finds errors or warnings"
  cat "$build/lintian.txt"
  # Debian's own packages are built with these: lintian tells of each one missing.
  hardening=$(grep -o 'hardening-[a-z-]*' "$build/lintian.txt" || true)
  [ -z "$hardening" ] || fail "lintian finds the program unhardened: $hardening"
fi
dpkg-deb --field "$deb" Recommends | grep -qw libdecor-0-plugin-1-cairo || fail "the decoration plugin is not recommended"
dpkg-deb --field "$deb" Depends | grep -qw libsdl2-2.0-0 || fail "the dependencies do not name SDL's library"

echo "== installed"
purge() { dpkg-query -W zodaruv >/dev/null 2>&1 && dpkg --purge zodaruv >/dev/null; }
trap purge EXIT
DEBIAN_FRONTEND=noninteractive apt-get install -y "$deb"
dpkg-query -L zodaruv >"$build/files"
entry=/usr/share/applications/zodaruv.desktop
metainfo=/usr/share/metainfo/io.github.zodaruv.zodaruv.metainfo.xml
if command -v desktop-file-validate >/dev/null; then desktop-file-validate "$entry" || fail "desktop-file-validate"; fi
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate"
fi
[ "$(/usr/games/zodaruv --version)" = "zodaruv $(dpkg-deb --field "$deb" Version)" ] ||
  fail "/usr/games/zodaruv --version says '$(/usr/games/zodaruv --version)'"
# The menu's command, as the desktop would run it.
command=$(sed -n 's/^Exec=//p' "$entry")
[ "$command" = /usr/games/zodaruv ] || fail "the menu entry runs '$command'"
bash "$here/installed_run.sh" "$command" "$picture" plays /usr/share/icons/hicolor/64x64/apps/zodaruv.png || fail "the menu entry's command, run"
# As the menu starts it: no terminal at all, the window holds the whole screen.
tools=$(dirname "$picture")
bash "$here/window_console_e2e.sh" "$command" "$tools/text_mode_reader" "$picture" "$tools/audio_analyse" \
  "$tools/x11_close_request" key || fail "the menu entry's command, run with no terminal"

echo "== purged"
dpkg --purge zodaruv
trap - EXIT
left=()
while read -r path; do
  # Folders that other packages share (/usr/share/man/man6, ...) stay.
  if [ -d "$path" ]; then
    [[ $path == *zodaruv* ]] && left+=("$path")
  elif [ -e "$path" ] || [ -L "$path" ]; then
    left+=("$path")
  fi
done <"$build/files"
[ ${#left[@]} -eq 0 ] || fail "left after the purge: ${left[*]}"
[ "$(wc -l <"$build/files")" -gt 20 ] || fail "dpkg listed only $(wc -l <"$build/files") paths"
dpkg-query -W zodaruv >/dev/null 2>&1 && fail "dpkg still knows the package"

finish
