# Carryover: the two commands of the README, plus the sanitizer run of CI.
#   make test       install missing packages, build, run every test
#   make test-asan  the same in a Debug build under ASan and UBSan
#   make run        build the program alone and start it on the demo installation
#   make bench      build and run the benchmarks
#   make fuzz       build the fuzz targets with clang's libFuzzer and the
#                   sanitizers and run each for FUZZ_SECONDS (not part of test)
JOBS ?= $(shell nproc)
BUILD ?= build
ASAN_BUILD ?= build-asan
CTEST_FLAGS ?= --output-on-failure -j$(JOBS) --timeout 600
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 600
FUZZ_TARGETS ?= ini_text text_decode import_line pair_import ast_file variables_file fits_file star_data \
  area_catalog atlas2 planetary_file astrometry_result chart_backup aavso_set double_star_file profile \
  equipment_list export_group

.PHONY: all deps build test build-asan test-asan run bench fuzz clean

all: build

deps:
	@tools/install-deps

$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j$(JOBS)

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest $(CTEST_FLAGS)

$(ASAN_BUILD)/build.ninja: | deps
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVXL_SANITIZE=ON -DVXL_BUILD_BENCH=OFF

build-asan: deps $(ASAN_BUILD)/build.ninja
	cmake --build $(ASAN_BUILD) -j$(JOBS)

test-asan: build-asan
	cd $(ASAN_BUILD) && QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest $(CTEST_FLAGS)

# The program alone: tests and benchmarks are not built for a run.
run: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j$(JOBS) --target carryover
	tools/run-demo $(BUILD)

# Every benchmark program runs once and writes its figures to
# $(BUILD)/bench-results; the summary then prints the speed table as ratios.
bench: build
	@rm -rf $(BUILD)/bench-results && mkdir -p $(BUILD)/bench-results
	@for b in $(BUILD)/bench/bench_*; do [ -x "$$b" ] && "$$b" \
	  --benchmark_out=$(BUILD)/bench-results/$$(basename $$b).json --benchmark_out_format=json; done; true
	@tools/bench-summary $(BUILD)/bench-results

# Each target starts from its committed corpus (tests/fuzz/corpus/<name>) and
# keeps what it finds in $(FUZZ_BUILD)/corpus/<name>; a crash, leak or hang
# (10 s per input) stops it and leaves the input in $(FUZZ_BUILD)/findings/.
fuzz:
	@tools/install-deps --fuzz
	cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVXL_FUZZ=ON \
	  -DVXL_BUILD_BENCH=OFF -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
	cmake --build $(FUZZ_BUILD) -j$(JOBS) --target fuzz_targets
	@for t in $(FUZZ_TARGETS); do \
	  mkdir -p $(FUZZ_BUILD)/corpus/$$t $(FUZZ_BUILD)/findings/$$t; \
	  echo "== fuzz_$$t for $(FUZZ_SECONDS) s"; \
	  QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  $(FUZZ_BUILD)/tests/fuzz/fuzz_$$t -max_total_time=$(FUZZ_SECONDS) -timeout=10 -rss_limit_mb=2048 \
	    -artifact_prefix=$(FUZZ_BUILD)/findings/$$t/ -print_final_stats=1 \
	    $(FUZZ_BUILD)/corpus/$$t tests/fuzz/corpus/$$t || exit 1; \
	done

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
