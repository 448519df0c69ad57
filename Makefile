# The two commands of the README. Both install what is missing first.
BUILD_DIR := build
JOBS ?= $(shell nproc)

.PHONY: run test deps build bench sanitize tsan clean

run: build
	./$(BUILD_DIR)/tamboro

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j$(JOBS) --timeout 600
	$(MAKE) sanitize
	$(MAKE) tsan

deps:
	scripts/install-deps

build: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD_DIR) -j$(JOBS)

# Unit and GUI tests again under AddressSanitizer and UndefinedBehaviorSanitizer (the GUI
# tests offscreen over the manual device, as in the plain build).
sanitize: deps
	cmake -S . -B $(BUILD_DIR)-asan -DCMAKE_BUILD_TYPE=Debug -DTAMBORO_SANITIZE=ON
	cmake --build $(BUILD_DIR)-asan -j$(JOBS)
	cd $(BUILD_DIR)-asan && ctest --output-on-failure -j$(JOBS) --timeout 600 -L 'unit|gui'

# The engine state shared by the engine thread and the key handlers, under ThreadSanitizer.
# Only the engine's own sources are built, with clang (its plain C++ mixer loops: clang does
# not take GCC's target pragmas): no Qt, which TSan cannot see into.
TSAN_DIR := $(BUILD_DIR)-tsan
TSAN_SOURCES := tests/unit/engine_threads_test.cpp \
	$(filter-out src/commands/Kits.cpp src/commands/Startup.cpp,$(wildcard src/engine/*.cpp)) \
	$(wildcard src/effects/*.cpp)

tsan: deps $(TSAN_DIR)/engine_threads_test
	TSAN_OPTIONS="halt_on_error=1 exitcode=66" $(TSAN_DIR)/engine_threads_test

$(TSAN_DIR)/engine_threads_test: $(TSAN_SOURCES) $(wildcard src/engine/*.h src/effects/*.h tests/unit/*.h)
	mkdir -p $(TSAN_DIR)
	clang++ -std=c++20 -fsanitize=thread -O1 -g -ffp-contract=off -DTAMBORO_NO_SIMD -Isrc -Itests/unit \
		$(TSAN_SOURCES) -lgtest -lgtest_main -pthread -o $@

bench: build
	./$(BUILD_DIR)/tamboro-bench

clean:
	rm -rf $(BUILD_DIR) $(BUILD_DIR)-asan $(TSAN_DIR)
