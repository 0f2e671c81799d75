#!/bin/bash
# The AppStream metadata as software centres read it: valid for both
# validators (appstreamcli pedantic: not one remark), in the same categories
# as the menu entry, and every screenshot it names the picture in this tree
# at the size it states. Offline: the URLs are checked against the tree.
# Usage: appstream_e2e.sh METAINFO DESKTOP_ENTRY SOURCE_DIR
set -u
metainfo=$1
entry=$2
source_dir=$3
. "$(dirname "$0")/../support/check_lib.sh"
check_name="appstream"

appstream-util validate --nonet "$metainfo" || fail "appstream-util validate"
remarks=$(appstreamcli validate --pedantic --no-net "$metainfo" 2>&1) || fail "appstreamcli validate --pedantic"
echo "$remarks"
grep -q '^[EWIP]: ' <<<"$remarks" && fail "appstreamcli has remarks"

listed() { tr ';' '\n' | sed '/^$/d' | sort; }
metainfo_categories=$(sed -n 's|.*<category>\(.*\)</category>.*|\1|p' "$metainfo" | listed)
entry_categories=$(sed -n 's/^Categories=//p' "$entry" | listed)
[ -n "$entry_categories" ] || fail "the menu entry has no categories"
[ "$metainfo_categories" = "$entry_categories" ] ||
  fail "categories: metainfo '$(echo $metainfo_categories)', menu entry '$(echo $entry_categories)'"

homepage=$(sed -n 's|.*<url type="homepage">\(.*\)</url>.*|\1|p' "$metainfo")
[ -n "$homepage" ] || fail "no homepage"
# The project's files as its homepage serves them, on its main branch.
files_url=${homepage/https:\/\/github.com\//https://raw.githubusercontent.com/}/main/
images=$(grep -o '<image [^>]*>[^<]*</image>' "$metainfo")
[ -n "$images" ] || fail "no screenshot"
while read -r image; do
  [ -n "$image" ] || continue
  url=$(sed 's|.*>\(.*\)</image>|\1|' <<<"$image")
  width=$(sed -n 's|.* width="\([0-9]*\)".*|\1|p' <<<"$image")
  height=$(sed -n 's|.* height="\([0-9]*\)".*|\1|p' <<<"$image")
  file=${url#"$files_url"}
  if [ "$file" = "$url" ]; then
    fail "the screenshot $url is not among the project's files ($files_url)"
  elif git -C "$source_dir" rev-parse --is-inside-work-tree >/dev/null 2>&1 &&
    ! git -C "$source_dir" ls-files --error-unmatch "$file" >/dev/null 2>&1; then
    fail "the screenshot $file is not tracked in the tree"
  else
    size=$(identify -format '%m %wx%h' "$source_dir/$file" 2>&1)
    [ "$size" = "PNG ${width}x${height}" ] || fail "the screenshot $file is '$size', the metainfo says ${width}x${height}"
  fi
done <<<"$images"

finish
