#!/bin/bash
# cmake --install into a fresh prefix: every file where a desktop expects
# it, the menu entry, metadata, icons and manual page valid, the program
# hardened, and the installed program, moved away from its build tree, plays
# with its own data and names the folders it searched once that data is
# gone; the uninstall then takes all of it and nothing else.
# Usage: install_e2e.sh BUILD_DIR PICTURE_TOOL BINDIR DATADIR CONFIGURED_DRIVE_D HARDENING
#   HARDENING: ON when the build adds Debian's hardening flags
set -u
here=$(dirname "$(realpath "$0")")
. "$here/../support/check_lib.sh"
check_name="install"
build=$1
picture=$(realpath "$2")
bindir=$3
datadir=$4
configured_drive_d=$5
hardening=$6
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
  # Drawn for its size: the smallest shows white, grey and green keys on black.
  colours=$(convert "$prefix/share/icons/hicolor/16x16/apps/zodaruv.png" -format %c histogram:info:- | grep -c .)
  [ "$colours" -ge 4 ] || fail "the 16px icon has $colours colour(s)"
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

mv "$work/drive-d.away" "$drive_d"

# Hardened as Debian builds its packages, though the build was given no flags.
if [ "$hardening" = ON ]; then
  program=$prefix/$bindir/zodaruv
  readelf -d "$program" | grep -q 'FLAGS_1.*NOW.*PIE' || fail "not linked with -z now as a PIE: $(readelf -d "$program" | grep FLAGS)"
  readelf -lW "$program" | grep -q GNU_RELRO || fail "no read-only relocations"
  symbols=$(nm -D "$program")
  grep -q ' __stack_chk_fail' <<<"$symbols" || fail "no stack protector"
  grep -qE ' __[a-z_]+_chk(@|$)' <<<"$symbols" || fail "no fortified functions"
fi

# The uninstall removes what the install put and the folders it created,
# under the DESTDIR it is given: the install beside it is untouched, and so
# are the folders that were there before, empty or not.
stage=$work/stage
mkdir -p "$stage$prefix/share/applications" "$stage$prefix/share/icons/hicolor/16x16/apps"
echo other >"$stage$prefix/share/applications/other.desktop"
before=$(cd "$stage" && find . | sort)
DESTDIR=$stage cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || fail "the DESTDIR install: $(cat "$work/install.log")"
[ -s "$stage$prefix/$bindir/zodaruv" ] || fail "the DESTDIR install did not install the program"
DESTDIR=$stage cmake --build "$build" --target uninstall >"$work/uninstall.log" 2>&1 ||
  fail "the DESTDIR uninstall: $(cat "$work/uninstall.log")"
after=$(cd "$stage" && find . | sort)
[ "$after" = "$before" ] || fail "the DESTDIR uninstall left: $(comm -13 <(echo "$before") <(echo "$after") | tr '\n' ' ')" \
  "and took: $(comm -23 <(echo "$before") <(echo "$after") | tr '\n' ' ')"
for file in "${expected[@]}"; do [ -s "$prefix/$file" ] || fail "the DESTDIR uninstall took $prefix/$file"; done
# The prefix was new: nothing of it stays.
cmake --build "$build" --target uninstall >"$work/uninstall.log" 2>&1 || fail "the uninstall: $(cat "$work/uninstall.log")"
[ ! -e "$prefix" ] || fail "the uninstall left: $(cd "$prefix" && find . | tr '\n' ' ')"

finish
