# SPDX-License-Identifier: MIT
# Run with -P: install, check the layout, the installed headers and the run
# paths, then configure, build and run the hello host twice (CMake package
# and pkg-config) and check its screenshots. Last, every installed tool runs
# from a copy of the prefix elsewhere, with the source and build trees
# hidden from it.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)
set(hello ${SOURCE_DIR}/examples/hello)

function(run)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${WORK_DIR}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "failed (${rc}): ${ARGN}\n${out}\n${err}")
  endif()
  set(LAST_OUTPUT "${out}" PARENT_SCOPE)
endfunction()

# The installed programs close their display, which unloads the GL driver,
# and morva-info unloads the OpenCL runtime with its plug-in: the few bytes
# these keep until exit can then no longer be named for suppression. The
# engine's leaks are checked by its own tests, not here.
function(run_host)
  run(env "ASAN_OPTIONS=$ENV{ASAN_OPTIONS}:detect_leaks=0" ${ARGN})
  set(LAST_OUTPUT "${LAST_OUTPUT}" PARENT_SCOPE)
endfunction()

# The host prints the engine's version and writes a screenshot in which the
# triangle must cover a good part of the frame.
function(check_hello exe shot)
  run_host(${exe} ${shot})
  if(NOT LAST_OUTPUT MATCHES "morva ${VERSION_RE} ")
    message(FATAL_ERROR "${exe}: expected version ${VERSION}, got: ${LAST_OUTPUT}")
  endif()
  run(${IMAGE_CHECK} ${shot} 5)
endfunction()

run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

# Debian/CMake places: headers, the library, the plug-in in lib/morva/, the
# CMake package, morva.pc, the tools, their data, the licence and README.
foreach(f include/morva/morva.h include/morva/core/kernel.h include/morva/window/render_window_opengl.h
          lib/libmorva_r_linux.so lib/morva/plugin_morva_opencl_x64.so
          bin/morva-info bin/morva-demo bin/morva-view bin/morva-stress bin/morva-effects
          share/morva/demo/lit_textured.glsl share/morva/demo/checker.png
          lib/cmake/morva/morvaConfig.cmake lib/pkgconfig/morva.pc
          share/doc/morva/LICENSE share/doc/morva/README.md)
  if(NOT EXISTS ${prefix}/${f})
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()
if(EXISTS ${prefix}/lib/plugin_morva_opencl_x64.so)
  message(FATAL_ERROR "the plug-in is installed beside the library instead of in lib/morva/")
endif()

# No installed binary keeps a run path into the build tree: each entry is
# relative to the file ($ORIGIN).
file(GLOB installed_binaries ${prefix}/bin/* ${prefix}/lib/*.so* ${prefix}/lib/morva/*.so)
foreach(f ${installed_binaries})
  execute_process(COMMAND readelf -d ${f} OUTPUT_VARIABLE dynamic RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "readelf failed on ${f}")
  endif()
  string(REGEX MATCHALL "(RUNPATH|RPATH)[^\n]*\\[[^]\n]*\\]" paths "${dynamic}")
  foreach(entry ${paths})
    string(REGEX REPLACE ".*\\[(.*)\\]" "\\1" value "${entry}")
    string(REPLACE ":" ";" value "${value}")
    foreach(dir ${value})
      if(NOT dir MATCHES "^\\$ORIGIN")
        message(FATAL_ERROR "${f} has the run path ${dir}")
      endif()
    endforeach()
  endforeach()
endforeach()

# Only the public interface is installed.
file(GLOB_RECURSE private_headers RELATIVE ${prefix}/include ${prefix}/include/morva/*/internal/*.h)
if(private_headers)
  message(FATAL_ERROR "private headers installed: ${private_headers}")
endif()

# The installed umbrella header reaches every installed header.
run(${CMAKE_COMMAND} -DCXX=${CXX} -DINCLUDE_DIR=${prefix}/include -P ${SOURCE_DIR}/cmake/check_umbrella.cmake)

string(REPLACE "." "\\." VERSION_RE "${VERSION}")

# The hello host's own CMake project, against the installed package.
run(${CMAKE_COMMAND} -S ${hello} -B ${WORK_DIR}/hello -DCMAKE_PREFIX_PATH=${prefix}
    -DCMAKE_CXX_COMPILER=${CXX} "-DCMAKE_CXX_FLAGS=${HOST_FLAGS}" -DCMAKE_BUILD_TYPE=Debug)
run(${CMAKE_COMMAND} --build ${WORK_DIR}/hello)
check_hello(${WORK_DIR}/hello/morva-hello ${WORK_DIR}/hello-cmake.jpg)

# The same host through pkg-config.
set(ENV{PKG_CONFIG_PATH} ${prefix}/lib/pkgconfig)
run(pkg-config --cflags --libs morva x11)
string(STRIP "${LAST_OUTPUT}" pc_flags)
separate_arguments(pc_flags UNIX_COMMAND "${pc_flags}")
separate_arguments(host_flags UNIX_COMMAND "${HOST_FLAGS}")
run(${CXX} -std=c++17 ${host_flags} ${hello}/main.cpp ${pc_flags} -Wl,-rpath,${prefix}/lib
    -o ${WORK_DIR}/hello_pc)
check_hello(${WORK_DIR}/hello_pc ${WORK_DIR}/hello-pkg-config.jpg)

# Both ways give the plug-in folder, and the plug-in is there.
run(pkg-config --variable=plugindir morva)
string(STRIP "${LAST_OUTPUT}" pc_plugindir)
if(NOT EXISTS ${pc_plugindir}/plugin_morva_opencl_x64.so)
  message(FATAL_ERROR "morva.pc's plugindir (${pc_plugindir}) does not hold the plug-in")
endif()
file(WRITE ${WORK_DIR}/plugindir/CMakeLists.txt "cmake_minimum_required(VERSION 3.20)
project(plugindir NONE)
find_package(morva REQUIRED)
if(NOT EXISTS \${MORVA_PLUGIN_DIR}/plugin_morva_opencl_x64.so)
  message(FATAL_ERROR \"MORVA_PLUGIN_DIR (\${MORVA_PLUGIN_DIR}) does not hold the plug-in\")
endif()
")
run(${CMAKE_COMMAND} -S ${WORK_DIR}/plugindir -B ${WORK_DIR}/plugindir/build -DCMAKE_PREFIX_PATH=${prefix})

include(${CMAKE_CURRENT_LIST_DIR}/check_installed_tools.cmake)
