# The two commands of the README. Both install what is missing first.
BUILD_DIR := build
JOBS ?= $(shell nproc)

.PHONY: run test deps build bench sanitize clean

run: build
	./$(BUILD_DIR)/tamboro

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j$(JOBS) --timeout 600
	$(MAKE) sanitize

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

bench: build
	./$(BUILD_DIR)/tamboro-bench

clean:
	rm -rf $(BUILD_DIR) $(BUILD_DIR)-asan
