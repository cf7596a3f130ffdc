#!/usr/bin/env bash
# Installs what the evaluation kit needs beyond the app's own set-up. Safe to re-run: it only
# touches what is missing. Debian packages only.
set -euo pipefail

packages=(python3 python3-mido python3-numpy python3-mir-eval fluidsynth fluid-soundfont-gm)
# The realistic renders: more sound fonts, recorded drum kits and what reads their samples.
packages+=(musescore-general-soundfont timgm6mb-soundfont hydrogen-drumkits python3-soundfile
           python3-scipy)

"$(dirname "$0")/../../scripts/install-packages.sh" "${packages[@]}"
