# The two commands of the README: `make run` and `make test`. `make bench` builds and runs the
# benchmarks. SANITIZE=address,undefined (or thread) builds into a separate folder.
# `make run` builds the application and what it links, nothing else; `make test` builds everything.
# The packages and the CMake configuration are only looked at again when scripts/install-deps, a
# CMake file or the flags changed (scripts/prepare-build).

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

configure:
	@scripts/prepare-build $(BUILD_DIR) $(CMAKE_FLAGS)

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run: configure
	@[ -x $(BUILD_DIR)/app/zubapp ] || echo "make run: first build of zubapp and the libraries it links (not the tests; make test builds those)"
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target zubapp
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
