#!/usr/bin/env bash
# Installs what building and running zodaruv need on Debian 12; with --test,
# also what its tests and benchmarks use.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config libsdl2-dev libpulse-dev libpng-dev libdbus-1-dev libpipewire-0.3-dev
  hershey-fonts-data console-setup-linux console-data zlib1g-dev
)
test_packages=(
  libgtest-dev libx11-dev libxtst-dev clang clang-format libclang-rt-14-dev
  xvfb xdotool tmux libfaketime imagemagick xdg-user-dirs gdb graphviz
  xterm rxvt-unicode xfonts-base fonts-dejavu-core
  file lintian desktop-file-utils appstream appstream-util man-db
  pulseaudio pulseaudio-utils pipewire pipewire-pulse pipewire-bin wireplumber rtkit polkitd dbus-daemon gnuplot-nox
  openbox x11-utils weston libegl-mesa0 libgl1-mesa-dri
  emscripten chromium nodejs npm
)
case "${1:-}" in
  "") ;;
  --test) packages+=("${test_packages[@]}") ;;
  *) echo "usage: $0 [--test]" >&2; exit 2 ;;
esac
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
missing=()
for p in "${packages[@]}"; do
  # A nodejs that brings its own npm (NodeSource's) conflicts with Debian's.
  [ "$p" = npm ] && command -v npm >/dev/null && continue
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  "${sudo[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi
