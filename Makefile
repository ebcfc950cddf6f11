# The two entry points a new user needs: `make demo` and `make check` (see README.md).
# Everything they need is installed by scripts/install-deps.sh.

JOBS ?= $(shell nproc)
B64 := build/x64
B32 := build/x86
BSAN := build/san
BFUZZ := build/fuzz
BTSAN := build/tsan
BFUZZCHECK := build/fuzz-check
# ccache reads $NAME and ${NAME} in a setting as environment variables and has no way to write a
# dollar of its own: each dollar of the clone's folder goes in as ${VELMORA_DOLLAR}, which holds one.
export VELMORA_DOLLAR := $$
export CCACHE_BASEDIR := $(subst $$,$${VELMORA_DOLLAR},$(CURDIR))
export CCACHE_NOHASHDIR := 1

# A folder whose name CMake or Ninja cannot take is named, with the character, before anything
# else runs (installing, configuring), rather than half-way through the configuration.
ifneq ($(filter-out deps clean checklayers,$(or $(MAKECMDGOALS),all)),)
  folder_fault := $(shell ./scripts/check-folder.sh)
  ifneq ($(folder_fault),)
    $(error $(folder_fault))
  endif
endif

CONFIGURE = cmake -S . -G Ninja -Wno-dev
CONF64 = -B $(B64)
CONF32 = -B $(B32) -DVELMORA_M32=ON
CONFSAN = -B $(BSAN) -DVELMORA_SANITIZE=ON -DCMAKE_BUILD_TYPE=Sanitize

.PHONY: all deps build64 build32 buildbench buildsan buildtsan check checklayers check64 check32 checksan checktsan checkfuzz demo serve fuzz bench clean

all: build64

deps:
	@./scripts/install-deps.sh

# What a deployment runs: the host, the registration program and the library (README, "Under a
# web server of your own"). build64, build32, demo and serve build these and nothing else; the
# checks build their tests, and bench its benchmarks.
RUN64 := velmora-host velmora-regsvr Velmora64
RUN32 := velmora-host velmora-regsvr Velmora32

build64: deps
	@$(CONFIGURE) $(CONF64) >/dev/null
	cmake --build $(B64) -j$(JOBS) --target $(RUN64)

build32: deps
	@$(CONFIGURE) $(CONF32) >/dev/null
	cmake --build $(B32) -j$(JOBS) --target $(RUN32)

# Everything of the 64-bit configuration, the benchmarks (bench, bench/compare.sh) among it.
buildbench: deps
	@$(CONFIGURE) $(CONF64) >/dev/null
	cmake --build $(B64) -j$(JOBS)

buildsan: deps
	@$(CONFIGURE) $(CONFSAN) >/dev/null
	cmake --build $(BSAN) -j$(JOBS)

# Each check builds what its ctest runs (velmora_check), not the benchmarks.
check64: deps
	@$(CONFIGURE) $(CONF64) >/dev/null
	cmake --build $(B64) -j$(JOBS) --target velmora_check
	cd $(B64) && ctest --output-on-failure -j$(JOBS)

check32: deps
	@$(CONFIGURE) $(CONF32) >/dev/null
	cmake --build $(B32) -j$(JOBS) --target velmora_check
	cd $(B32) && ctest --output-on-failure -j$(JOBS)

# intercept_tls_get_addr=0: the leak checker of g++ 12 guesses the bounds of a library's thread-local
# block from the 16 bytes before it whenever glibc's allocation of the block lands 16 bytes into a
# page (one time in 256 for a small block), reads garbage there, and crashes at exit ("Tracer
# caught signal 11"), so a change anywhere that shifts the program's allocations can break an
# unrelated test. Without the interception the blocks are still found, through the thread's
# table of them, as the allocations they are. The path of the suppressions reaches the shell as the
# value of a variable, never as text of the command, and the sanitizers in double quotes, so that
# the clone's folder may hold blanks, colons, $(...) or an apostrophe.
checksan: deps
	@$(CONFIGURE) $(CONFSAN) >/dev/null
	cmake --build $(BSAN) -j$(JOBS) --target velmora_check
	supp="$$PWD/tests/lsan.supp" && cd $(BSAN) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  LSAN_OPTIONS="suppressions=\"$$supp\"" \
	  ctest --output-on-failure -j$(JOBS)

# The concurrency test (eight objects on eight threads) under ThreadSanitizer; not part of check.
buildtsan: deps
	@$(CONFIGURE) -B $(BTSAN) -DVELMORA_TSAN=ON -DCMAKE_BUILD_TYPE=Sanitize >/dev/null
	cmake --build $(BTSAN) -j$(JOBS) --target tests_server

checktsan: buildtsan
	cd $(BTSAN) && TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 ./tests/tests_server --gtest_filter='Concurrency.*'

# The fuzz targets compiled with clang and libFuzzer as `make fuzz` builds them (unoptimised, which
# is cheap), each run once over its seed corpus: the g++ builds replay the corpora under ctest, and
# this keeps the libFuzzer build from rotting unseen. It builds the fuzz targets and the libraries
# they link, not the host and the deliverable, which no fuzz target runs.
checkfuzz: deps
	@CC=clang CXX=clang++ $(CONFIGURE) -B $(BFUZZCHECK) -DVELMORA_FUZZ=ON -DCMAKE_BUILD_TYPE=FuzzCheck >/dev/null
	cmake --build $(BFUZZCHECK) -j$(JOBS) --target velmora_check
	@for t in $(BFUZZCHECK)/fuzz/fuzz_*; do \
	  name=$${t##*/fuzz_}; \
	  $$t -runs=0 fuzz/corpus/$$name >$(BFUZZCHECK)/$$name.log 2>&1 || { cat $(BFUZZCHECK)/$$name.log; exit 1; }; \
	done; echo "fuzz targets: built with clang, every corpus run"

# Includes point down the layers only, and each CMakeLists.txt names the libraries its files
# include (reads the sources; no build needed).
checklayers:
	@./scripts/check-layers.sh

# The layers, every test of the three configurations, fuzz corpus replays included (ctest label
# "fuzz"), and the clang build of the fuzz targets.
check: checklayers check64 check32 checksan checkfuzz

# The demo runs the host, the registration program and the 64-bit library: it builds those, and
# none of the tests, fuzz targets and benchmarks.
demo: deps
	@$(CONFIGURE) $(CONF64) >/dev/null
	cmake --build $(B64) -j$(JOBS) --target $(RUN64)
	@./scripts/demo.sh $(B64)

# The pages of examples/web under lighttpd on 127.0.0.1 until Ctrl-C, on port $PORT (8080 unless
# set). PORT reaches serve.sh through the environment, as it was given (make passes one from its
# command line on too), never as text of the command, which the shell would read.
serve: build64
	@./scripts/serve.sh $(B64)

# Real fuzzing with clang's libFuzzer: make fuzz, then e.g. build/fuzz/fuzz/fuzz_bmp fuzz/corpus/bmp
fuzz: deps
	@CC=clang CXX=clang++ $(CONFIGURE) -B $(BFUZZ) -DVELMORA_FUZZ=ON >/dev/null
	cmake --build $(BFUZZ) -j$(JOBS)

bench: buildbench
	@ls $(B64)/bench/bench_* 2>/dev/null | while read b; do echo "== $$b"; $$b; done

clean:
	rm -rf build out
