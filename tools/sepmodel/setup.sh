#!/usr/bin/env bash
# Installs what the separation-model training needs beyond the evaluation kit: Debian's PyTorch
# (CPU) and the ONNX Python package for checking the export. Safe to re-run: it only touches what
# is missing. Debian packages only.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
"$here/../eval/setup.sh"

packages=(python3-torch python3-onnx)
"$here/../../scripts/install-packages.sh" "${packages[@]}"
