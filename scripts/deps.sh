#!/usr/bin/env bash
# Installs what building, running and testing zodaruv need on Debian 12.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config libsdl2-dev libx11-dev libxtst-dev libgtest-dev
  hershey-fonts-data console-setup-linux
  xvfb xdotool tmux libfaketime imagemagick
)
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  "${sudo[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi
