# Trevix: `make run` builds and starts the program, `make test` builds and runs every test, `make bench` runs the
# benchmarks beside their peers. Each installs the Debian packages it needs first.
#   make test SANITIZE=address,undefined   tests under AddressSanitizer and UBSan (build-address-undefined/)
#   make test SANITIZE=thread LABEL=threads tests that start threads, under ThreadSanitizer (CI adds
#                                          LABEL_EXCLUDE=long: all but those that take minutes each there)
#   make test LABEL=name                   only the tests carrying that CTest label
#   make test LABEL_EXCLUDE=gui            all but the tests carrying that label (gui: the window tests)
#   TREVIX_NO_SKIPS=1 make test            a skipped test fails the run (CI sets it)
#   make fuzz                              libFuzzer targets with clang (build-fuzz/), started by hand

JOBS     ?= $(shell nproc)
SANITIZE ?=
ifeq ($(SANITIZE),)
  BUILD_DIR  ?= build
  BUILD_TYPE ?= Release
  CMAKE_EXTRA ?=
else
  BUILD_DIR  ?= build-$(subst $(comma),-,$(SANITIZE))
  BUILD_TYPE ?= RelWithDebInfo
  CMAKE_EXTRA ?= -DTREVIX_SANITIZE=$(SANITIZE) -DTREVIX_BENCH=OFF
endif
comma := ,

# Without a display the tests that open windows run under a virtual X server.
ifeq ($(DISPLAY),)
  XRUN := xvfb-run -a -s "-screen 0 1280x1024x24"
else
  XRUN :=
endif

# ThreadSanitizer cannot map its shadow memory under this kernel's address-space randomisation.
ifneq ($(findstring thread,$(SANITIZE)),)
  XRUN += setarch $(shell uname -m) -R
endif

# Seconds a test may take. Under ThreadSanitizer the window tests that drive a whole extraction run about 25 times
# slower than in a release build (about 1,400 s for the in/out extraction).
ifneq ($(findstring thread,$(SANITIZE)),)
  TEST_TIMEOUT ?= 2400
else
  TEST_TIMEOUT ?= 600
endif

.PHONY: deps configure build run test bench fuzz clean

deps:
	@./tools/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_EXTRA) > /dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

# PHOTO=path opens that photo in an editor page at start.
PHOTO ?=
run: build
	@cd $(BUILD_DIR)/bin && $(XRUN) ./Trevix $(if $(PHOTO),-o "$(abspath $(PHOTO))",)

# Tests of one CTest label only (LABEL=threads: the test binaries that start threads), or all but one label's
# (LABEL_EXCLUDE=gui: all but the window tests, which need an X server).
LABEL ?=
LABEL_EXCLUDE ?=
CTEST_ARGS := --output-on-failure -j $(JOBS) --timeout $(TEST_TIMEOUT) $(if $(LABEL),-L $(LABEL),) \
  $(if $(LABEL_EXCLUDE),-LE $(LABEL_EXCLUDE),)

test: build
	@cd $(BUILD_DIR) && $(XRUN) $(CURDIR)/tools/run-ctest.sh $(CTEST_ARGS)

bench: deps
	@./tools/install-bench-deps.sh
	@cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTREVIX_BENCH_PEERS=ON > /dev/null
	@cmake --build build-bench -j $(JOBS)
	@for b in build-bench/bin/*Bench; do echo "== $$b"; $$b || exit 1; done

fuzz: deps
	@cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
	  -DCMAKE_CXX_COMPILER=clang++ -DTREVIX_FUZZ=ON -DTREVIX_SANITIZE=address,undefined -DTREVIX_BENCH=OFF > /dev/null
	@cmake --build build-fuzz -j $(JOBS)
	@echo "Fuzz targets are in build-fuzz/bin (run e.g. build-fuzz/bin/JpegFuzz -max_total_time=300)"

clean:
	@rm -rf build build-* 
