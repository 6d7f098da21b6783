#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Clipwright needs.
# Safe to run again: apt-get skips what is already there.
set -euo pipefail

packages=(
  # build
  build-essential cmake ninja-build pkg-config
  # media libraries: headers only at build time, loaded at run time
  libavcodec-dev libavformat-dev libavutil-dev libswscale-dev
  libavfilter-dev libswresample-dev libavdevice-dev libsdl2-dev
  # window layer
  qt6-base-dev qt6-base-dev-tools libgl-dev libxkbcommon-dev
  # the window's catalogues: Qt's translation tools, and Qt's own catalogues for its dialogs
  qt6-tools-dev qt6-l10n-tools qt6-translations-l10n
  # tests: GoogleTest, the ffmpeg/ffprobe tools for fixtures and judging, binutils for readelf,
  # clang with its libFuzzer and sanitizer runtimes for the fuzz targets
  googletest libgtest-dev ffmpeg binutils clang libclang-rt-14-dev
  # a message bus of the tests' own, for the desktop notification
  dbus-daemon
  # a Wayland compositor of the tests' own (headless) with XWayland, and Qt's Wayland platform,
  # which a Wayland session would otherwise give the window
  weston xwayland qt6-wayland
  # the X protocol library a Wayland test reads the panel's pixels through
  libxcb1-dev
  # fonts so that offscreen Qt renders text
  fonts-dejavu-core
  # installation tests: the validators of the desktop entry and the AppStream metainfo,
  # dpkg-deb to read the Debian package CPack makes and lintian to check it
  desktop-file-utils appstream dpkg lintian
)

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update
"${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${packages[@]}"
