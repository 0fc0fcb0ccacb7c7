# SKYSCREE: `make play` builds and runs the game, `make test` builds and runs every test.
# Both install what is missing first: `make play` only what the game needs. `make check` is
# the edit-compile-test loop's quick run: the suites that need no browser, no server and no
# sanitizer.
#
# Every build has a folder of its own, build-NAME/, made by the preset NAME in
# CMakePresets.json (`cmake --preset NAME`, `cmake --build --preset NAME`, `ctest --preset
# NAME` by hand or from an IDE), so that no target undoes another's settings.

JOBS := $(shell nproc)

.PHONY: all setup setup-play build play check test screenshots bench clean asan-build fuzz-build \
	tsan-build soak fuzz package arm-sysroot console test-arm web serve-web bench-web bench-server

all: build

setup:
	@scripts/install-deps.sh

# The compiler, CMake and the SDL libraries with the font: what building the game needs.
setup-play:
	@scripts/install-deps.sh play

# The game, the score server (Boost, SQLite, PostgreSQL's client), every test and every
# benchmark (built, not run: a change that breaks one fails the build) in build-test/.
build: setup
	cmake --preset test
	cmake --build --preset test -j $(JOBS)

# The game alone, without its tests, in build-play/; runs from the game folder, as the
# console's launcher does.
play: setup-play
	cmake --preset play
	cmake --build --preset play -j $(JOBS)
	cd build-play/game && ./skyscree

# The quick suites, in make test's own build: every test but the browser's (label web), the
# live server's and nginx's (server-live, deploy) and the slow ones (slow); no sanitized build.
check: build
	ctest --preset check -j $(JOBS)

# The Debian package (build-package/skyscree_*.deb), built in a folder of its own with
# Debian's hardening flags and checked, lintian included: it fails when lintian cannot run
# or reports an error. Install it with `apt install ./build-package/skyscree_*.deb`.
BUILDFLAGS := DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get
package: setup
	cmake --preset package -DCMAKE_CXX_FLAGS="$$($(BUILDFLAGS) CPPFLAGS) $$($(BUILDFLAGS) CXXFLAGS)" \
		-DCMAKE_EXE_LINKER_FLAGS="$$($(BUILDFLAGS) LDFLAGS)"
	cmake --build --preset package -j $(JOBS)
	tests/install/package.sh build-package build-package

# Every test, then every test again built with AddressSanitizer and UndefinedBehaviorSanitizer
# (a 100,000-frame soak among them), then the input fuzzer's kept inputs and a minute of fuzzing.
# The sanitized end-to-end run has no leak check: in a real X window the libraries that SDL
# loads and unloads again leave a few blocks behind at exit that the checker cannot name.
# The browser checks run on build-web/site/ and one attack suite on build-tsan/'s server,
# which the test preset names.
test: build web asan-build fuzz-build tsan-build
	ctest --preset test -j $(JOBS)
	ctest --preset asan -j $(JOBS)
	ctest --preset asan-end-to-end
	ctest --preset fuzz -j $(JOBS)

# Sanitized builds: gcc for the tests and the soak, clang for libFuzzer; the score server
# alone with ThreadSanitizer, for the attacks on its connections.
FUZZ_BUILD := build-fuzz
SANITIZER_ENV := UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
asan-build: setup
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS)
tsan-build: setup
	cmake --preset tsan
	cmake --build --preset tsan -j $(JOBS)
fuzz-build: setup
	cmake --preset fuzz
	cmake --build --preset fuzz -j $(JOBS)

# A million frames (four and a half hours of play) of the soak, sanitized; SEED=N repeats a run.
SEED ?= $(shell date +%s)
soak: setup
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS) --target soak
	cd build-asan/game && $(SANITIZER_ENV) ../tests/stress/soak $(SEED) 1000000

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
	tests/e2e/run.sh --shots docs/screenshots build-test/game/skyscree build-test/game \
		build-test/e2e-shots

# Frame costs, instructions per frame and the real game's pacing in a virtual window, built
# optimised (-O2) in a build folder of its own; figures are printed and kept in build-bench/.
bench: setup
	cmake --preset bench
	cmake --build --preset bench -j $(JOBS)
	bench/run.sh build-bench

# The scripted run from the title through a game to EXIT under valgrind's memcheck, with
# valgrind's error and leak summary.
.PHONY: memcheck
memcheck: build
	ctest --preset test -R '^Memcheck$$' --verbose

# The ARM sysroot: Debian's armel libraries, fetched once into build-arm/ and kept there.
ARM_BUILD := build-arm
arm-sysroot: setup
	scripts/libs.sh sysroot $(ARM_BUILD)

# The C libraries of the browser version (SDL2, sdl12-compat, FreeType, SDL_mixer, SDL_ttf),
# built from source with emscripten into build-web/libs/prefix and kept there; their sources
# are kept in build-web/libs/downloads for every platform that builds them
# (scripts/libs.sh).
.PHONY: web-libs web-libs-check
WEB_BUILD := build-web
WEB_LIBS := $(WEB_BUILD)/libs
web-libs: setup
	scripts/libs.sh web $(WEB_LIBS)

# A small program on those libraries, run in headless Chromium: its text and picture must
# equal the desktop's, its sound must play, and the browser's console must stay clean.
web-libs-check: web-libs
	tests/web/libs-check.sh $(WEB_LIBS)/prefix $(WEB_BUILD)/libs-check

# The console build for ARM: build-console/skyscree/ (skyscree.gpe beside data/) and
# build-console/skyscree.zip, to unpack onto the SD card.
console: arm-sysroot
	cmake --preset console -DSKYSCREE_ARM_SYSROOT=$(abspath $(ARM_BUILD))/sysroot
	cmake --build --preset console -j $(JOBS)

