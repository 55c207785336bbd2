# korvex_warnings(TARGET): the warning set of our own code; KORVEX_WERROR
# makes them errors.
function(korvex_warnings tgt)
  target_compile_options(${tgt} PRIVATE -Wall -Wextra)
  if(KORVEX_WERROR)
    target_compile_options(${tgt} PRIVATE -Werror)
  endif()
endfunction()
