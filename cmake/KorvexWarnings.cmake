# korvex_warnings(TARGET): the warning set of our own code.
function(korvex_warnings tgt)
  target_compile_options(${tgt} PRIVATE -Wall -Wextra -Werror)
endfunction()
