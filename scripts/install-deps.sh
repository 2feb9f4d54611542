#!/usr/bin/env bash
# Installs the Debian 12 packages that are missing: always what building and running need;
# --tests adds the tests' tools, --fuzz the fuzzer's, --bench the benchmarks' (flags combine).
set -euo pipefail

# Building, running the window and ordelux-cli, and making the Debian package.
packages=(
  cmake
  g++
  ninja-build
  pkg-config
  qt6-base-dev
  qt6-base-dev-tools
  # lrelease compiles ordelux-cli's Japanese catalogue, through Qt's LinguistTools for CMake
  qt6-l10n-tools
  qt6-tools-dev
  libgl-dev
  libjpeg62-turbo-dev
  libpng-dev
  libwebp-dev
  libgif-dev
  # colour profiles to sRGB; HEIC and AVIF, JPEG XL, TIFF
  liblcms2-dev
  libheif-dev
  libjxl-dev
  libtiff-dev
  # the PNG writer deflates with zlib
  zlib1g-dev
  libxcb1-dev
  # the icon's PNG sizes are rendered from its SVG at build time
  librsvg2-bin
  # cpack -G DEB: dpkg-shlibdeps, and file to tell the programs
  dpkg-dev
  file
  # WebP writing, Japanese Qt dialogs, Japanese glyphs, the window on Wayland
  qt6-image-formats-plugins
  qt6-translations-l10n
  fonts-noto-cjk
  qt6-wayland
)

# The tests: X servers, a window manager, X input and properties, picture comparison, the
# installation's validators, and the desktops' settings tools that --apply drives.
test_packages=(
  xvfb
  xdotool
  openbox
  x11-utils
  wmctrl
  imagemagick
  # the new formats' encoders and independent decoders, and real colour profiles
  libheif-examples
  libavif-bin
  libjxl-tools
  libtiff-tools
  colord-data
  libgs-common
  # checks every chunk of the PNG files the writer makes
  pngcheck
  xserver-xorg-core
  xserver-xorg-video-dummy
  x11-xserver-utils
  desktop-file-utils
  appstream
  man-db
  lintian
  libglib2.0-bin
  dbus-daemon
  dconf-gsettings-backend
  dconf-service
  gsettings-desktop-schemas
  mate-desktop-common
  cinnamon-desktop-data
  xfconf
  libxfconf-0-3
  # a headless sway with swaybg, grim and wlr-randr; the window under it typed into with wtype
  # and clicked by a Python virtual pointer; MATE's lock-screen settings; Qt's script engine
  # for the stand-in of KDE Plasma's shell
  sway
  swaybg
  grim
  wlr-randr
  wtype
  python3
  # systemd-analyze verifies the slideshow's user units
  systemd
  mate-screensaver-common
  qt6-declarative-dev
  # the real desktops the tests set wallpapers on: KDE Plasma 5 (about 235 MB to download),
  # GNOME Shell headless with its screenshot tool (about 110 MB), phoc beside sway (8 MB)
  plasma-workspace
  plasma-desktop
  kwin-x11
  gnome-shell
  gnome-screenshot
  phoc
)

# The fuzzer: clang's libFuzzer; jpegtran makes the restart and arithmetic JPEG seeds
# (tests/fuzz/make_corpus.sh), ImageMagick the others.
fuzz_packages=(
  clang
  libclang-rt-14-dev
  libfuzzer-14-dev
  time
  libjpeg-turbo-progs
  imagemagick
  # the HEIC, AVIF, JPEG XL and TIFF seeds
  libheif-examples
  libavif-bin
  libjxl-tools
)

# The benchmarks and their peers.
bench_packages=(
  libvips-tools
  hyperfine
  # the HEIC of the HEIF bench, the profiles of the colour table
  libheif-examples
  libavif-bin
  libjxl-tools
  colord-data
  libgs-common
  libjpeg-turbo-progs
  imagemagick
  time
  linux-perf
  # bench/differential.sh: the reference decoders that judge mutated pictures; webpmux and
  # exiftool mark the EXIF of bench/photo_cases.sh
  pngcheck
  webp
  libimage-exiftool-perl
)

for flag in "$@"; do
  case $flag in
    --tests) packages+=("${test_packages[@]}") ;;
    --fuzz) packages+=("${fuzz_packages[@]}") ;;
    --bench)
      packages+=("${bench_packages[@]}")
      # sharp comes from npm into the benchmark's cache; npm may already come with Node.js.
      command -v npm >/dev/null || packages+=(nodejs npm)
      ;;
    *) echo "install-deps.sh: unknown flag $flag (--tests, --fuzz, --bench)" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
mapfile -t missing < <(printf '%s\n' "${missing[@]}" | sort -u)

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
echo "installing: ${missing[*]}"
"${sudo_cmd[@]}" apt-get update -q
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
