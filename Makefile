# SPDX-License-Identifier: MIT
# Thin driver over CMake. `make demo` runs the demo host, `make test`
# builds and runs the tests in a normal and a sanitizer build.
BUILD      ?= build
ASAN_BUILD ?= build-asan
JOBS       ?= $(shell nproc)
CMAKE      ?= cmake
CTEST_ARGS ?= --output-on-failure -j $(JOBS)

.PHONY: all setup build build-asan demo test test-normal test-asan bench install fuzz clean

all: build

setup:
	@bash scripts/setup.sh

$(BUILD)/CMakeCache.txt: | setup
	@$(CMAKE) -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

$(ASAN_BUILD)/CMakeCache.txt: | setup
	@$(CMAKE) -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DMORVA_SANITIZE=ON >/dev/null

build: setup $(BUILD)/CMakeCache.txt
	@$(CMAKE) --build $(BUILD) -j $(JOBS)

build-asan: setup $(ASAN_BUILD)/CMakeCache.txt
	@$(CMAKE) --build $(ASAN_BUILD) -j $(JOBS)

# The demo opens the user's display, or starts its own Xvfb without one.
demo: build
	@$(BUILD)/examples/demo/morva-demo --screenshot $(BUILD)/morva-demo.jpg

test-normal: build
	@echo "== tests: normal build =="
	@cd $(BUILD) && bash ../scripts/with-x.sh ctest $(CTEST_ARGS)

test-asan: build-asan
	@echo "== tests: AddressSanitizer + UndefinedBehaviorSanitizer build =="
	@cd $(ASAN_BUILD) && bash ../scripts/with-x.sh ctest $(CTEST_ARGS)

test: test-normal
	@$(MAKE) --no-print-directory test-asan

# The benches compare with peer engines that only they need.
bench:
	@bash scripts/setup.sh --bench
	@$(CMAKE) -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DMORVA_BUILD_BENCH=ON -DMORVA_BUILD_TESTS=OFF >/dev/null
	@$(CMAKE) --build build-bench -j $(JOBS)
	@bash scripts/with-x.sh bash scripts/run-bench.sh build-bench

install: build
	@$(CMAKE) --install $(BUILD) --prefix $(or $(PREFIX),/usr/local)

fuzz: setup
	@CC=clang CXX=clang++ $(CMAKE) -S fuzz -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@$(CMAKE) --build build-fuzz -j $(JOBS)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) build-bench build-fuzz
