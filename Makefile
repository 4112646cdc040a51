# Two commands do everything on a fresh Debian 12 machine: `make demo` and `make test`.
JOBS   ?= $(shell nproc)
CMAKE  ?= cmake
CTEST  ?= ctest
CTEST_FLAGS ?= --output-on-failure -j $(JOBS)

.PHONY: all deps build demo test test-release test-asan test-tsan bench clean

all: build

deps:
	@sh cmake/install_deps.sh build

build: deps
	$(CMAKE) -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
	$(CMAKE) --build build -j $(JOBS)

demo: build
	@sh tools/demo.sh build

# The tests run three times: a normal build, AddressSanitizer with UndefinedBehaviorSanitizer, and
# ThreadSanitizer for the threaded decoding pipeline (Movara).
test: test-release test-asan test-tsan

test-release: build
	$(CTEST) --test-dir build $(CTEST_FLAGS)

test-asan: deps
	$(CMAKE) -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DQX_SANITIZE=address
	$(CMAKE) --build build-asan -j $(JOBS)
	$(CTEST) --test-dir build-asan $(CTEST_FLAGS)

test-tsan: deps
	$(CMAKE) -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQX_SANITIZE=thread
	$(CMAKE) --build build-tsan -j $(JOBS)
	$(CTEST) --test-dir build-tsan -L movara $(CTEST_FLAGS)

bench:
	@sh cmake/install_deps.sh bench
	$(CMAKE) -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DQX_BUILD_BENCH=ON -DQX_BUILD_TESTS=OFF
	$(CMAKE) --build build-bench -j $(JOBS)
	@sh bench/run.sh build-bench

clean:
	rm -rf build build-asan build-tsan build-bench out
