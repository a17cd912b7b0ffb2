# SPDX-License-Identifier: MIT
# Run with -P: every symbol libmorva_r_linux.so exports (nm -D
# --defined-only) belongs to what the public headers mark MORVA_API: a
# class (its members, vtable and type info), a function or a variable.
# Internal helpers (log_line, GlFeatures, the GL entry-point table, ...)
# must stay inside the library. The standard library's template code the
# engine instantiates keeps the default visibility libstdc++ gives it; it
# is allowed, but only in the std and __gnu_cxx namespaces.
cmake_minimum_required(VERSION 3.20)
file(GLOB_RECURSE headers ${SOURCE_DIR}/morva/*.h)
set(public_names "")
foreach(h ${headers})
  if(h MATCHES "/internal/")
    continue()
  endif()
  file(STRINGS ${h} lines REGEX "MORVA_API")
  foreach(line ${lines})
    if(line MATCHES "(class|struct) MORVA_API ([A-Za-z_][A-Za-z_0-9]*)")
      list(APPEND public_names ${CMAKE_MATCH_2})
    elseif(line MATCHES "MORVA_API [^(]*[ *&]([A-Za-z_][A-Za-z_0-9]*)\\(")
      list(APPEND public_names ${CMAKE_MATCH_1})
    elseif(line MATCHES "MORVA_API [^;]*[ *]([A-Za-z_][A-Za-z_0-9]*);")
      list(APPEND public_names ${CMAKE_MATCH_1})
    endif()
  endforeach()
endforeach()
list(REMOVE_DUPLICATES public_names)
list(LENGTH public_names count)
if(count LESS 100)
  message(FATAL_ERROR "only ${count} MORVA_API names found in the public headers: the scan is broken")
endif()

# Mangled names say the namespace and the first name exactly, whatever the
# return type or template arguments around them.
execute_process(COMMAND nm -D --defined-only ${LIBRARY}
  OUTPUT_VARIABLE listing RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIBRARY}")
endif()
string(REPLACE "\n" ";" listing "${listing}")
set(outside "")
set(total 0)
# Special names (vtable, type info, guard variable, thunks) before the
# nested name, optional const qualifier.
set(special "(T[VIST]|GV|Th[n0-9]+_|Tv[n0-9]+_n?[0-9]+_|Tc[hv][n0-9_]+[hv][n0-9_]+_)?N?[rVK]*")
foreach(line ${listing})
  if(NOT line MATCHES "^[0-9a-f]+ [A-Za-z] (.*)$")
    continue()
  endif()
  math(EXPR total "${total} + 1")
  set(symbol "${CMAKE_MATCH_1}")
  # The linker's own markers.
  if(symbol MATCHES "^(_init|_fini|_edata|_end|__bss_start)$")
    continue()
  endif()
  # AddressSanitizer's companion of an exported variable: judged as the
  # variable. A static local (_ZZ...) is judged by its function.
  string(REGEX REPLACE "^__odr_asan\\." "" symbol "${symbol}")
  string(REGEX REPLACE "^_ZZ" "_Z" symbol "${symbol}")
  # tinyxml2's header gives its classes default visibility, so their type
  # information goes wherever they are used.
  if(symbol MATCHES "^_Z${special}8tinyxml2")
    continue()
  endif()
  # The standard library's templates: std (St, Sa, Ss, ...) and __gnu_cxx.
  if(symbol MATCHES "^_Z${special}(S[tabsiod]|9__gnu_cxx)")
    continue()
  endif()
  set(first "")
  if(symbol MATCHES "^_Z${special}5morva(4core|3aux|6detail)?([0-9]+)(.*)$")
    set(len ${CMAKE_MATCH_3})
    string(SUBSTRING "${CMAKE_MATCH_4}" 0 ${len} first)
  elseif(symbol MATCHES "^_Z${special}([0-9]+)(.*)$")
    set(len ${CMAKE_MATCH_2})
    string(SUBSTRING "${CMAKE_MATCH_3}" 0 ${len} first)
  elseif(NOT symbol MATCHES "^_Z")
    set(first "${symbol}")
  endif()
  if(first AND first IN_LIST public_names)
    continue()
  endif()
  execute_process(COMMAND c++filt "${symbol}" OUTPUT_VARIABLE readable OUTPUT_STRIP_TRAILING_WHITESPACE)
  list(APPEND outside "${readable} [${symbol}]")
endforeach()
if(outside)
  list(LENGTH outside n)
  string(REPLACE ";" "\n" outside "${outside}")
  message(FATAL_ERROR "${n} of ${total} exported symbols are not part of the public interface:\n${outside}")
endif()
message(STATUS "${total} exported symbols, all public (${count} public names)")
