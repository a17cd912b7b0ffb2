# SPDX-License-Identifier: MIT
# Run with -P: the README shows the hello and headless hosts as they stand
# in examples/hello/main.cpp and examples/headless/main.cpp, from their
# first include on.
file(READ ${SOURCE_DIR}/README.md readme)
foreach(example hello headless)
  file(READ ${SOURCE_DIR}/examples/${example}/main.cpp host)
  string(FIND "${host}" "#include <morva/morva.h>" at)
  string(SUBSTRING "${host}" ${at} -1 host)
  string(FIND "${readme}" "```cpp\n${host}```" shown)
  if(shown EQUAL -1)
    message(FATAL_ERROR "README.md does not show examples/${example}/main.cpp as it is; copy it into the README again")
  endif()
endforeach()
