#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the program and its test suite for another Linux architecture and
# runs the suite:
#   .ci/cross.sh s390x   big-endian, under qemu-user (qemu-s390x)
#   .ci/cross.sh i686    32-bit x86, natively on the x86-64 host
# GoogleTest is built for the target from Debian's googletest sources;
# everything is linked statically (cmake/toolchains/), so no runtime
# libraries of the target need installing. Valgrind, the package and the
# build-integration tests are not part of a cross build (tests/CMakeLists.txt).
set -euo pipefail
cd "$(dirname "$0")/.."

arch=$1
case $arch in
  s390x) triple=s390x-linux-gnu ;;
  i686) triple=i686-linux-gnu ;;
  *) echo "unknown architecture: $arch" >&2; exit 2 ;;
esac
toolchain=$PWD/cmake/toolchains/$triple.cmake
build=$PWD/build/cross-$arch
jobs=$(nproc)

if [ ! -f "$build/googletest/lib/cmake/GTest/GTestConfig.cmake" ]; then
  cmake -S /usr/src/googletest -B "$build/googletest-build" -G Ninja \
    --toolchain "$toolchain" -DCMAKE_BUILD_TYPE=Release -DBUILD_GMOCK=OFF \
    -DCMAKE_INSTALL_PREFIX="$build/googletest" > "$build.googletest.log" ||
    { cat "$build.googletest.log"; exit 1; }
  cmake --build "$build/googletest-build" >> "$build.googletest.log" ||
    { cat "$build.googletest.log"; exit 1; }
  cmake --install "$build/googletest-build" >> "$build.googletest.log"
fi

cmake -S . -B "$build/vornix" -G Ninja --toolchain "$toolchain" \
  -DCMAKE_BUILD_TYPE=Release -DVORNIX_BUILD_BENCHMARKS=OFF -DVORNIX_WERROR=ON \
  -DGTest_DIR="$build/googletest/lib/cmake/GTest"
cmake --build "$build/vornix"
ctest --test-dir "$build/vornix" --output-on-failure -j "$jobs"
