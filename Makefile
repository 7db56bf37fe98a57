# The project's commands. `make run` starts the client; `make test` installs, builds and runs every test.
BUILD ?= build
SAN_BUILD ?= build-sanitize
BENCH_BUILD ?= build-bench
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: deps configure build test sanitize bench run fuzz clean

deps:
	@bash scripts/deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 300

sanitize: deps
	@cmake -S . -B $(SAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DHUB_SANITIZE=ON $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(SAN_BUILD) -j $(JOBS)
	@# intercept_tls_get_addr=0: the leak checker's record of loaded libraries' dynamic TLS can hold a bogus block,
	@# which crashes its scan at exit; the blocks are still found as heap blocks reachable from each thread.
	@cd $(SAN_BUILD) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0 UBSAN_OPTIONS=print_stacktrace=1 \
		ctest --output-on-failure -j $(JOBS) --timeout 600

bench: deps
	@cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DHUB_BENCH=ON $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BENCH_BUILD) -j $(JOBS)
	@for b in $$(find $(BENCH_BUILD)/bench -type f -name 'bench_*' -perm -u+x | sort); do \
		echo "== $$b"; HUB_RESOURCES=$(CURDIR)/content/resources $$b --benchmark_min_time=0.2 || exit 1; done

run: build
	@bash scripts/run-demo.sh $(BUILD)

# libFuzzer targets (clang): build-fuzz/fuzz/<name>/fuzz_<name>, each run FUZZ_SECONDS from its seeds in
# fuzz/<name>/corpus; new inputs go to build-fuzz/corpus/<name>, a crashing input to build-fuzz/fuzz/<name>/.
FUZZ_SECONDS ?= 20
FUZZERS := $(patsubst fuzz/%/CMakeLists.txt,%,$(wildcard fuzz/*/CMakeLists.txt))
fuzz: deps
	@CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHUB_FUZZ=ON $(CMAKE_FLAGS) >/dev/null
	@cmake --build build-fuzz -j $(JOBS) --target $(addprefix fuzz_,$(FUZZERS))
	@for n in $(FUZZERS); do echo "== fuzz_$$n"; mkdir -p build-fuzz/corpus/$$n; \
		HUB_RESOURCES=$(CURDIR)/content/resources build-fuzz/fuzz/$$n/fuzz_$$n -max_total_time=$(FUZZ_SECONDS) \
		-artifact_prefix=build-fuzz/fuzz/$$n/ build-fuzz/corpus/$$n fuzz/$$n/corpus >build-fuzz/fuzz/$$n/run.log 2>&1 \
		|| { tail -n 60 build-fuzz/fuzz/$$n/run.log; exit 1; }; grep -m1 'Done' build-fuzz/fuzz/$$n/run.log; done

clean:
	@rm -rf $(BUILD) $(SAN_BUILD) $(BENCH_BUILD) build-fuzz
