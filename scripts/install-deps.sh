#!/usr/bin/env bash
# Installs the Debian packages Palimar needs to build, test and run, skipping those
# already installed. Needs root or sudo; apt-get update runs only when something is missing.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config
  # the window's translations (lrelease, Qt's own .qm files) and xprop for its X test
  qt6-tools-dev qt6-l10n-tools qt6-translations-l10n x11-utils
  qt6-base-dev qt6-base-dev-tools qt6-tools-dev-tools
  qt6-webengine-dev qt6-webengine-dev-tools
  qt6-svg-dev libqt6svg6
  qt6-image-formats-plugins qt6-qpa-plugins libgl-dev
  libjpeg62-turbo-dev libpng-dev libtiff-dev
  # HEIC photos from phones and AVIF pictures: Debian's Qt has no plugin for them
  libheif-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  python3 xvfb xauth fonts-dejavu-core time xdotool imagemagick
  # the schedule tests step across daylight-saving changes in a named zone
  tzdata
  # man pages, icons and the Debian package at build time; the install checks
  help2man scdoc librsvg2-bin dpkg-dev
  desktop-file-utils appstream lintian man-db file zsh
  # Checks: clang's libFuzzer and sanitizer runtimes (libclang-rt), clang-tidy, clang-format
  clang libclang-rt-14-dev clang-tidy clang-format
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}" >&2
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q "${missing[@]}"
