# Vandrel: the two set-up commands are `make run` and `make test`.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: all deps configure build run test bench tsan asan fuzz layers clean

all: build

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS) > /dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	XDG_DATA_DIRS="$(CURDIR)/$(BUILD)/share:$${XDG_DATA_DIRS:-/usr/local/share:/usr/share}" $(BUILD)/vandrel

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 300

bench: build
	bench/run $(BUILD)

tsan:
	$(MAKE) test BUILD=build-tsan CMAKE_FLAGS="-DCMAKE_BUILD_TYPE=Debug -DVDL_TSAN=ON"

# AddressSanitizer with LeakSanitizer and UBSan; any finding fails its test.
asan:
	$(MAKE) test BUILD=build-asan CMAKE_FLAGS="-DCMAKE_BUILD_TYPE=Debug -DVDL_ASAN=ON"

# The folder libraries as shared objects linked with --no-undefined, unoptimised since only the
# link matters: a call into a folder a library does not link fails; then a planted one must.
layers: deps
	@cmake -S . -B build-shared -G Ninja -DCMAKE_BUILD_TYPE= -DVDL_SHARED_LAYERS=ON > /dev/null
	@cmake --build build-shared -j $(JOBS) --target vdl_libraries
	@scripts/check-layer-build --link $(CURDIR) $(JOBS)

# Each fuzz target runs for FUZZ_SECONDS on a fresh corpus seeded from tests/fuzz/corpus.
FUZZ_SECONDS ?= 30
fuzz: deps
	@CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVDL_FUZZ=ON > /dev/null
	@cmake --build build-fuzz -j $(JOBS) --target vdl_fuzz_targets
	@scripts/run-fuzz build-fuzz $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD) build-tsan build-asan build-fuzz build-shared
