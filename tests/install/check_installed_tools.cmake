# SPDX-License-Identifier: MIT
# Included by check_install.cmake once the prefix is installed: every
# installed tool runs from a copy of the prefix in a scratch folder, inside
# a mount namespace where an empty folder covers the source and the build
# trees, so that no path compiled into a tool can still be reached. Each
# run is checked for its exit status and output; nothing may be written
# into the working directory.
string(RANDOM LENGTH 10 tag)
set(moved /tmp/morva-moved-${tag})
set(copy ${moved}/prefix)
set(cwd ${moved}/cwd)
set(empty ${moved}/empty)
set(shots ${moved}/shots)
file(MAKE_DIRECTORY ${cwd} ${empty} ${shots})
file(COPY ${prefix}/ DESTINATION ${copy})

execute_process(COMMAND unshare --mount true RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "unshare --mount is refused here: the tools cannot be run with the trees hidden")
endif()

# run_moved(<expected status> <program> <args>...): sets OUT and ERR.
function(run_moved expected)
  execute_process(
    COMMAND env "ASAN_OPTIONS=$ENV{ASAN_OPTIONS}:detect_leaks=0" LSAN_OPTIONS= POCL_CACHE_DIR=${moved}/pocl-cache
            unshare --mount sh -c "mount --bind \"$0\" \"$1\" && mount --bind \"$0\" \"$2\" && shift 2 && exec \"$@\""
            ${empty} ${BUILD_DIR} ${SOURCE_DIR} ${ARGN}
    WORKING_DIRECTORY ${cwd} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc STREQUAL "${expected}")
    message(FATAL_ERROR "moved install: exit status ${rc}, expected ${expected}: ${ARGN}\nstdout:\n${out}\nstderr:\n${err}")
  endif()
  set(OUT "${out}" PARENT_SCOPE)
  set(ERR "${err}" PARENT_SCOPE)
endfunction()

function(expect_match text regex what)
  if(NOT text MATCHES "${regex}")
    message(FATAL_ERROR "moved install: ${what}; got:\n${text}")
  endif()
endfunction()

# json_get(<var> <json> <path>...): fails unless the text is JSON holding it.
function(json_get var json)
  string(JSON value ERROR_VARIABLE error GET "${json}" ${ARGN})
  if(error)
    message(FATAL_ERROR "moved install: not JSON or no ${ARGN}: ${error}\n${json}")
  endif()
  set(${var} "${value}" PARENT_SCOPE)
endfunction()

set(bin ${copy}/bin)
foreach(tool morva-info morva-demo morva-view morva-stress morva-effects)
  run_moved(0 ${bin}/${tool} --version)
  expect_match("${OUT}" "^${tool} \\(morva ${VERSION_RE}\\)\n$" "${tool} --version")
endforeach()

# The plug-in from lib/morva/ of the copy.
run_moved(0 ${bin}/morva-info --json)
json_get(loaded "${OUT}" opencl plugin_loaded)
if(NOT loaded)
  message(FATAL_ERROR "moved morva-info did not load the OpenCL plug-in:\n${OUT}\n${ERR}")
endif()

# The demo's data from share/morva/demo of the copy.
run_moved(0 ${bin}/morva-demo --seconds 0.3 --screenshot ${shots}/demo.jpg)
expect_match("${OUT}" " [1-9][0-9]* extensions \\([1-9][0-9]* GL" "morva-demo printed no extension count")
run(${IMAGE_CHECK} ${shots}/demo.jpg 20)

run_moved(0 ${bin}/morva-effects --seconds 0.3 --screenshot ${shots}/effects.jpg)
run(${IMAGE_CHECK} ${shots}/effects.jpg 5)

run_moved(0 ${bin}/morva-stress --frames 3 --size 96x64 --spheres 4 --json)
json_get(verdict "${OUT}" verdict)
json_get(frames "${OUT}" frames)
if(NOT verdict STREQUAL "pass" OR NOT frames EQUAL 3)
  message(FATAL_ERROR "moved morva-stress: verdict ${verdict} after ${frames} frames:\n${OUT}\n${ERR}")
endif()

file(WRITE ${moved}/box.obj "v -1 -1 0\nv 1 -1 0\nv 1 1 0\nv -1 1 0\nf 1 2 3\nf 1 3 4\n")
run_moved(0 ${bin}/morva-view ${moved}/box.obj --size 160x120 --screenshot ${shots}/view.jpg)
expect_match("${OUT}" "box.obj: 2 triangles" "morva-view did not report the model")
run(${IMAGE_CHECK} ${shots}/view.jpg 5)

# Without its data the demo names the file it looked for.
file(RENAME ${copy}/share/morva/demo ${copy}/share/morva/demo.away)
run_moved(1 ${bin}/morva-demo --seconds 0.1)
expect_match("${ERR}" "missing data file ${copy}/share/morva/demo/lit_textured.glsl"
             "morva-demo without data did not name the missing file")
file(RENAME ${copy}/share/morva/demo.away ${copy}/share/morva/demo)

file(GLOB stray ${cwd}/*)
if(stray)
  message(FATAL_ERROR "the tools wrote into their working directory: ${stray}")
endif()
file(REMOVE_RECURSE ${moved})
