# SKYSCREE: `make play` builds and runs the game, `make test` builds and runs every test.
# Both install what is missing first: `make play` only what the game needs.

BUILD := build
JOBS := $(shell nproc)

.PHONY: all setup setup-play build play test screenshots bench clean asan-build fuzz-build tsan-build \
	soak fuzz package arm-sysroot console test-arm web serve-web bench-web bench-server

# The score server (server/) needs Boost, SQLite and PostgreSQL's client: it is built for the
# tests, make serve-web and make bench-server, and never for the game's own builds below.
SERVER_ON := -DSKYSCREE_SERVER=ON
SERVER_OFF := -DSKYSCREE_SERVER=OFF

all: build

setup:
	@scripts/install-deps.sh

# The compiler, CMake and the SDL libraries with the font: what building the game needs.
setup-play:
	@scripts/install-deps.sh play

build: setup
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSKYSCREE_TESTS=ON $(SERVER_ON)
	cmake --build $(BUILD) -j $(JOBS)

# The game alone, without its tests, in the same build folder; runs from the game folder,
# as the console's launcher does.
play: setup-play
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSKYSCREE_TESTS=OFF $(SERVER_OFF)
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD)/game && ./skyscree

# The Debian package (build-package/skyscree_*.deb), built in a folder of its own with
# Debian's hardening flags and checked, lintian included: it fails when lintian cannot run
# or reports an error. Install it with `apt install ./build-package/skyscree_*.deb`.
PACKAGE_BUILD := build-package
BUILDFLAGS := DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get
package: setup
	cmake -S . -B $(PACKAGE_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSKYSCREE_TESTS=OFF $(SERVER_OFF) \
		-DCMAKE_CXX_FLAGS="$$($(BUILDFLAGS) CPPFLAGS) $$($(BUILDFLAGS) CXXFLAGS)" \
		-DCMAKE_EXE_LINKER_FLAGS="$$($(BUILDFLAGS) LDFLAGS)"
	cmake --build $(PACKAGE_BUILD) -j $(JOBS)
	tests/install/package.sh $(PACKAGE_BUILD) $(PACKAGE_BUILD)

# Every test, then every test again built with AddressSanitizer and UndefinedBehaviorSanitizer
# (a 100,000-frame soak among them), then the input fuzzer's kept inputs and a minute of fuzzing.
# The sanitized end-to-end run has no leak check: in a real X window the libraries that SDL
# loads and unloads again leave a few blocks behind at exit that the checker cannot name.
test: build web asan-build fuzz-build tsan-build
	cmake -S . -B $(BUILD) -DSKYSCREE_WEB_SITE=$(CURDIR)/$(WEB_BUILD)/site -DSKYSCREE_SERVER=ON \
		-DSKYSCREE_TSAN_SERVER=$(CURDIR)/$(TSAN_BUILD)/server/skyscree-server
	cmake --build $(BUILD) -j $(JOBS)
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)
	$(SANITIZER_ENV) ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS) -E EndToEnd
	$(SANITIZER_ENV) ASAN_OPTIONS=detect_leaks=0 ctest --test-dir $(ASAN_BUILD) --output-on-failure \
		-R EndToEnd
	$(SANITIZER_ENV) ctest --test-dir $(FUZZ_BUILD) -L fuzz --output-on-failure -j $(JOBS)

# Sanitized builds: gcc for the tests and the soak, clang for libFuzzer; the score server
# alone with ThreadSanitizer, for the attacks on its connections.
ASAN_BUILD := build-asan
FUZZ_BUILD := build-fuzz
TSAN_BUILD := build-tsan
SANITIZER_ENV := UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
ASAN_CONFIGURE := cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSKYSCREE_SANITIZE=ON
asan-build: setup
	$(ASAN_CONFIGURE) $(SERVER_ON)
	$(SANITIZER_ENV) cmake --build $(ASAN_BUILD) -j $(JOBS)
