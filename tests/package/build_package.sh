#!/usr/bin/env bash
# Builds the Debian package of a configured and built tree into an empty folder.
#   build_package.sh BUILD_DIR OUT_DIR
set -euo pipefail
build=$1 out=$2
rm -rf "$out"
mkdir -p "$out"
cpack --config "$build/CPackConfig.cmake" -B "$out" > "$out/cpack.log" 2>&1 ||
    { cat "$out/cpack.log"; exit 1; }
packages=("$out"/*.deb)
[ ${#packages[@]} -eq 1 ] && [ -f "${packages[0]}" ] ||
    { echo "expected one .deb in $out"; ls "$out"; exit 1; }
echo "built ${packages[0]}"
