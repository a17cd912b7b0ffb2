# SPDX-License-Identifier: MIT
# Thin driver over CMake. `make demo` builds the library, the plug-in and
# the example hosts (no tests) and runs the demo host; `make test` builds
# everything and runs the tests in a normal and a sanitizer build.
BUILD      ?= build
ASAN_BUILD ?= build-asan
JOBS       ?= $(shell nproc)
CMAKE      ?= cmake
CTEST_ARGS ?= --output-on-failure -j $(JOBS)
# Configure prints its warnings and errors, not its list of checks.
CONFIGURE  ?= $(CMAKE) --log-level=WARNING

# CMake's generated Makefiles are sub-makes of this one: without this each
# of them announces every directory it enters and leaves.
MAKEFLAGS += --no-print-directory

.PHONY: all setup build build-asan hosts demo test test-normal test-asan bench install fuzz docs clean

all: build

setup:
	@bash scripts/setup.sh

$(BUILD)/CMakeCache.txt: | setup
	@$(CONFIGURE) -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

$(ASAN_BUILD)/CMakeCache.txt: | setup
	@$(CONFIGURE) -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DMORVA_SANITIZE=ON

build: setup $(BUILD)/CMakeCache.txt
	@$(CMAKE) --build $(BUILD) -j $(JOBS)

build-asan: setup $(ASAN_BUILD)/CMakeCache.txt
	@$(CMAKE) --build $(ASAN_BUILD) -j $(JOBS)

# The library, the plug-in and the example hosts only: a first run does
# not wait for the test suite to compile.
hosts: setup $(BUILD)/CMakeCache.txt
	@$(CMAKE) --build $(BUILD) -j $(JOBS) --target morva_hosts

# The demo opens the user's display and runs until its window is closed;
# without one it runs for a few seconds on a private Xvfb (its frames then
# carry the GLUT text a headless frame goes without).
DEMO_ARGS ?= $(if $(DISPLAY),,--seconds 4)
demo: hosts
	@bash scripts/with-x.sh $(BUILD)/examples/demo/morva-demo $(DEMO_ARGS) --screenshot $(BUILD)/morva-demo.jpg

test-normal: build
	@echo "== tests: normal build =="
	@cd $(BUILD) && bash ../scripts/with-x.sh ctest $(CTEST_ARGS)

test-asan: build-asan
	@echo "== tests: AddressSanitizer + UndefinedBehaviorSanitizer build =="
	@cd $(ASAN_BUILD) && bash ../scripts/with-x.sh ctest $(CTEST_ARGS)

test: test-normal
	@$(MAKE) test-asan

# The benches compare with peer engines that only they need.
bench:
	@bash scripts/setup.sh --bench
	@$(CONFIGURE) -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DMORVA_BUILD_BENCH=ON -DMORVA_BUILD_TESTS=OFF
	@$(CMAKE) --build build-bench -j $(JOBS)
	@bash scripts/with-x.sh bash scripts/run-bench.sh build-bench

install: hosts
	@$(CMAKE) --install $(BUILD) --prefix $(or $(PREFIX),/usr/local)

fuzz: setup
	@CC=clang CXX=clang++ $(CONFIGURE) -S fuzz -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo
	@$(CMAKE) --build build-fuzz -j $(JOBS)

# The guide and the API reference from the headers, into $(BUILD)/docs/html;
# Doxygen's warnings go to $(BUILD)/docs/warnings.txt.
docs: setup
	@mkdir -p $(BUILD)/docs
	@MORVA_DOCS_OUT=$(BUILD)/docs doxygen docs/Doxyfile
	@echo "docs: $(BUILD)/docs/html/index.html"

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) build-bench build-fuzz
