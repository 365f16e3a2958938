# SPDX-License-Identifier: MIT
# VORNIX_SANITIZE: AddressSanitizer and UndefinedBehaviorSanitizer on
# everything the project builds; the first report ends the process.
# VORNIX_FUZZ: the same, plus libFuzzer coverage, for the fuzz target (clang).
option(VORNIX_SANITIZE "Build with AddressSanitizer and UBSan" OFF)
option(VORNIX_FUZZ "Build the libFuzzer target (needs clang)" OFF)

set(vornix_sanitizers address,undefined)
if(VORNIX_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,${vornix_sanitizers})
endif()
if(VORNIX_SANITIZE OR VORNIX_FUZZ)
  add_compile_options(-fsanitize=${vornix_sanitizers} -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${vornix_sanitizers})
endif()
