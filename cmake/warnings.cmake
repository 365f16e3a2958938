# SPDX-License-Identifier: MIT
# The warning list for the program's own targets; third-party headers are
# included as system headers and stay out of it. VORNIX_WERROR (on in CI,
# off in every preset a user runs) makes the warnings errors.
function(vornix_warnings target)
  if(MSVC)
    target_compile_options(${target} PRIVATE /W4 $<$<BOOL:${VORNIX_WERROR}>:/WX>)
  else()
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic
                           $<$<BOOL:${VORNIX_WERROR}>:-Werror>)
  endif()
endfunction()
