# Orbel Vistrel: one entry point for set-up, build, run, test and benchmarks.
# Every target installs what is missing (scripts/install-deps), configures and builds first.

BUILD     ?= build
ASAN_BUILD ?= build-asan
JOBS      ?= 2
CMAKE_ARGS ?=

.PHONY: all deps configure build run test bench install asan fuzz windows-check \
	windows-libraries-check windows-deps \
	windows-deps-check windows windows-station-check windows-installer windows-installer-check screenshots clean

all: build

deps:
	@scripts/install-deps

$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_ARGS)

configure: deps $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# The station on the built-in virtual camera. Without a display it runs under Xvfb, a virtual
# display in memory, and says how to look at it.
RUN_ARGS ?=
run: build
	@if [ -n "$$DISPLAY" ] || [ -n "$$WAYLAND_DISPLAY" ]; then \
		$(BUILD)/apps/orbel-vistrel $(RUN_ARGS); \
	else \
		xvfb-run -a -s "-screen 0 1280x1024x24" sh scripts/run-on-virtual-display $(BUILD)/apps/orbel-vistrel $(RUN_ARGS); \
	fi

# Installs the executables, the desktop entry and the icons under PREFIX (DESTDIR is honoured,
# for packaging): make install PREFIX=$HOME/.local
PREFIX ?= /usr/local
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600

# Each benchmark adds its rows to one summary table, printed at the end.
BENCH_TABLE = $(abspath $(BUILD))/bench/summary.tsv
bench: build
	@rm -f $(BENCH_TABLE)
	ORBEL_BENCH_TABLE=$(BENCH_TABLE) $(BUILD)/bench/decoder_bench
	ORBEL_BENCH_TABLE=$(BENCH_TABLE) $(BUILD)/bench/camera_link_bench
	ORBEL_BENCH_TABLE=$(BENCH_TABLE) $(BUILD)/bench/preview_tick_bench
	ORBEL_BENCH_TABLE=$(BENCH_TABLE) $(BUILD)/bench/startup_capture_bench
	ORBEL_BENCH_TABLE=$(BENCH_TABLE) $(BUILD)/bench/idle_cost_bench
	@if [ -x $(BUILD)/bench/capture/capture_bench ]; then ORBEL_BENCH_TABLE=$(BENCH_TABLE) $(BUILD)/bench/capture/capture_bench; fi
	@if [ -x $(BUILD)/bench/v4l2_camera_bench ]; then ORBEL_BENCH_TABLE=$(BENCH_TABLE) $(BUILD)/bench/v4l2_camera_bench; fi
	ORBEL_BENCH_TABLE=$(BENCH_TABLE) $(BUILD)/bench/framing_bench
	@scripts/print-bench-table $(BENCH_TABLE)

# The guides' pictures (docs/station.png and the others) of the built station on the virtual
# camera, under Xvfb with openbox; not part of test.
screenshots: build
	xvfb-run -a -s "-screen 0 1280x1024x24" scripts/take-screenshots $(BUILD) docs

# Tests built with AddressSanitizer and UndefinedBehaviorSanitizer (slower; not part of test).
asan: deps
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DORBEL_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug $(CMAKE_ARGS)
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 1800

# Coverage-guided fuzzing of the frame decoder with libFuzzer (clang), FUZZ_SECONDS long.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 120
fuzz: deps
	CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DORBEL_FUZZ=ON -DORBEL_SANITIZE=ON -DORBEL_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target jpeg_decoder_fuzz
	mkdir -p $(FUZZ_BUILD)/corpus
	$(FUZZ_BUILD)/tests/fuzz/jpeg_decoder_fuzz -max_total_time=$(FUZZ_SECONDS) -max_len=65536 $(FUZZ_BUILD)/corpus tests/fuzz/seeds

# The Windows side, tested under Wine: first the libraries that need neither Qt nor another
# library (windows-libraries-check), then the whole station (windows-station-check, which needs
# the Windows libraries of scripts/build-windows-deps) and its installer (windows-installer-check).
# The libraries' first build takes about 45 minutes; with WINDOWS_DEPS_BUDGET=SECONDS (CI sets
# it) a build that does not end within that time stops, to go on in the next run, and the check
# says plainly that the station was not tested this time.
windows-check: windows-libraries-check
	@status=0; JOBS=$(JOBS) scripts/build-windows-deps >/dev/null || status=$$?; \
	case $$status in \
	0) $(MAKE) --no-print-directory windows-station-check windows-installer-check ;; \
	75) echo "windows-check: THE WINDOWS STATION WAS NOT BUILT OR TESTED: its libraries' build" \
		"(scripts/build-windows-deps) did not end within WINDOWS_DEPS_BUDGET; it goes on in the next run." ;; \
	*) exit $$status ;; \
	esac

# The libraries that need neither Qt nor a library missing for mingw-w64, with the Windows
# registry and driver bindings, the client protocol in window messages and the Windows
# vistrel-client, cross-built with mingw-w64 and tested under Wine in a private prefix.
# scripts/run-windows-tests finds Wine's 64-bit loader when it runs, after install-deps has
# installed it, and gives the tests a virtual display when there is none.
WINDOWS_BUILD ?= build-windows
windows-libraries-check:
	@scripts/install-deps windows
	cmake -S . -B $(WINDOWS_BUILD) -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DORBEL_WINDOWS_CHECK=ON
	cmake --build $(WINDOWS_BUILD) -j $(JOBS)
	@echo "windows-check: left out, with the reason:"
	@sed 's/^/    /' $(WINDOWS_BUILD)/skipped-tests.txt
	scripts/run-windows-tests $(WINDOWS_BUILD) $(JOBS)

