# SPDX-License-Identifier: MIT
# Warnings every target of the project is built with.
function(morva_set_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()
