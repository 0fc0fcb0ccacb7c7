# SKYSCREE: `make play` builds and runs the game, `make test` builds and runs every test.
# Both install what is missing first.

BUILD := build
JOBS := $(shell nproc)

.PHONY: all setup build play test screenshots bench clean

all: build

setup:
	@scripts/install-deps.sh

build: setup
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

# Runs from the game folder, as the console's launcher does. The window is three times the
# screen's size, scaled without smoothing by the SDL library itself.
play: build
	cd $(BUILD)/game && SDL12COMPAT_WINDOW_SCALING=3 SDL12COMPAT_SCALE_METHOD=nearest ./skyscree

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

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

clean:
	rm -rf $(BUILD)
