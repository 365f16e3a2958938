#!/bin/sh
# SPDX-License-Identifier: MIT
# What an install and the packages hold, file for file, against
# tests/data/installed_files.txt (LIBDIR standing for CMAKE_INSTALL_LIBDIR,
# CONFIG for the build type in lower case):
#   package_test.sh install <cmake> <source dir>
#     a packager's build, by the commands below, in a copy of the sources:
#     an optimised build without tests, benchmarks, -Werror or the runtime
#     linked in, whose DESTDIR install holds exactly the listed files;
#   package_test.sh packages <cpack> <vornix build dir> <source dir> <maintainer>
#     the .tar.gz that CPack makes holds exactly the listed files, the .deb
#     those and Debian's copyright and changelog; the .deb's fields, files
#     and lintian, where it is installed: any error fails the test; cpack
#     leaves the build's install_manifest.txt alone.
mode=$1
shift
. "$(dirname "$0")/lib.sh"

# expected_files <libdir> <prefix> <build dir>: the sorted list of files an
# install of <build dir> into <prefix> (relative, may be empty) holds.
expected_files() {
  config=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$3/CMakeCache.txt" | tr '[:upper:]' '[:lower:]')
  sed -e "s|^LIBDIR/|$1/|" -e "s|-CONFIG\.|-${config:-noconfig}.|" -e "s|^|$2|" \
    "$tests_dir/data/installed_files.txt" | LC_ALL=C sort
}
# same_files <what> <expected list> <actual list>
same_files() {
  diff -u "$2" "$3" > "$tmp/diff" || { cat "$tmp/diff"; fail "$1 does not hold exactly the expected files"; }
}

if [ "$mode" = install ]; then
  cmake=$1
  source=$2
  mkdir "$tmp/src"
  tar -C "$source" --exclude=./build --exclude=./.git -cf - . | tar -C "$tmp/src" -xf -
  cd "$tmp/src"
  PATH="$(dirname "$cmake"):$PATH"
  export CMAKE_BUILD_PARALLEL_LEVEL=4
  cmake -S . -B b -DCMAKE_INSTALL_PREFIX=/usr -DBUILD_TESTING=OFF > "$tmp/log" 2>&1 &&
    cmake --build b >> "$tmp/log" 2>&1 &&
    DESTDIR=$PWD/stage cmake --install b >> "$tmp/log" 2>&1 ||
    fail_log "the packager's build failed"
  for line in "vornix: no CMAKE_BUILD_TYPE given, building Release" \
              "vornix: tests left out: BUILD_TESTING is OFF" \
              "vornix: benchmarks left out: BUILD_TESTING is OFF"; do
    grep -qF -- "-- $line" "$tmp/log" || fail_log "configuring did not say '$line'"
  done
  libdir=$(sed -n 's/^CMAKE_INSTALL_LIBDIR:PATH=//p' b/CMakeCache.txt)
  expected_files "$libdir" usr/ b > "$tmp/expected"
  (cd stage && find . ! -type d | sed 's|^\./||' | LC_ALL=C sort) > "$tmp/installed"
  same_files "the packager's install" "$tmp/expected" "$tmp/installed"
  # Optimised, warnings that stay warnings, the system's C++ runtime.
  grep -q -- "-O[23s]" b/compile_commands.json || fail "the build is not optimised"
  ! grep -q -- "-Werror" b/compile_commands.json || fail "the build has -Werror"
  ! grep -rq -- "-static" b/CMakeFiles/vornix.dir/link.txt ||
    fail "the program has the runtime linked in: $(cat b/CMakeFiles/vornix.dir/link.txt)"
  [ ! -e b/tests ] || fail "the build has tests"
  exit 0
fi

cpack=$1
build=$2
source=$3
maintainer=$4

"$cpack" --config "$build/CPackConfig.cmake" -B "$tmp" > "$tmp/cpack.log" ||
  { cat "$tmp/cpack.log"; exit 1; }
# The list of an earlier `cmake --install`, which uninstalling reads, is
# not overwritten with cpack's staging paths.
! grep -qs _CPack_Packages "$build/install_manifest.txt" ||
  fail "cpack rewrote $build/install_manifest.txt"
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

doc=share/doc/vornix
# The .tar.gz holds one directory named after it, the .deb the files under
# /usr; the CMake package is in lib/, CMAKE_INSTALL_LIBDIR under a prefix
# that is not /usr.
top=$(basename "$tgz" .tar.gz)/
tar -tzf "$tgz" | grep -v '/$' | LC_ALL=C sort > "$tmp/tgz.list"
expected_files lib "$top" "$build" > "$tmp/expected"
same_files "the .tar.gz" "$tmp/expected" "$tmp/tgz.list"
dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ { print $NF }' | sed 's|^\./||' |
  LC_ALL=C sort > "$tmp/deb.list"
{ expected_files lib usr/ "$build"; echo "usr/$doc/copyright"; echo "usr/$doc/changelog.gz"; } |
  LC_ALL=C sort > "$tmp/expected"
same_files "the .deb" "$tmp/expected" "$tmp/deb.list"

# The files themselves, as the .deb holds them; vornix-bitmaps is a program
# of the package's machine, not a script.
dpkg-deb --extract "$deb" "$tmp/root"
for program in vornix vornix-bitmaps; do
  [ "$(head -c 4 "$tmp/root/usr/bin/$program" | od -An -c | tr -d ' ')" = '177ELF' ] ||
    { echo "usr/bin/$program is no ELF program"; exit 1; }
done
cmp "$tmp/root/usr/$doc/LICENSE" "$source/LICENSE"
for page in vornix.1 vornix-bitmaps.1 vornix-image.1 vornix-font.1 vornix_decoders.3; do
  gzip -dc "$tmp/root/usr/share/man/man${page##*.}/$page.gz" | cmp - "$source/doc/$page"
done
for header in vornix_rle.h vornix_lz4.h; do
  cmp "$tmp/root/usr/include/$header" "$source/include/$header"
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
