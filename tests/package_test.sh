#!/bin/sh
# SPDX-License-Identifier: MIT
# Makes the .deb and the .tar.gz with CPack and checks what they hold.
#   package_test.sh <cpack> <vornix build dir>
set -eu
cpack=$1
build=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

"$cpack" --config "$build/CPackConfig.cmake" -B "$tmp" > "$tmp/cpack.log" ||
  { cat "$tmp/cpack.log"; exit 1; }
deb=$(ls "$tmp"/*.deb)
tgz=$(ls "$tmp"/*.tar.gz)

dpkg-deb --info "$deb" > "$tmp/info"
for field in "Package: vornix" "Version: 1.0.0" "Section: devel" \
             "Depends: libc6" "Description: Converts bitmap files"; do
  grep -q "^ *$field" "$tmp/info" || { echo "no '$field' in:"; cat "$tmp/info"; exit 1; }
done

dpkg-deb --contents "$deb" > "$tmp/deb.list"
tar -tzf "$tgz" > "$tmp/tgz.list"
for file in bin/vornix share/man/man1/vornix.1 lib/cmake/vornix/vornixConfig.cmake \
            lib/cmake/vornix/vornixBitmaps.cmake lib/cmake/vornix/vornixTargets.cmake; do
  grep -q "\./usr/$file\$" "$tmp/deb.list" || { echo "$file missing from the .deb"; exit 1; }
  grep -q "/$file\$" "$tmp/tgz.list" || { echo "$file missing from the .tar.gz"; exit 1; }
done
