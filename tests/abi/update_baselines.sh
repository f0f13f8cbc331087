#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Regenerates the ABI baselines from a RelWithDebInfo build made with g++
# (host or the arm-linux-gnueabihf cross build):
#   tests/abi/update_baselines.sh BUILD_DIR
# Only for an intended ABI change: the baselines are the device's ABI.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:?build directory}
case $(readelf -h "$build/libsvcp.so" | sed -n 's/ *Machine: *//p') in
  *X86-64*) arch=x86_64 ;;
  ARM) arch=arm ;;
  *) echo "unknown machine of $build/libsvcp.so" >&2; exit 2 ;;
esac
for lib in "$build/libsvcp.so" "$build/platform/libscmn.so"; do
  abidw --no-corpus-path --no-comp-dir-path --no-show-locs --drop-private-types \
        --headers-dir "$root/include" --headers-dir "$root/platform/scmn/include" \
        "$lib" > "$root/tests/abi/baseline/$(basename "$lib" .so).$arch.abi"
done
echo "baselines for $arch written"
