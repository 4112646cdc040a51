# Two commands do everything on a fresh Debian 12 machine: `make demo` and `make test`.
JOBS   ?= $(shell nproc)
CMAKE  ?= cmake
CTEST  ?= ctest
CTEST_FLAGS ?= --output-on-failure -j $(JOBS)

.PHONY: all deps build demo test test-release test-asan test-tsan bench fuzz soak soak-asan soak-tsan format-check clean

all: build

deps:
	@sh cmake/install_deps.sh build

build: deps
	$(CMAKE) -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
	$(CMAKE) --build build -j $(JOBS)

demo: build
	@sh tools/demo.sh build

# The tests run three times: a normal build, AddressSanitizer with UndefinedBehaviorSanitizer, and
# ThreadSanitizer for the libraries that run threads of their own (Movara's decoding pipeline,
# Pursek's candidate workers).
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
	$(CTEST) --test-dir build-tsan -L 'movara|pursek' $(CTEST_FLAGS)

bench:
	@sh cmake/install_deps.sh bench
	$(CMAKE) -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DQX_BUILD_BENCH=ON -DQX_BUILD_TESTS=OFF
	$(CMAKE) --build build-bench -j $(JOBS)
	@sh bench/run.sh build-bench

# Every fuzz target built with clang, libFuzzer and AddressSanitizer (the libraries instrumented for
# coverage too), then run at once for FUZZ_SECONDS each; new corpus entries stay in build-fuzz/.
# Warnings stay warnings there: clang also flags the geometry exports, C functions that return
# the description's C++ point records.
FUZZ_SECONDS ?= 60
fuzz:
	@sh cmake/install_deps.sh fuzz
	$(CMAKE) -S . -B build-fuzz -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
	    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQX_SANITIZE=address -DQX_WERROR=OFF -DQX_BUILD_PYTHON=OFF \
	    -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link
	$(CMAKE) --build build-fuzz -j $(JOBS) --target qx_fuzz
	@sh fuzz/run.sh build-fuzz $(FUZZ_SECONDS)

# A soak of frame access (tests/pipeline/soak.cpp) for SOAK_SECONDS (600 by default) under
# AddressSanitizer and then under ThreadSanitizer; not part of `make test`.
SOAK_SECONDS ?= 600
soak: soak-asan soak-tsan

soak-asan: deps
	$(CMAKE) -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DQX_SANITIZE=address
	$(CMAKE) --build build-asan -j $(JOBS) --target movara_soak
	build-asan/qx_run_test build-asan/bin/movara_soak $(SOAK_SECONDS)

soak-tsan: deps
	$(CMAKE) -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQX_SANITIZE=thread
	$(CMAKE) --build build-tsan -j $(JOBS) --target movara_soak
	build-tsan/qx_run_test build-tsan/bin/movara_soak $(SOAK_SECONDS)

# The lines changed against FORMAT_BASE (by default the merge base with main) checked against
# .clang-format; the tree as a whole is not reformatted.
FORMAT_BASE ?=
format-check:
	@sh cmake/install_deps.sh format
	@sh cmake/format_check.sh $(FORMAT_BASE)

clean:
	rm -rf build build-asan build-tsan build-bench build-fuzz out
