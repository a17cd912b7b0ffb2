# SPDX-License-Identifier: MIT
# Run with -P. Proves that <morva/morva.h> reaches every installed public
# header: asks the compiler which headers the umbrella pulls in and fails
# for any header under INCLUDE_DIR/morva that it does not reach. Headers in
# an internal/ folder are not installed; the umbrella must not reach them.
#   -DCXX=<compiler> -DINCLUDE_DIR=<dir holding morva/> [-DSTAMP=<file>]
foreach(var CXX INCLUDE_DIR)
  if(NOT ${var})
    message(FATAL_ERROR "check_umbrella: ${var} is not set")
  endif()
endforeach()
file(REAL_PATH ${INCLUDE_DIR} root)
set(umbrella ${root}/morva/morva.h)
if(NOT EXISTS ${umbrella})
  message(FATAL_ERROR "check_umbrella: no ${umbrella}")
endif()

execute_process(
  COMMAND ${CXX} -std=c++17 -I${root} -M -x c++ ${umbrella}
  RESULT_VARIABLE rc OUTPUT_VARIABLE deps ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "check_umbrella: the umbrella header does not compile:\n${err}")
endif()

# The dependency list is make syntax: a target, a colon, then paths split
# over continued lines.
string(REPLACE "\\\n" " " deps "${deps}")
string(REGEX REPLACE "^[^:]*:" "" deps "${deps}")
separate_arguments(deps UNIX_COMMAND "${deps}")
set(reached)
foreach(d ${deps})
  get_filename_component(d ${d} ABSOLUTE)
  file(RELATIVE_PATH rel ${root} ${d})
  if(rel MATCHES "^morva/.*\\.h$")
    list(APPEND reached ${rel})
  endif()
endforeach()

file(GLOB_RECURSE headers RELATIVE ${root} ${root}/morva/*.h)
set(unreached)
set(internal_reached)
foreach(h ${headers})
  if(h STREQUAL "morva/morva.h")
    continue()
  endif()
  list(FIND reached ${h} at)
  if(h MATCHES "/internal/")
    if(NOT at EQUAL -1)
      list(APPEND internal_reached ${h})
    endif()
  elseif(at EQUAL -1)
    list(APPEND unreached ${h})
  endif()
endforeach()

set(problems "")
if(unreached)
  list(SORT unreached)
  list(JOIN unreached "\n  " text)
  string(APPEND problems "installed headers that <morva/morva.h> does not reach (include them there):\n  ${text}\n")
endif()
if(internal_reached)
  list(SORT internal_reached)
  list(JOIN internal_reached "\n  " text)
  string(APPEND problems "internal headers reached from <morva/morva.h> (they are not installed):\n  ${text}\n")
endif()
if(problems)
  message(FATAL_ERROR "check_umbrella: ${problems}")
endif()
if(STAMP)
  file(WRITE ${STAMP} "")
endif()
