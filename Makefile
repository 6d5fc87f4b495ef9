# Orbel Vistrel: one entry point for set-up, build, run, test and benchmarks.
# Every target installs what is missing (scripts/install-deps), configures and builds first.

BUILD     ?= build
ASAN_BUILD ?= build-asan
JOBS      ?= 2
CMAKE_ARGS ?=

.PHONY: all deps configure build run test bench asan clean

all: build

deps:
	@scripts/install-deps

$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_ARGS)

configure: deps $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/apps/orbel-frame-demo $(BUILD)/frame.bmp

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600

bench: build
	$(BUILD)/bench/decoder_bench

# Tests built with AddressSanitizer and UndefinedBehaviorSanitizer (slower; not part of test).
asan: deps
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DORBEL_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug $(CMAKE_ARGS)
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 1800

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
