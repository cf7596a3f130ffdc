#!/usr/bin/env bash
# Installs what the evaluation kit needs beyond the app's own set-up. Safe to re-run: it only
# touches what is missing. Debian packages only.
set -euo pipefail

packages=(python3 python3-mido python3-numpy python3-mir-eval fluidsynth fluid-soundfont-gm)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
  echo "eval setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
