# The two commands of the README. Both install what is missing first.
BUILD_DIR := build
JOBS ?= $(shell nproc)

.PHONY: run test deps configure build bench sanitize tsan clean

# `make run` builds only what it starts: the program and the sounds it plays. The tests, the
# benchmarks and the command-line tool come with `make build` (and so with `make test`).
RUN_TARGETS := tamboro sounds

run: configure
	cmake --build $(BUILD_DIR) -j$(JOBS) --target $(RUN_TARGETS)
	./$(BUILD_DIR)/tamboro

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j$(JOBS) --timeout 600
	$(MAKE) sanitize
	$(MAKE) tsan

deps:
	scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: configure
	cmake --build $(BUILD_DIR) -j$(JOBS)

# Unit and GUI tests again under AddressSanitizer and UndefinedBehaviorSanitizer (the GUI
# tests offscreen over the manual device, as in the plain build).
sanitize: deps
	cmake -S . -B $(BUILD_DIR)-asan -DCMAKE_BUILD_TYPE=Debug -DTAMBORO_SANITIZE=ON
	cmake --build $(BUILD_DIR)-asan -j$(JOBS)
	cd $(BUILD_DIR)-asan && ctest --output-on-failure -j$(JOBS) --timeout 600 -L 'unit|gui'

# The rendering, the key handlers, MIDI input and the start-up under ThreadSanitizer, built
# with clang (which keeps the vector loops: they have per-file flags) from every layer below
# the window: Qt's widgets, which TSan cannot see into, stay out.
TSAN_DIR := $(BUILD_DIR)-tsan
TSAN_TESTS := engine_threads_test startup_threads_test

tsan: deps
	cmake -S . -B $(TSAN_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAMBORO_TSAN=ON \
		-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
	cmake --build $(TSAN_DIR) -j$(JOBS) --target $(TSAN_TESTS)
	for test in $(TSAN_TESTS); do \
		TSAN_OPTIONS="halt_on_error=1 exitcode=66" $(TSAN_DIR)/tests/$$test || exit 1; done

bench: build
	./$(BUILD_DIR)/tamboro-bench

clean:
	rm -rf $(BUILD_DIR) $(BUILD_DIR)-asan $(TSAN_DIR)
