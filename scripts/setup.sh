#!/usr/bin/env bash
# Installs everything Quavero needs to build, run and test. Safe to re-run: it only
# touches what is missing.
set -euo pipefail

packages=(
  # toolchain
  g++ cmake ninja-build pkg-config ccache
  # framework
  juce-modules-source libjack-jackd2-dev libasound2-dev libfreetype-dev libx11-dev
  libxrandr-dev libxinerama-dev libxext-dev libxcursor-dev libgl-dev
  libcurl4-openssl-dev libpng-dev libjpeg-dev libflac-dev libvorbis-dev
  # libraries
  librubberband-dev libtag1-dev libspeexdsp-dev libmpg123-dev libeigen3-dev
  xtensor-dev nlohmann-json3-dev libfftw3-dev libgtest-dev libgmock-dev
  libbenchmark-dev fonts-roboto libexpat1-dev
  # real parts the tests start
  xvfb xauth x11-utils openbox imagemagick jackd2 libgl1-mesa-dri sox lame vorbis-tools
  # the end-to-end test drives the window with key presses and clicks
  xdotool
)

# npm may come from elsewhere than Debian: only a missing command asks for Debian's.
command -v npm >/dev/null || packages+=(npm)
"$(dirname "$0")/install-packages.sh" "${packages[@]}"

"$(dirname "$0")/fetch-onnxruntime.sh" >/dev/null
