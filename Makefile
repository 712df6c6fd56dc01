# The two commands of the README: `make run` and `make test`. `make bench` builds and runs the
# benchmarks. SANITIZE=address,undefined (or thread) builds into a separate folder.

SANITIZE ?=
JOBS ?= $(shell nproc)
ifeq ($(SANITIZE),)
BUILD_DIR ?= build
else
BUILD_DIR ?= build-$(subst $(comma),-,$(SANITIZE))
endif
comma := ,

CMAKE_FLAGS = -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZUB_SANITIZE=$(SANITIZE)

.PHONY: all deps configure build run test bench fuzz clean

all: build

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	@scripts/run-app $(BUILD_DIR)

test: build
	@scripts/run-tests $(BUILD_DIR) $(JOBS)

bench: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target bench
	@scripts/run-benchmarks $(BUILD_DIR)

# libFuzzer targets with clang under ASan/UBSan in build-fuzz; clang is installed on demand.
# FUZZ_SECONDS per target (default 300), FUZZ_TARGETS to pick some (names under build-fuzz/fuzzers).
fuzz:
	@scripts/run-fuzz

clean:
	rm -rf build build-*
