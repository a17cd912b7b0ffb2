# SPDX-License-Identifier: MIT
# Run with -P. The tools render with no X server: DISPLAY is unset, and PATH
# leads nowhere, so a tool that fell back on starting Xvfb would fail. Each
# picture must show something, and morva-stress --json must print valid
# JSON with five clean frames.
#   -DVIEW= -DSTRESS= -DDEMO= -DHEADLESS= -DINFO= -DIMAGE_CHECK= -DWORK_DIR= -DMODEL=
#   -DTEST_ENV=<VAR=value|VAR=value...: the sanitizer runtimes' settings>
string(REPLACE "|" ";" TEST_ENV "${TEST_ENV}")
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/empty-path)

# Runs a command without X; its stdout lands in LAST_OUT.
function(run_without_x what)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=XAUTHORITY --unset=WAYLAND_DISPLAY
            PATH=${WORK_DIR}/empty-path ${TEST_ENV} ${EXTRA_ENV} ${ARGN}
    WORKING_DIRECTORY ${WORK_DIR}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 240)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what} failed (${status}) without an X server:\n${out}\n${err}")
  endif()
  if(err MATCHES "Xvfb")
    message(FATAL_ERROR "${what} reached for Xvfb:\n${err}")
  endif()
  set(LAST_OUT "${out}" PARENT_SCOPE)
endfunction()

function(expect_picture what file percent)
  execute_process(COMMAND ${IMAGE_CHECK} ${file} ${percent} RESULT_VARIABLE status OUTPUT_VARIABLE out
                  ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what}: the picture is blank or missing: ${out}${err}")
  endif()
endfunction()

run_without_x(morva-view ${VIEW} ${MODEL} --size 320x240 --screenshot ${WORK_DIR}/view.jpg)
expect_picture(morva-view ${WORK_DIR}/view.jpg 5)

run_without_x(morva-headless ${HEADLESS} ${WORK_DIR}/headless.jpg)
expect_picture(morva-headless ${WORK_DIR}/headless.jpg 20)

run_without_x(morva-demo ${DEMO} --still 1 --screenshot ${WORK_DIR}/demo.jpg)
expect_picture(morva-demo ${WORK_DIR}/demo.jpg 20)

run_without_x(morva-stress ${STRESS} --frames 5 --size 96x64 --spheres 8 --json)
string(JSON frames ERROR_VARIABLE json_error GET "${LAST_OUT}" frames)
if(json_error)
  message(FATAL_ERROR "morva-stress --json printed no valid JSON (${json_error}):\n${LAST_OUT}")
endif()
string(JSON verdict GET "${LAST_OUT}" verdict)
if(NOT frames EQUAL 5 OR NOT verdict STREQUAL "pass")
  message(FATAL_ERROR "morva-stress: ${frames} frames, verdict ${verdict}:\n${LAST_OUT}")
endif()

# morva-info unloads the OpenCL runtime with its plug-in: the few bytes the
# runtime keeps until exit can then no longer be named for suppression (as
# in the install test). The engine's leaks are checked by its own tests.
set(EXTRA_ENV "")
foreach(entry ${TEST_ENV})
  if(entry MATCHES "^ASAN_OPTIONS=")
    set(EXTRA_ENV "${entry}:detect_leaks=0")
  endif()
endforeach()
run_without_x(morva-info ${INFO} --json)
set(EXTRA_ENV "")
string(JSON available ERROR_VARIABLE json_error GET "${LAST_OUT}" gpu available)
if(json_error OR NOT available)
  message(FATAL_ERROR "morva-info found no GPU without X (${json_error}):\n${LAST_OUT}")
endif()
string(JSON window GET "${LAST_OUT}" gpu window)
string(JSON renderer GET "${LAST_OUT}" gpu renderer)
if(NOT window STREQUAL "headless (EGL)" OR renderer STREQUAL "")
  message(FATAL_ERROR "morva-info: window '${window}', renderer '${renderer}':\n${LAST_OUT}")
endif()
