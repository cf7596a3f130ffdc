#!/usr/bin/env bash
# Installs what the chord-model training needs beyond the evaluation kit: Debian's scikit-learn
# (EM for the Gaussian mixtures). Safe to re-run: it only touches what is missing.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
"$here/../eval/setup.sh"
"$here/../../scripts/install-packages.sh" python3-sklearn