# The tests built for ARM (the desktop flavour, driven by the keyboard) and run under
# qemu-arm, then the console build's own checks under qemu-arm.
test-arm: console
	cmake --preset arm-tests
	cmake --build --preset arm-tests -j $(JOBS)
	ctest --preset arm-tests -j $(JOBS)

# The port for Linux handhelds (PortMaster's form), for aarch64 and armhf against Debian 11
# sysroots, with the browser version's library sources (make web-libs fetches them):
# build-handheld/port/skyscree/ and build-handheld/skyscree.zip. make test-handheld plays
# the rules' tests and the golden replays on the port's binaries under qemu, runs the launch
# script with a stand-in control folder and checks the zip's shape.
.PHONY: handheld test-handheld
HANDHELD_BUILD := build-handheld
handheld: web-libs
	handheld/build.sh $(HANDHELD_BUILD) $(WEB_LIBS)/downloads
test-handheld: handheld
	handheld/test.py $(HANDHELD_BUILD)

# 64-bit Windows, cross-built with MinGW-w64: the libraries from the browser version's
# sources (SDL2.dll, the others linked in) into build-windows/libs/, then in build-windows/
# skyscree-VERSION-win64.zip (the folder skyscree/: skyscree.exe, skyscree-verify.exe,
# SDL2.dll, data/ and the licences) and skyscree-VERSION-setup.exe, the installer for all
# users. make test-windows runs their tests under Wine in build-windows/wine/, a prefix of
# the build's own.
.PHONY: windows-libs windows test-windows
WINDOWS_BUILD := build-windows
WINDOWS_LIBS := $(WINDOWS_BUILD)/libs
windows-libs: setup
	JOBS=$(JOBS) scripts/libs.sh windows $(WINDOWS_LIBS) $(WEB_LIBS)/downloads
windows: windows-libs
	cmake --preset windows -DSKYSCREE_WINDOWS_LIBS=$(abspath $(WINDOWS_LIBS))/prefix
	cmake --build --preset windows -j $(JOBS)
test-windows: windows
	JOBS=$(JOBS) tests/windows/run.sh $(WINDOWS_BUILD)

# The browser version: build-web/site/, static files for any web server (the page, the game
# as skyscree.js and skyscree.wasm, its media in skyscree.data), built with emscripten
# against the libraries that scripts/libs.sh web builds from source into build-web/libs/.
WEB_PORT ?= 8000
web: web-libs
	cmake --preset web -DSKYSCREE_WEB_LIBS=$(abspath $(WEB_LIBS))/prefix
	cmake --build --preset web -j $(JOBS)

# The site and the score board on this machine only, at http://127.0.0.1:$(WEB_PORT)/
# (WEB_PORT=N for another port): the score server serves both from one origin. Its data (the
# SQLite file and the board's secret key) lives in BOARD_DATA, outside every build folder, so
# it outlasts restarts and make clean.
BOARD_DATA ?= $(or $(XDG_DATA_HOME),$(HOME)/.local/share)/skyscree-server
SERVER_TARGETS := skyscree-server skyscree-verify
serve-web: web
	cmake --preset test
	cmake --build --preset test -j $(JOBS) --target $(SERVER_TARGETS)
	@echo "SKYSCREE is at http://127.0.0.1:$(WEB_PORT)/, its board's data in $(BOARD_DATA)" \
		"(Ctrl+C stops the server)"
	build-test/server/skyscree-server --port $(WEB_PORT) --data "$(BOARD_DATA)" \
		--site $(WEB_BUILD)/site --checker build-test/skyscree-verify

# The score server's figures on loopback with wrk (bench/server.py): board reads and runs
# accepted a second with their 99th percentiles and how soon a counted run shows on the board,
# with SQLite and with PostgreSQL (two servers, two workers), and ten-minute games checked a
# second on one core; the servers on one core, the load on two others and a second load beside
# it on a fourth (BENCH_CORES=S,L,L,M). Printed and written into bench/RESULTS.md;
# BENCH_SECONDS=N for each figure's duration.
BENCH_SECONDS ?= 20
bench-server: setup
	cmake --preset test
	cmake --build --preset test -j $(JOBS) --target $(SERVER_TARGETS) make_replay game_data
	bench/server.py --build build-test --ten-minutes bench/ten-minutes.rec --duration $(BENCH_SECONDS)

# The page's figures in headless Chromium: bytes loaded, time to the first frame without a
# board and on the score server, each with the CPU slowed four times as well, the work of a
# frame and the frame rate over a minute; printed and kept in build-web/bench-results.txt.
bench-web: web
	cmake --preset test
	cmake --build --preset test -j $(JOBS) --target $(SERVER_TARGETS)
	bench/web.py $(WEB_BUILD)/site --server build-test/server/skyscree-server \
		--checker build-test/skyscree-verify | tee $(WEB_BUILD)/bench-results.txt

# The release, from the committed tree only: build-release/skyscree-VERSION-KIND.EXT for the
# source (git archive), the Debian package (amd64.deb), the web site (web.tar.gz, to unpack on
# any web host), the console's zip, the handheld port's zip (and, once make windows exists,
# the Windows zip and installer), the release notes from the changelog, and SHA256SUMS; the
# same bytes from the same commit, wherever it is built (scripts/release.sh).
# make test-release makes it twice, in two clones at different paths, and compares them, and
# checks what it holds (tests/release/run.sh).
.PHONY: release test-release
RELEASE_BUILD := build-release
release: setup
	scripts/release.sh $(RELEASE_BUILD)
test-release: setup
	tests/release/run.sh build-test-release

# Every build folder (what .gitignore ignores as one), the fetched ARM sysroot and the
# browser's libraries included.
clean:
	rm -rf build build-*/
