#!/usr/bin/env bash
# Builds everything and runs every test: the unit, server and HAL tests of the normal build, then the
# unit tests again under the address and undefined-behaviour sanitizers.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$here/build}
"$here/scripts/setup.sh"

jobs=$(nproc)
status=0
ctest --test-dir "$build" --output-on-failure -j "$jobs" || status=1

san="$build-sanitize"
cmake -S "$here" -B "$san" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPROJECT_SANITIZE=ON
cmake --build "$san" -j "$jobs"
ctest --test-dir "$san" --output-on-failure -j "$jobs" -L unit || status=1
exit $status
