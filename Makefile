# The two commands of the README: `make demo` and `make test`. Each installs
# what is missing first, builds, and runs.
JOBS ?= $(shell nproc)

.PHONY: all deps native asan windows demo test test-native test-asan test-windows clean

all: native

deps:
	@bash tools/install-deps.sh

native: deps
	cmake --preset native >/dev/null
	cmake --build --preset native -j $(JOBS)

asan: deps
	cmake --preset asan >/dev/null
	cmake --build --preset asan -j $(JOBS)

windows: deps
	cmake --preset windows >/dev/null
	cmake --build --preset windows -j $(JOBS)

demo: native
	@bash tools/demo.sh

test-native: native
	ctest --preset native -j $(JOBS)

test-asan: asan
	ctest --preset asan -j $(JOBS)

test-windows: windows
	ctest --preset windows

test: test-native test-asan test-windows

clean:
	rm -rf build
