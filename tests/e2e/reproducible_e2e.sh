#!/bin/bash
# Two copies of the tree at different paths, each built as the README says
# a Debian package is built, give the same stripped program (build ID
# included) and the same .deb, byte for byte: nothing of where the tree or
# its build lay, nor of when it was built, may end up in them. One copy is
# a source tarball as git archive makes it, the other a git work tree whose
# last commit bears the tarball's date: each finds its date on its own.
# Usage: reproducible_e2e.sh [BUILD_TYPE]
set -euo pipefail
here=$(dirname "$(realpath "$0")")
source_dir=$(realpath "$here/../..")
build_type=${1:-RelWithDebInfo}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset SOURCE_DATE_EPOCH
export TZ=UTC
. "$here/../support/check_lib.sh"
check_name="reproducible: the package's files and its manual bear the tree's date"

# The tracked files as they are now, so that a change not yet committed is
# built too: git stash create makes a commit of them without touching the tree.
commit=$(cd "$source_dir" && git stash create)
[ -n "$commit" ] || commit=HEAD
(cd "$source_dir" && git archive --format=tar "$commit") >"$work/source.tar"

# One builds inside its tree, the other beside it.
copies=("$work/a/zodaruv" "$work/second/place/deeper/zodaruv-copy")
builds=("$work/a/zodaruv/build" "$work/second/build-elsewhere")
for copy in "${copies[@]}"; do
  mkdir -p "$copy"
  tar -xf "$work/source.tar" -C "$copy"
done
epoch=$(cat "${copies[0]}/packaging/source_date_epoch")
[[ $epoch =~ ^[0-9]+$ ]] || fail "git archive wrote '$epoch' as the tarball's date"
(
  cd "${copies[1]}"
  # As in the repository: the date is left for git archive to fill in.
  printf '$Format:%%ct$\n' >packaging/source_date_epoch
  git init -q
  git add -A
  GIT_COMMITTER_DATE="@$epoch +0000" git -c user.name=test -c user.email=test@example.invalid \
    commit -q -m "the tarball's tree"
)

for i in 0 1; do
  copy=${copies[$i]}
  build=${builds[$i]}
  cmake -S "$copy" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="$build_type" -DCMAKE_INSTALL_PREFIX=/usr \
    -DBUILD_TESTING=OFF -DZODARUV_BUILD_BENCH=OFF >"$work/configure$i.log" 2>&1 || {
    cat "$work/configure$i.log"
    exit 1
  }
  cmake --build "$build" -j "$(nproc)" >/dev/null
  (cd "$build" && cpack -G DEB >/dev/null)
  strip -o "$copy/zodaruv.stripped" "$build/zodaruv"
done

build_id() { readelf -n "$1" | sed -n 's/.*Build ID: //p'; }
a=${copies[0]}/zodaruv.stripped
b=${copies[1]}/zodaruv.stripped
if cmp "$a" "$b"; then
  echo "reproducible: the stripped programs are the same (build ID $(build_id "$a"))"
else
  fail "the stripped programs differ (build IDs $(build_id "$a"), $(build_id "$b"))"
  for i in 0 1; do
    for path in "${copies[$i]}" "${builds[$i]}"; do
      echo "$path named $(grep -c -a -F "$path" "${copies[$i]}/zodaruv.stripped") times in its program" >&2
    done
  done
fi

debs=("${builds[0]}"/zodaruv_*.deb "${builds[1]}"/zodaruv_*.deb)
if cmp "${debs[0]}" "${debs[1]}"; then
  echo "reproducible: the packages are the same ($(sha256sum <"${debs[0]}" | cut -c1-16)...)"
else
  fail "the packages differ"
  for i in 0 1; do
    dpkg-deb --fsys-tarfile "${debs[$i]}" | tar -tv --full-time >"$work/files$i"
    (cd "$work" && mkdir "deb$i" && dpkg-deb -R "${debs[$i]}" "deb$i")
  done
  diff "$work/files0" "$work/files1" >&2 || true
  diff -r "$work/deb0" "$work/deb1" >&2 || true
fi

# Every file in the package bears the tree's date, and so does the manual.
date=$(date -u -d "@$epoch" '+%Y-%m-%d %H:%M:%S')
others=$(dpkg-deb --fsys-tarfile "${debs[0]}" | tar -tv --full-time | grep -v -F " $date " || true)
[ -z "$others" ] || fail "files in the package not dated $date: $others"
manual_date=$(dpkg-deb --fsys-tarfile "${debs[0]}" | tar -xOf - ./usr/share/man/man6/zodaruv.6.gz | zcat |
  sed -n 's/^\.TH ZODARUV 6 \([^ ]*\) .*/\1/p')
[ "$manual_date" = "${date% *}" ] || fail "the manual is dated '$manual_date', the tree ${date% *}"
check_name+=", $date"
finish
