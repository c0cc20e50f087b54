#!/usr/bin/env bash
# Compiles and links every target for 32-bit Windows, the specified deliverables' own platform.
# Nothing of it runs here: 32-bit programs cannot start on these machines.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
bash "$repo/tools/setup.sh"
bash "$repo/tools/build.sh" i686
