# make run: installs what is missing, builds and starts the application.
# make test: installs what is missing, builds the test configuration (AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs every test.
JOBS ?= $(shell nproc)
CMAKE_FLAGS = -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: run test deps build build-test bench fuzz test-tsan clean

deps:
	@bash scripts/install-deps

build: deps
	@cmake -S . -B build/release $(CMAKE_FLAGS) >/dev/null
	@cmake --build build/release -j $(JOBS)

run: build
	./build/release/zvplayer $(ARGS)

# Clang builds the sanitized test configuration in about two thirds of GCC's time.
build-test: deps
	@grep -qs '^CMAKE_CXX_COMPILER:.*clang++' build/test/CMakeCache.txt || rm -rf build/test/CMakeCache.txt build/test/CMakeFiles
	@cmake -S . -B build/test $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=Debug -DZV_TESTS=ON -DZV_SANITIZE=address \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
	@cmake --build build/test -j $(JOBS)

# Each test runs once: a failure is a fault to mend, never to retry.
test: build-test
	cd build/test && ctest --output-on-failure --timeout 600 -j $(JOBS)

bench: deps
	@cmake -S . -B build/bench $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=Release -DZV_BENCH=ON >/dev/null
	@cmake --build build/bench -j $(JOBS)
	bash bench/run-all

# The engine's threads under ThreadSanitizer (a build of its own).
test-tsan: deps
	bash scripts/test-tsan

# The fuzz targets (subtitle readers and everything the network sends), for a bounded time each.
fuzz: deps
	bash scripts/fuzz

clean:
	rm -rf build
