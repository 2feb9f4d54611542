#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the window and the tests need, only when missing.
set -euo pipefail

packages=(
  cmake g++ ninja-build
  qt6-base-dev qt6-base-dev-tools libgl-dev
  fonts-noto-cjk
  xvfb xauth xdotool openbox x11-utils imagemagick
  librsvg2-bin dpkg-dev desktop-file-utils appstream man-db file qt6-image-formats-plugins
  libglib2.0-bin
  qt6-translations-l10n
  wmctrl
  libjpeg62-turbo-dev libpng-dev libwebp-dev libgif-dev pkg-config
  libxcb1-dev
  xserver-xorg-core xserver-xorg-video-dummy x11-xserver-utils
  dbus-daemon dconf-gsettings-backend dconf-service gsettings-desktop-schemas
  mate-desktop-common cinnamon-desktop-data xfconf libxfconf-0-3
)
if [ "${1:-}" = "--fuzz" ]; then
  # jpegtran: tests/fuzz/make_corpus.sh makes the restart and arithmetic JPEG seeds with it.
  packages+=(clang libclang-rt-14-dev libfuzzer-14-dev time libjpeg-turbo-progs)
fi
if [ "${1:-}" = "--bench" ]; then
  packages+=(libvips-tools hyperfine libjpeg-turbo-progs time)
  # bench/differential.sh: the reference decoders that judge mutated pictures.
  packages+=(pngcheck webp)
  packages+=(linux-perf)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
echo "installing: ${missing[*]}"
"${sudo_cmd[@]}" apt-get update -q
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
