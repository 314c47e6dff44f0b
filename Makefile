# The front door: `make test` and `make play`. Everything else is in scripts/.
BUILD ?= build
JOBS  ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all setup build test play release deb bench sanitize fuzz clean

all: build

setup:
	@bash scripts/setup.sh

build: setup
	@bash scripts/build.sh $(BUILD)

test: build
	@bash scripts/test.sh $(BUILD)

play: build
	@bash scripts/play.sh $(BUILD)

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
