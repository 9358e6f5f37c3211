# The two commands of the README, `make demo` and `make test`, and `make package`. Each
# installs what is missing first, builds, and runs. The demo installs and builds only the
# two programs; the tests install and build everything.
JOBS ?= $(shell nproc)

.PHONY: all deps native asan fuzz windows programs demo test test-native test-asan test-fuzz \
	test-windows package clean

all: native

# Everything every build and test below needs (make test, make package); each build installs
# only its own set, and as a user other than root only names what is missing.
deps:
	@bash tools/install-deps.sh

native:
	@bash tools/install-deps.sh native
	cmake --preset native >/dev/null
	cmake --build --preset native -j $(JOBS)

asan:
	@bash tools/install-deps.sh native
	cmake --preset asan >/dev/null
	cmake --build --preset asan -j $(JOBS)

# Everything built by clang as well (with its sanitizers and the libFuzzer targets), so that a
# construct one compiler refuses is caught when it is written.
fuzz:
	@bash tools/install-deps.sh fuzz
	cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz -j $(JOBS)

windows:
	@bash tools/install-deps.sh windows
	cmake --preset windows >/dev/null
	cmake --build --preset windows -j $(JOBS)

programs:
	@bash tools/install-deps.sh programs
	cmake --preset programs >/dev/null
	cmake --build --preset programs -j $(JOBS)

demo: programs
	@bash tools/demo.sh build/programs

test-native: native
	ctest --preset native -j $(JOBS)

test-asan: asan
	ctest --preset asan -j $(JOBS)

# Every test once more under clang's AddressSanitizer and UndefinedBehaviorSanitizer, the
# saved fuzz inputs among them. It stands for the g++ sanitizer build (test-asan, by hand):
# one sanitizer build of everything is enough, and clang's optimised one runs the tests in a
# third of the time.
test-fuzz: fuzz
	ctest --preset fuzz -j $(JOBS)

# The Wine cases take their desktop in turn (a resource lock); the test programs run beside them
# in a Wine prefix of their own.
WINDOWS_TESTS = ctest --preset windows -j $(JOBS)
test-windows: windows
	$(WINDOWS_TESTS)

# The Windows tests mostly wait for Wine (a third of one core in all): they run beside the clang
# build and its tests, and their output follows.
test: deps test-native windows
	@mkdir -p build/windows && log=build/windows/test-windows.log; \
	echo "== the Windows tests run beside the clang build; their output is in $$log"; \
	$(WINDOWS_TESTS) > $$log 2>&1 & windows=$$!; \
	$(MAKE) --no-print-directory test-fuzz; fuzz=$$?; \
	wait $$windows; status=$$?; \
	echo "== the Windows tests (ctest --preset windows)"; cat $$log; \
	[ $$fuzz = 0 ] && [ $$status = 0 ]

# The Debian package of the native programs and the Windows zip, in build/packages/.
package: deps native windows
	cd build/native && cpack -G DEB -B $(CURDIR)/build/packages
	cd build/windows && cpack -G ZIP -B $(CURDIR)/build/packages
	@rm -rf build/packages/_CPack_Packages
	@ls -l build/packages

clean:
	rm -rf build
