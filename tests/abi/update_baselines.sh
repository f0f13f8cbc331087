#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Regenerates the ABI baselines from a build made with g++ with debug
# information (host or the arm-linux-gnueabihf cross build, its tests built):
#   tests/abi/update_baselines.sh BUILD_DIR
# writes tests/abi/baseline/lib{svcp,scmn}.<arch>.abi (libabigail's view of
# the public headers' types) and layout.<arch>.txt (svcp.h's pinned layout).
# Only for an intended ABI change: the baselines are the device's ABI.  The
# output depends on the tree alone (no build or source path, ids hashed from
# the types), so on an unchanged tree it changes nothing.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:?build directory}" && pwd)
case $(readelf -h "$build/libsvcp.so" | sed -n 's/ *Machine: *//p') in
  *X86-64*) arch=x86_64 ;;
  ARM) arch=arm ;;
  *) echo "unknown machine of $build/libsvcp.so" >&2; exit 2 ;;
esac
# Each library's types are those of its own public header: libsvcp's
# svcp.h, libscmn's scmn.h (libsvcp's use of the bit reader is no part of
# its interface, so a change inside the library leaves its baseline alone).
for lib in svcp:include scmn:platform/scmn/include; do
  name=lib${lib%%:*}
  file=$build/$name.so
  [ "$name" = libscmn ] && file=$build/platform/$name.so
  abidw --no-corpus-path --no-comp-dir-path --no-show-locs --drop-private-types --type-id-style hash \
        --headers-dir "$root/${lib#*:}" "$file" > "$root/tests/abi/baseline/$name.$arch.abi"
done
# The layout test writes the layout it sees beside itself (through the
# emulator in the cross build); it fails where that differs from the pinned
# one, which is why its status is not looked at here.
ctest --test-dir "$build" -R '^AbiLayout\.' > /dev/null || true
cp "$build/tests/header/layout.$arch.txt" "$root/tests/abi/baseline/layout.$arch.txt"
echo "baselines for $arch written"
