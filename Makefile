# Entry points: `make run` plays the show, `make test` builds and runs every test.
BUILD        ?= build
BUILD_TYPE   ?= RelWithDebInfo
JOBS         ?= $(shell nproc)
FUZZ_SECONDS ?= 60
FUZZ_LONG_SECONDS ?= 600
SHELL        := /bin/bash

WEB_BUILD    ?= build-web
WEB_PORT     ?= 8070
# emcc's JavaScript optimiser needs Debian's node modules (acorn) on its path.
EMSCRIPTEN_ENV := NODE_PATH=/usr/share/nodejs

.PHONY: all deps configure build run headless test test-unit test-sanitize test-web fuzz fuzz-build \
        fuzz-run bench golden web web-serve clean

all: build

deps:
	@tools/setup/install-deps.sh

# The project's own builds stop on every warning (INTRO_WERROR); the option is off for
# anyone who configures with cmake directly.
$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DINTRO_WERROR=ON

# A build folder configured before the option existed is turned over to it as well.
configure: deps $(BUILD)/build.ninja
	@grep -q '^INTRO_WERROR:BOOL=ON' $(BUILD)/CMakeCache.txt || \
	    cmake -S . -B $(BUILD) -DINTRO_WERROR=ON

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# The show in a window with sound, from the shipped data files.
run: build
	$(BUILD)/intro --data assets

# The show without window or sound device, as fast as the machine goes.
headless: build
	$(BUILD)/intro --headless --data assets

# Every test: the unit and whole-show tests, again under AddressSanitizer and
# UndefinedBehaviorSanitizer, a short run of every fuzz target on its corpus, and the
# browser build in headless Chromium against the desktop build.
test: test-unit test-sanitize fuzz-run test-web

test-unit: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

test-sanitize: deps
	cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DINTRO_SANITIZE=ON -DINTRO_WERROR=ON \
	      -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g"
	cmake --build build-sanitize -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	    ctest --test-dir build-sanitize --output-on-failure -j $(JOBS)

build-fuzz/build.ninja:
	cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	      -DCMAKE_CXX_COMPILER=clang++ -DINTRO_FUZZ=ON

fuzz-build: deps build-fuzz/build.ninja
	cmake --build build-fuzz -j $(JOBS) --target fuzz_targets

# The long run: every fuzz target for FUZZ_LONG_SECONDS (ten minutes each by default).
fuzz:
	$(MAKE) fuzz-run FUZZ_SECONDS=$(FUZZ_LONG_SECONDS)

# Runs every fuzz target for FUZZ_SECONDS on a scratch copy of its seed corpus.
fuzz-run: fuzz-build
	@set -e; for target in build-fuzz/fuzz/*_fuzz; do \
	    [ -x "$$target" ] || continue; \
	    name=$$(basename $$target _fuzz); \
	    scratch=$$(mktemp -d); \
	    echo "fuzzing $$name for $(FUZZ_SECONDS) s"; \
	    seeds=fuzz/corpus/$$name; [ -d "$$seeds" ] || seeds=; \
	    rc=0; $$target -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 $$scratch \
	        $$seeds > $$scratch.log 2>&1 || rc=$$?; \
	    grep -E 'stat::number_of_executed_units|ERROR|SUMMARY' $$scratch.log || true; \
	    if [ $$rc -ne 0 ]; then tail -n 40 $$scratch.log; exit $$rc; fi; \
	    rm -rf $$scratch $$scratch.log; \
	done

# The show as a static site in $(WEB_BUILD)/site/: the page, intro.js, intro.wasm and the
# nine data files. libxmp for the browser is built once into $(WEB_BUILD)/libxmp/.
$(WEB_BUILD)/build.ninja:
	tools/web/build-libxmp.sh $(WEB_BUILD)/libxmp
	$(EMSCRIPTEN_ENV) emcmake cmake -S web -B $(WEB_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release \
	    -DLIBXMP_WASM=$(abspath $(WEB_BUILD))/libxmp

web: deps $(WEB_BUILD)/build.ninja
	tools/web/build-libxmp.sh $(WEB_BUILD)/libxmp
	$(EMSCRIPTEN_ENV) cmake --build $(WEB_BUILD) -j $(JOBS)

# Serves the site on this machine only: open http://127.0.0.1:$(WEB_PORT)/
web-serve: web
	@echo "The show: http://127.0.0.1:$(WEB_PORT)/  (Ctrl+C stops the server)"
	python3 -m http.server $(WEB_PORT) --bind 127.0.0.1 --directory $(WEB_BUILD)/site

test-web: build web
	python3 tests/web/browser_test.py --intro $(BUILD)/intro --site $(WEB_BUILD)/site --assets assets

bench: build
	$(BUILD)/benchmarks

# Writes the golden list again from this build (the hash of every frame of the shipped
# show and of its audio) and says which retraces changed: for a change of content or of
# an algorithm that is meant to change the show, never to make a failing test pass.
GOLDEN := tests/golden/frames.txt
golden: build
	@mkdir -p $(BUILD)/golden
	$(BUILD)/intro --headless --data assets --frame-hashes $(BUILD)/golden/hashes.txt \
	    --report $(BUILD)/golden/report.json > /dev/null
	@{ echo "# The shipped show (assets/) played headless, written by make golden; written again only when a change of the show is meant."; \
	   cat $(BUILD)/golden/hashes.txt; } > $(BUILD)/golden/frames.txt
	@if [ -f $(GOLDEN) ]; then \
	    rc=0; $(BUILD)/compare_frame_hashes $(GOLDEN) $(BUILD)/golden/frames.txt \
	        --report $(BUILD)/golden/report.json || rc=$$?; \
	    [ $$rc -le 1 ] || exit $$rc; \
	fi
	@cp $(BUILD)/golden/frames.txt $(GOLDEN)
	@echo "wrote $(GOLDEN)"

# Regenerates the shipped data files from their generators under tools/.
assets: configure
	cmake --build $(BUILD) -j $(JOBS) --target make_pictures make_meshes make_song
	$(BUILD)/make_pictures assets
	$(BUILD)/make_meshes assets
	$(BUILD)/make_song assets/vurider.s3m

clean:
	rm -rf $(BUILD) build-sanitize build-fuzz $(WEB_BUILD)
