#!/bin/sh
# SPDX-License-Identifier: MIT
# Makes the .deb and the .tar.gz with CPack and checks what they hold, then
# runs lintian on the .deb, where it is installed: any error fails the test.
#   package_test.sh <cpack> <vornix build dir> <source dir> <maintainer>
set -eu
cpack=$1
build=$2
source=$3
maintainer=$4
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

"$cpack" --config "$build/CPackConfig.cmake" -B "$tmp" > "$tmp/cpack.log" ||
  { cat "$tmp/cpack.log"; exit 1; }
deb=$(ls "$tmp"/*.deb)
tgz=$(ls "$tmp"/*.tar.gz)

dpkg-deb --info "$deb" > "$tmp/info"
for field in "Package: vornix" "Version: 1.0.0" "Section: devel" \
             "Description: Converts bitmap files" "Maintainer: $maintainer"; do
  grep -qF " $field" "$tmp/info" || { echo "no '$field' in:"; cat "$tmp/info"; exit 1; }
done
# The C library for both programs, and nothing else: no interpreter.
grep -q "^ Depends: libc6\( (.*)\)\?\$" "$tmp/info" ||
  { echo "a dependency other than libc6 in:"; cat "$tmp/info"; exit 1; }

dpkg-deb --contents "$deb" > "$tmp/deb.list"
tar -tzf "$tgz" > "$tmp/tgz.list"
doc=share/doc/vornix
for file in bin/vornix bin/vornix-bitmaps bin/vornix-image share/man/man1/vornix.1.gz \
            share/man/man1/vornix-bitmaps.1.gz share/man/man1/vornix-image.1.gz \
            lib/cmake/vornix/vornixConfig.cmake \
            lib/cmake/vornix/vornixBitmaps.cmake lib/cmake/vornix/vornixTargets.cmake \
            $doc/LICENSE $doc/copyright $doc/changelog.gz; do
  grep -q "\./usr/$file\$" "$tmp/deb.list" || { echo "$file missing from the .deb"; exit 1; }
  grep -q "/$file\$" "$tmp/tgz.list" || { echo "$file missing from the .tar.gz"; exit 1; }
done

# The files themselves, as the .deb holds them; vornix-bitmaps is a program
# of the package's machine, not a script.
dpkg-deb --extract "$deb" "$tmp/root"
for program in vornix vornix-bitmaps; do
  [ "$(head -c 4 "$tmp/root/usr/bin/$program" | od -An -c | tr -d ' ')" = '177ELF' ] ||
    { echo "usr/bin/$program is no ELF program"; exit 1; }
done
cmp "$tmp/root/usr/$doc/LICENSE" "$source/LICENSE"
for page in vornix.1 vornix-bitmaps.1 vornix-image.1; do
  gzip -dc "$tmp/root/usr/share/man/man1/$page.gz" | cmp - "$source/doc/$page"
done
copyright=$tmp/root/usr/$doc/copyright
head -n 1 "$copyright" |
  grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  { echo "the copyright file is not in the machine-readable format:"; cat "$copyright"; exit 1; }
# Every line of the licence but its title and copyright line is in it.
tail -n +5 "$source/LICENSE" | sed -e 's/^$/./' -e 's/^/ /' > "$tmp/licence"
[ "$(grep -cxF -f "$tmp/licence" "$copyright")" -eq "$(grep -c . "$tmp/licence")" ] ||
  { echo "the copyright file lacks lines of LICENSE:"; cat "$copyright"; exit 1; }
gzip -dc "$tmp/root/usr/$doc/changelog.gz" > "$tmp/changelog"
head -n 1 "$tmp/changelog" | grep -q '^vornix (1\.0\.0) ' ||
  { echo "the changelog does not start with this version:"; cat "$tmp/changelog"; exit 1; }
grep -qF " -- $maintainer  " "$tmp/changelog" ||
  { echo "the changelog is not signed by '$maintainer':"; cat "$tmp/changelog"; exit 1; }

if command -v lintian > /dev/null; then
  # Errors fail the test, and so does lintian failing to run; warnings are
  # printed.
  status=0
  lintian --fail-on error --tag-display-limit 0 "$deb" > "$tmp/lintian.log" 2>&1 ||
    status=$?
  grep '^[EW]:' "$tmp/lintian.log" || true
  if [ "$status" -ne 0 ] || grep -q '^E:' "$tmp/lintian.log"; then
    echo "lintian found errors in the .deb (exit status $status):"
    cat "$tmp/lintian.log"
    exit 1
  fi
else
  echo "lintian is not installed: the .deb was not checked with it"
fi
