# make run: install what is needed, build and start the program.
# make test: install what is needed, build and run every test.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: deps configure build run test clean

deps:
	scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD) -G Ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/src/quillora

test: build
	scripts/run-tests $(BUILD)

clean:
	rm -rf $(BUILD)
