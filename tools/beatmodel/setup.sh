#!/usr/bin/env bash
# Installs what the beat-model training needs beyond the evaluation kit: Debian's PyTorch (CPU)
# and the ONNX Python package for checking the export. Safe to re-run: it only touches what is
# missing. Debian packages only.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
"$here/../eval/setup.sh"

packages=(python3-torch python3-onnx)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
  echo "beat model setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