tsan-build: setup
	cmake -S . -B $(TSAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSKYSCREE_TESTS=OFF \
		-DSKYSCREE_TSAN=ON $(SERVER_ON)
	cmake --build $(TSAN_BUILD) -j $(JOBS) --target skyscree-server
fuzz-build: setup
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
		-DSKYSCREE_FUZZ=ON
	$(SANITIZER_ENV) cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_dispatch fuzz_recording fuzz_verify

# A million frames (four and a half hours of play) of the soak, sanitized; SEED=N repeats a run.
SEED ?= $(shell date +%s)
soak: setup
	$(ASAN_CONFIGURE)
	cmake --build $(ASAN_BUILD) -j $(JOBS) --target soak
	cd $(ASAN_BUILD)/game && $(SANITIZER_ENV) ../tests/stress/soak $(SEED) 1000000

# Ten minutes of fuzzing the game's input (FUZZ_TIME=seconds), then a tenth of that time
# fuzzing the recording reader, and as long the checker's whole run. An input that breaks the
# game is written to tests/fuzz/regressions/, which make test replays once it is kept;
# FUZZ_RECORD=FILE with the fuzzer run on that one input turns it into a recording for
# `skyscree --replay FILE`, when the input starts from the title; FUZZ_COUNT=1 prints the explosions and level changes reached.
FUZZ_TIME ?= 600
fuzz: fuzz-build
	mkdir -p tests/fuzz/regressions
	cd $(FUZZ_BUILD)/game && $(SANITIZER_ENV) ../tests/stress/fuzz_dispatch \
		-max_total_time=$(FUZZ_TIME) -print_final_stats=1 \
		-artifact_prefix=$(CURDIR)/tests/fuzz/regressions/ \
		../tests/stress/fuzz-corpus $(CURDIR)/tests/fuzz/corpus
	$(SANITIZER_ENV) $(FUZZ_BUILD)/tests/stress/fuzz_recording \
		-max_total_time=$$(( $(FUZZ_TIME) / 10 )) -max_len=4096 -print_final_stats=1 \
		-artifact_prefix=$(CURDIR)/tests/fuzz/regressions/recording- \
		$(FUZZ_BUILD)/tests/stress/recording-corpus $(CURDIR)/tests/replays
	$(SANITIZER_ENV) $(FUZZ_BUILD)/tests/stress/fuzz_verify \
		-max_total_time=$$(( $(FUZZ_TIME) / 10 )) -max_len=4096 -print_final_stats=1 \
		-artifact_prefix=$(CURDIR)/tests/fuzz/regressions/verify- \
		$(FUZZ_BUILD)/tests/stress/verify-corpus $(CURDIR)/tests/replays

# The title, menu, play and pause screens for the README, taken by the end-to-end test.
screenshots: build
	tests/e2e/run.sh --shots docs/screenshots $(BUILD)/game/skyscree $(BUILD)/game $(BUILD)/e2e-shots

# Frame costs, instructions per frame and the real game's pacing in a virtual window, built
# optimised (-O2) in a build folder of its own; figures are printed and kept in build-bench/.
BENCH_BUILD := build-bench
bench: setup
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -g -DNDEBUG" \
		-DSKYSCREE_BENCH=ON -DSKYSCREE_TESTS=OFF
	cmake --build $(BENCH_BUILD) -j $(JOBS) --target bench_programs
	bench/run.sh $(BENCH_BUILD)

# The scripted run from the title through a game to EXIT under valgrind's memcheck, with
# valgrind's error and leak summary.
.PHONY: memcheck
memcheck: build
	ctest --test-dir $(BUILD) -R '^Memcheck$$' --output-on-failure --verbose

# The ARM sysroot: Debian's armel libraries, fetched once into build-arm/ and kept there.
ARM_BUILD := build-arm
ARM_TOOLCHAIN := -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/arm-linux-gnueabi.cmake \
	-DSKYSCREE_ARM_SYSROOT=$(CURDIR)/$(ARM_BUILD)/sysroot
arm-sysroot: setup
	scripts/arm-sysroot.sh $(ARM_BUILD)

# The C libraries of the browser version (SDL2, sdl12-compat, FreeType, SDL_mixer, SDL_ttf),
# built from source with emscripten into build-web/libs/prefix and kept there.
.PHONY: web-libs web-libs-check
WEB_BUILD := build-web
WEB_LIBS := $(WEB_BUILD)/libs
web-libs: setup
	scripts/web-libs.sh $(WEB_LIBS)

# A small program on those libraries, run in headless Chromium: its text and picture must
# equal the desktop's, its sound must play, and the browser's console must stay clean.
web-libs-check: web-libs
	tests/web/libs-check.sh $(WEB_LIBS)/prefix $(WEB_BUILD)/libs-check

# The console build for ARM: build-console/skyscree/ (skyscree.gpe beside data/) and
# build-console/skyscree.zip, to unpack onto the SD card.
CONSOLE_BUILD := build-console
console: arm-sysroot
	cmake -S . -B $(CONSOLE_BUILD) $(ARM_TOOLCHAIN) -DSKYSCREE_CONSOLE=ON -DSKYSCREE_TESTS=OFF \
		$(SERVER_OFF) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(CONSOLE_BUILD) -j $(JOBS)

# The tests built for ARM (the desktop flavour, driven by the keyboard) and run under
# qemu-arm, then the console build's own checks under qemu-arm.
ARM_TEST_BUILD := build-arm-tests
test-arm: console
	cmake -S . -B $(ARM_TEST_BUILD) $(ARM_TOOLCHAIN) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(SERVER_OFF) \
		-DSKYSCREE_CONSOLE_GAME=$(CURDIR)/$(CONSOLE_BUILD)/skyscree/skyscree.gpe
	cmake --build $(ARM_TEST_BUILD) -j $(JOBS)
	ctest --test-dir $(ARM_TEST_BUILD) --output-on-failure -j $(JOBS)

# The browser version: build-web/site/, static files for any web server (the page, the game
# as skyscree.js and skyscree.wasm, its media in skyscree.data), built with emscripten
# against the libraries that scripts/web-libs.sh builds from source into build-web/libs/.
WEB_PORT ?= 8000
EMSCRIPTEN_TOOLCHAIN := /usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake
web: export NODE_PATH := /usr/share/nodejs
web: web-libs
	cmake -S . -B $(WEB_BUILD) -DCMAKE_TOOLCHAIN_FILE=$(EMSCRIPTEN_TOOLCHAIN) \
		-DCMAKE_BUILD_TYPE=MinSizeRel -DSKYSCREE_TESTS=OFF $(SERVER_OFF) \
		-DSKYSCREE_WEB_LIBS=$(CURDIR)/$(WEB_BUILD)/libs/prefix
	cmake --build $(WEB_BUILD) -j $(JOBS)

# The site and the score board on this machine only, at http://127.0.0.1:$(WEB_PORT)/
# (WEB_PORT=N for another port): the score server serves both from one origin. Its data (the
# SQLite file and the board's secret key) lives in BOARD_DATA, outside every build folder, so
# it outlasts restarts and make clean.
BOARD_DATA ?= $(or $(XDG_DATA_HOME),$(HOME)/.local/share)/skyscree-server
SERVER_TARGETS := skyscree-server skyscree-verify
serve-web: web
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(SERVER_ON)
	cmake --build $(BUILD) -j $(JOBS) --target $(SERVER_TARGETS)
	@echo "SKYSCREE is at http://127.0.0.1:$(WEB_PORT)/, its board's data in $(BOARD_DATA)" \
		"(Ctrl+C stops the server)"
	$(BUILD)/server/skyscree-server --port $(WEB_PORT) --data "$(BOARD_DATA)" \
		--site $(WEB_BUILD)/site --checker $(BUILD)/skyscree-verify

# The score server's figures on loopback with wrk (bench/server.py): board reads and runs
# accepted a second with their 99th percentiles and how soon a counted run shows on the board,
# with SQLite and with PostgreSQL (two servers, two workers), and ten-minute games checked a
# second on one core; the servers on one core, the load on the other. Printed and written into
# bench/RESULTS.md; BENCH_SECONDS=N for each figure's duration.
BENCH_SECONDS ?= 20
bench-server: setup
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSKYSCREE_TESTS=ON $(SERVER_ON)
	cmake --build $(BUILD) -j $(JOBS) --target $(SERVER_TARGETS) make_replay game_data
	bench/server.py --build $(BUILD) --ten-minutes bench/ten-minutes.rec --duration $(BENCH_SECONDS)

# The page's figures in headless Chromium: bytes loaded, time to the first frame, the work
# of a frame and the frame rate over a minute; printed and kept in build-web/bench-results.txt.
bench-web: web
	bench/web.py $(WEB_BUILD)/site | tee $(WEB_BUILD)/bench-results.txt

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(TSAN_BUILD) $(PACKAGE_BUILD) \
		$(ARM_BUILD) $(CONSOLE_BUILD) $(ARM_TEST_BUILD) $(WEB_BUILD)