# The Windows libraries (qtbase, libjpeg-turbo, libsodium, dlib), cross-built statically from
# Debian's source packages into a versioned folder under ~/.cache/orbel-vistrel/windows-deps
# (scripts/build-windows-deps). The first run takes about 45 minutes on two cores, most of it
# qtbase; later runs find the install and return at once, and one that was stopped goes on.
windows-deps:
	@scripts/install-deps windows
	@JOBS=$(JOBS) scripts/build-windows-deps >/dev/null

# Their smoke check (tests/windows_deps): a static Qt Widgets program and one that links
# libjpeg-turbo, libsodium and dlib, cross-built against that folder and run under Wine. The
# build folder starts afresh, so a new install is never mixed with an older one.
WINDOWS_DEPS_CHECK_BUILD ?= build-windows-deps-check
windows-deps-check: windows-deps
	rm -rf $(WINDOWS_DEPS_CHECK_BUILD)
	cmake -S tests/windows_deps -B $(WINDOWS_DEPS_CHECK_BUILD) -G Ninja \
		-DCMAKE_TOOLCHAIN_FILE=$(abspath cmake/mingw-w64-x86_64.cmake) \
		-DWINDOWS_DEPS_PREFIX="$$(scripts/build-windows-deps --print-prefix)"
	cmake --build $(WINDOWS_DEPS_CHECK_BUILD) -j $(JOBS)
	cd $(WINDOWS_DEPS_CHECK_BUILD) && ctest --output-on-failure

# The whole station for Windows from the same sources: orbel-vistrel.exe, orbel-vistrel-capture.exe
# and vistrel-client.exe in build-windows-station/apps, statically linked against the Windows
# libraries of scripts/build-windows-deps (built first when missing: the first run takes about
# 45 minutes on two cores, most of it qtbase).
WINDOWS_STATION_BUILD ?= build-windows-station
windows:
	@scripts/install-deps windows
	@scripts/build-windows-deps --print-prefix >/dev/null 2>&1 || JOBS=$(JOBS) scripts/build-windows-deps >/dev/null
	cmake -S . -B $(WINDOWS_STATION_BUILD) -G Ninja -DCMAKE_TOOLCHAIN_FILE=$(abspath cmake/mingw-w64-x86_64.cmake) \
		-DORBEL_WINDOWS_DEPS="$$(scripts/build-windows-deps --print-prefix)" \
		-DORBEL_BUILD_BENCH=OFF $(CMAKE_ARGS)
	cmake --build $(WINDOWS_STATION_BUILD) -j $(JOBS) --target orbel-vistrel orbel-vistrel-capture vistrel-client \
		framing_dlib

# The Windows station's tests under Wine (tests/windows_station), then the station end to end
# under Wine and Xvfb (scripts/run-windows-station-check): a client registers, a capture tells it
# 0x52C, the close 0x52D, the settings are in the registry afterwards; a second station closes the
# first; Ctrl+C and the session's end run the close sequence.
windows-station-check: windows
	cmake --build $(WINDOWS_STATION_BUILD) -j $(JOBS)
	@echo "windows-station-check: left out, with the reason:"
	@sed 's/^/    /' $(WINDOWS_STATION_BUILD)/skipped-tests.txt
	scripts/run-windows-tests $(WINDOWS_STATION_BUILD) $(JOBS)
	scripts/run-windows-station-check $(WINDOWS_STATION_BUILD)

# The Windows installer (NSIS, Debian's nsis) around the three Windows programs, gathered in
# $(WINDOWS_STATION_BUILD)/bin without their debugging symbols, and its check: a silent install, a still taken with the installed
# capture tool, a silent uninstall, all under Wine in a private prefix.
WINDOWS_PROGRAMS = apps/orbel-vistrel.exe apps/orbel_vistrel_capture/orbel-vistrel-capture.exe \
	apps/vistrel_client/vistrel-client.exe apps/orbel-framing-dlib.dll
STATION_VERSION = $(shell sed -n 's/^project.OrbelVistrel VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
windows-installer: windows
	mkdir -p $(WINDOWS_STATION_BUILD)/bin
	cd $(WINDOWS_STATION_BUILD) && cp $(WINDOWS_PROGRAMS) bin/
	cp -L $(WINDOWS_STATION_BUILD)/apps/shape_predictor_68_face_landmarks.dat $(WINDOWS_STATION_BUILD)/bin/
	x86_64-w64-mingw32-strip $(WINDOWS_STATION_BUILD)/bin/*.exe $(WINDOWS_STATION_BUILD)/bin/*.dll
	scripts/png-to-ico resources/images/icon.png $(WINDOWS_STATION_BUILD)/orbel-vistrel.ico
	makensis -V2 -DVERSION=$(STATION_VERSION) -DBIN=$(abspath $(WINDOWS_STATION_BUILD))/bin \
		-DICON=$(abspath $(WINDOWS_STATION_BUILD))/orbel-vistrel.ico \
		-DOUT=$(abspath $(WINDOWS_STATION_BUILD))/orbel-vistrel-setup.exe installer/orbel-vistrel.nsi
windows-installer-check: windows-installer
	tests/windows_installer/check-installer $(WINDOWS_STATION_BUILD)/orbel-vistrel-setup.exe \
		$(WINDOWS_STATION_BUILD)/installer-check $(STATION_VERSION)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(WINDOWS_BUILD) $(WINDOWS_STATION_BUILD) \
		$(WINDOWS_DEPS_CHECK_BUILD)
