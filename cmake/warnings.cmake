# SPDX-License-Identifier: MIT
# The warning list for the program's own targets; third-party headers are
# included as system headers and stay out of it.
function(vornix_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror)
endfunction()
