# SPDX-License-Identifier: MIT
# Run with -P: the README shows the hello host as it stands in
# examples/hello/main.cpp, from its first include on.
file(READ ${SOURCE_DIR}/README.md readme)
file(READ ${SOURCE_DIR}/examples/hello/main.cpp host)
string(FIND "${host}" "#include <morva/morva.h>" at)
string(SUBSTRING "${host}" ${at} -1 host)
string(FIND "${readme}" "```cpp\n${host}```" shown)
if(shown EQUAL -1)
  message(FATAL_ERROR "README.md does not show examples/hello/main.cpp as it is; copy it into the README again")
endif()
