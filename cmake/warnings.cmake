# The warning list for the program's own targets; third-party headers are
# included as system headers and stay out of it. MSVC and clang-cl take
# their own spelling; no CI builds with them, so their warnings are not
# made errors.
function(vornix_warnings target)
  if(MSVC)
    target_compile_options(${target} PRIVATE /W4)
  else()
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror)
  endif()
endfunction()
