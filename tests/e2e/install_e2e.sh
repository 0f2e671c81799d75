#!/bin/bash
# cmake --install into a fresh prefix: every file where a desktop expects
# it, the menu entry, metadata, icons and manual page valid, and the
# installed program, moved away from its build tree, plays with its own
# data and names the folders it searched once that data is gone.
# Usage: install_e2e.sh BUILD_DIR PICTURE_TOOL BINDIR DATADIR CONFIGURED_DRIVE_D
set -u
here=$(dirname "$(realpath "$0")")
build=$1
picture=$(realpath "$2")
bindir=$3
datadir=$4
configured_drive_d=$5
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || {
  cat "$work/install.log"
  exit 1
}

drive_d=$prefix/$datadir/drive-d
sizes=(16 24 32 48 64 128 256)
expected=(
  "$bindir/zodaruv"
  "$datadir/drive-d/RUVIZUV/BGI/EGAVGA.BGI" "$datadir/drive-d/RUVIZUV/BGI/TRIP.CHR"
  "$datadir/drive-d/RUVIZUV/BGI/LITT.CHR" "$datadir/drive-d/RUVIZUV/BGI/HERSHEY.TXT"
  share/applications/zodaruv.desktop share/metainfo/io.github.zodaruv.zodaruv.metainfo.xml
  share/man/man6/zodaruv.6.gz
  share/doc/zodaruv/README.md share/doc/zodaruv/LICENSE share/doc/zodaruv/copyright share/doc/zodaruv/changelog.gz
)
for size in "${sizes[@]}"; do expected+=("share/icons/hicolor/${size}x${size}/apps/zodaruv.png"); done
for file in "${expected[@]}"; do [ -s "$prefix/$file" ] || fail "$file is not installed"; done
[ -x "$prefix/$bindir/zodaruv" ] || fail "the program is not executable"
extra=$(cd "$prefix" && find . -type f | sed 's|^\./||' | sort | comm -23 - <(printf '%s\n' "${expected[@]}" | sort))
[ -z "$extra" ] || fail "files installed that nothing expects: $extra"

# The checkers are tools for this test, not for the build: each is used where it is there.
if command -v identify >/dev/null; then
  for size in "${sizes[@]}"; do
    got=$(identify -format '%m %wx%h' "$prefix/share/icons/hicolor/${size}x${size}/apps/zodaruv.png" 2>&1)
    [ "$got" = "PNG ${size}x${size}" ] || fail "the ${size}px icon is '$got'"
  done
  # Drawn from the picture: the smallest shows the green Q on black.
  colours=$(convert "$prefix/share/icons/hicolor/16x16/apps/zodaruv.png" -format %c histogram:info:- | grep -c .)
  [ "$colours" -ge 2 ] || fail "the 16px icon has $colours colour(s)"
fi
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$prefix/share/applications/zodaruv.desktop" || fail "desktop-file-validate"
fi
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$prefix/share/metainfo/io.github.zodaruv.zodaruv.metainfo.xml" >"$work/as.log" 2>&1 ||
    fail "appstreamcli validate: $(cat "$work/as.log")"
fi
if command -v man >/dev/null; then
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$prefix/share/man/man6/zodaruv.6.gz" 2>&1 >"$work/man.txt")
  [ -z "$warnings" ] || fail "the manual page: $warnings"
  grep -q "zodaruv - keyboard toy piano" "$work/man.txt" || fail "the manual page has no NAME line"
fi

# Installed elsewhere than the build configured: the program finds its data
# relative to itself.
bash "$here/installed_run.sh" "$prefix/$bindir/zodaruv" "$picture" plays \
  "$prefix/share/icons/hicolor/64x64/apps/zodaruv.png" || fail "the installed program's run"
mv "$drive_d" "$work/drive-d.away"
if [ -d "$configured_drive_d" ]; then
  echo "not run: the run without data, since the install at $configured_drive_d would be found"
else
  bash "$here/installed_run.sh" "$prefix/$bindir/zodaruv" - no_data "$drive_d" ||
    fail "the installed program's run without its data"
fi

[ "$failures" -eq 0 ] && echo "install: all checks passed"
exit $((failures > 0))
