# Run with -P: install, then configure, build and run the host twice
# (CMake package and pkg-config).
file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "failed (${rc}): ${ARGN}\n${out}\n${err}")
  endif()
  set(LAST_OUTPUT "${out}" PARENT_SCOPE)
endfunction()

run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

foreach(f include/morva/morva.h include/morva/core/kernel.h include/morva/window/render_window_opengl.h
          lib/libmorva_r_linux.so
          lib/plugin_morva_opencl_x64.so bin/morva-info bin/morva-demo
          lib/cmake/morva/morvaConfig.cmake lib/pkgconfig/morva.pc)
  if(NOT EXISTS ${prefix}/${f})
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()

# Only the public interface is installed.
file(GLOB_RECURSE private_headers RELATIVE ${prefix}/include ${prefix}/include/morva/*/internal/*.h)
if(private_headers)
  message(FATAL_ERROR "private headers installed: ${private_headers}")
endif()

run(${CMAKE_COMMAND} -S ${HOST_SOURCE} -B ${WORK_DIR}/host -DCMAKE_PREFIX_PATH=${prefix}
    -DCMAKE_CXX_COMPILER=${CXX} "-DCMAKE_CXX_FLAGS=${HOST_FLAGS}" -DCMAKE_BUILD_TYPE=Debug)
run(${CMAKE_COMMAND} --build ${WORK_DIR}/host)
run(${WORK_DIR}/host/morva_host)
if(NOT LAST_OUTPUT MATCHES "morva 0\\.9\\.0 Ombel")
  message(FATAL_ERROR "unexpected host output: ${LAST_OUTPUT}")
endif()

# The installed morva-info finds the installed plug-in beside the library.
# The OpenCL runtime keeps a few bytes until exit and is unloaded with the
# plug-in, so its allocations can no longer be named for suppression: leaks
# are checked by the plug-in's own tests, not here.
run(env "ASAN_OPTIONS=detect_leaks=0" ${prefix}/bin/morva-info --json)
if(NOT LAST_OUTPUT MATCHES "\"plugin_loaded\": true")
  message(FATAL_ERROR "installed morva-info did not load the OpenCL plug-in: ${LAST_OUTPUT}")
endif()

# The same host through pkg-config.
set(ENV{PKG_CONFIG_PATH} ${prefix}/lib/pkgconfig)
run(pkg-config --cflags --libs morva)
string(STRIP "${LAST_OUTPUT}" pc_flags)
separate_arguments(pc_flags UNIX_COMMAND "${pc_flags}")
separate_arguments(host_flags UNIX_COMMAND "${HOST_FLAGS}")
run(${CXX} -std=c++17 ${host_flags} ${HOST_SOURCE}/main.cpp ${pc_flags} -Wl,-rpath,${prefix}/lib
    -o ${WORK_DIR}/host_pc)
run(${WORK_DIR}/host_pc)
if(NOT LAST_OUTPUT MATCHES "morva 0\\.9\\.0 Ombel")
  message(FATAL_ERROR "unexpected pkg-config host output: ${LAST_OUTPUT}")
endif()
