# The warning list for the program's own targets; third-party headers are
# included as system headers and stay out of it. MSVC and clang-cl take
# their own spelling.
function(vornix_warnings target)
  if(MSVC)
    target_compile_options(${target} PRIVATE /W4 /WX)
  else()
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror)
  endif()
endfunction()
