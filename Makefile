# The front door: `make test` and `make play`. Everything else is in scripts/.
BUILD ?= build
# Compile jobs (and tests at once): JOBS=N, or `make -jN`, or every processor.
# Read when a recipe runs, the only time make's own flags hold the -j.
JOBS ?= $(or $(patsubst -j%,%,$(filter -j%,$(MAKEFLAGS))),$(shell nproc 2>/dev/null || echo 2))
export JOBS

.PHONY: all setup build test play serve release deb bench sanitize fuzz clean

all: build

# Everything the build, the tests and the benchmarks need.
setup:
	@bash scripts/setup.sh test

build: setup
	@bash scripts/build.sh $(BUILD)

test: build
	@bash scripts/test.sh $(BUILD)

# Playing needs only the programs and what building them takes.
play:
	@bash scripts/setup.sh play
	@bash scripts/build.sh $(BUILD) --programs
	@bash scripts/play.sh $(BUILD)

serve:
	@bash scripts/setup.sh serve
	@bash scripts/build.sh $(BUILD) --programs
	@bash scripts/play.sh $(BUILD) serve

release: build
	@bash scripts/release.sh $(BUILD)

deb: build
	@bash scripts/deb.sh $(BUILD)

bench: setup
	@bash scripts/bench.sh

sanitize: setup
	@bash scripts/build.sh build-san -DXYBOR_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
	@bash scripts/test.sh build-san

fuzz: setup
	@bash scripts/fuzz.sh

clean:
	rm -rf $(BUILD) build-san build-bench build-fuzz
