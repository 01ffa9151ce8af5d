# The two entry points of a fresh machine (run as root on Debian):
#   make demo   installs what the build needs, builds, writes the example scene, reads it and
#               imports it into a new document saved as $(BUILD)/examples/House.doc, and
#               exports it as glTF 2.0 to $(BUILD)/examples/House.glb
#   make test   installs what the build needs, builds and runs every test
BUILD ?= build
BUILD_TYPE ?= RelWithDebInfo
EXAMPLE := $(BUILD)/examples/House.TALVO
DEMO_DOC := $(BUILD)/examples/House.doc
DEMO_GLB := $(BUILD)/examples/House.glb

# Debian packages the build, the tests and the benchmarks need.
PACKAGES := cmake ninja-build g++ make libgtest-dev libgmock-dev libbenchmark-dev \
            nlohmann-json3-dev libcli11-dev libpng-dev libtiff-dev zlib1g-dev libassimp-dev \
            libmeshoptimizer-dev libtinygltf-dev \
            libcurl4-openssl-dev libssl-dev

.PHONY: all deps configure build test test-asan demo bench check-blender fuzz clean

all: build

deps:
	@missing=""; \
	for p in $(PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "install ok installed" || missing="$$missing $$p"; \
	done; \
	command -v npm >/dev/null 2>&1 || missing="$$missing nodejs npm"; \
	if [ -n "$$missing" ]; then \
	  echo "Installing Debian packages:$$missing"; \
	  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $$missing; \
	fi

configure: deps
	@test -f $(BUILD)/build.ninja || cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE)

build: configure
	cmake --build $(BUILD)

test: build
	cd $(BUILD) && ctest --output-on-failure -j2

# The whole test suite built with AddressSanitizer (leaks included) and
# UndefinedBehaviorSanitizer, the plug-in and the host libraries too; any report fails it.
ASAN_BUILD ?= $(BUILD)-asan
SANITIZE := -fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=all -fno-omit-frame-pointer

# -O1 -g1: quicker to build than the usual -O2 -g, and still fast enough to run every sweep.
test-asan: deps
	@test -f $(ASAN_BUILD)/build.ninja || cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
	  -DTALVO_BENCH=OFF \
	  -DCMAKE_C_FLAGS="$(SANITIZE)" -DCMAKE_CXX_FLAGS="$(SANITIZE)" \
	  -DCMAKE_EXE_LINKER_FLAGS="$(SANITIZE)" -DCMAKE_SHARED_LINKER_FLAGS="$(SANITIZE)" \
	  -DCMAKE_MODULE_LINKER_FLAGS="$(SANITIZE)"
	cmake --build $(ASAN_BUILD)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest --output-on-failure -j2

demo: build
	@mkdir -p $(dir $(EXAMPLE))
	$(BUILD)/tools/scenegen/scenegen example $(EXAMPLE)
	$(BUILD)/talvo --prefs $(BUILD)/demo-prefs inspect $(EXAMPLE)
	$(BUILD)/talvo --prefs $(BUILD)/demo-prefs --documents $(BUILD)/demo-documents import $(EXAMPLE) --mode new -o $(DEMO_DOC)
	$(BUILD)/talvo export $(DEMO_DOC) $(DEMO_GLB)

bench: build
	$(BUILD)/bench/loader_bench
	$(BUILD)/bench/tables_bench
	$(BUILD)/bench/modeling_bench
	$(BUILD)/bench/import_bench
	$(BUILD)/bench/export_bench

# Exports generated scenes as glTF and checks that Blender's glTF importer makes the mesh
# objects, triangles, materials, lights and cameras the documents hold (POLYGONS sets the
# size of the big scene).
BLENDER_PACKAGES := blender python3-numpy

check-blender: build
	@missing=""; \
	for p in $(BLENDER_PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "install ok installed" || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing Debian packages:$$missing"; \
	  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $$missing; \
	fi
	bash tools/gltf-check/check_blender.sh $(BUILD)

# libFuzzer targets (tests/fuzz) in a tree of their own, built with clang, every library
# instrumented for coverage, AddressSanitizer (leaks included) and
# UndefinedBehaviorSanitizer. fuzz_seeds writes each target's seeds into
# $(FUZZ_BUILD)/fuzz-corpus/<target>/, where the inputs each run finds are kept too; then
# each target runs SECONDS seconds, one after another. A finding fails it, with the input
# in $(FUZZ_BUILD)/fuzz-artifacts/ and the whole output in $(FUZZ_BUILD)/fuzz-logs/.
FUZZ_PACKAGES := clang-14 libclang-rt-14-dev
FUZZ_BUILD ?= build-fuzz
SECONDS ?= 60
FUZZ_SANITIZE := -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer
FUZZ_LINK := -fsanitize=address,undefined
# target:max_len (bytes) pairs: scene files and documents are larger than keys and version files.
FUZZ_TARGETS := fuzz_scene_reader:65536 fuzz_parameter_key:512 fuzz_version_file:4096 \
                fuzz_document_file:262144 fuzz_import:65536
FUZZ_TIMEOUT ?= 10

fuzz: deps
	@missing=""; \
	for p in $(FUZZ_PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "install ok installed" || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing Debian packages:$$missing"; \
	  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $$missing; \
	fi
	@test -f $(FUZZ_BUILD)/build.ninja || cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DTALVO_FUZZ=ON -DTALVO_BENCH=OFF -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
	  -DCMAKE_C_FLAGS="$(FUZZ_SANITIZE)" -DCMAKE_CXX_FLAGS="$(FUZZ_SANITIZE)" \
	  -DCMAKE_EXE_LINKER_FLAGS="$(FUZZ_LINK)" -DCMAKE_SHARED_LINKER_FLAGS="$(FUZZ_LINK)" \
	  -DCMAKE_MODULE_LINKER_FLAGS="$(FUZZ_LINK)"
	cmake --build $(FUZZ_BUILD) --target fuzz_all -j2
	$(FUZZ_BUILD)/tests/fuzz/fuzz_seeds $(FUZZ_BUILD)/fuzz-corpus
	@mkdir -p $(FUZZ_BUILD)/fuzz-logs $(FUZZ_BUILD)/fuzz-artifacts; failed=""; \
	for t in $(FUZZ_TARGETS); do \
	  name=$${t%%:*}; maxlen=$${t##*:}; log=$(FUZZ_BUILD)/fuzz-logs/$$name.log; \
	  echo "== $$name: $(SECONDS) s"; \
	  if UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 $(FUZZ_BUILD)/tests/fuzz/$$name \
	       -max_total_time=$(SECONDS) -max_len=$$maxlen -rss_limit_mb=2048 -timeout=$(FUZZ_TIMEOUT) \
	       -print_final_stats=1 -artifact_prefix=$(FUZZ_BUILD)/fuzz-artifacts/$$name- \
	       $(FUZZ_BUILD)/fuzz-corpus/$$name > $$log 2>&1; then \
	    grep -E '^#[0-9]+[[:space:]]+DONE' $$log | tail -1; \
	    grep -E '^stat::number_of_executed_units|^stat::peak_rss_mb' $$log; \
	  else \
	    tail -60 $$log; failed="$$failed $$name"; \
	  fi; \
	done; \
	if [ -n "$$failed" ]; then echo "fuzz: findings in$$failed (see $(FUZZ_BUILD)/fuzz-logs/)"; exit 1; fi

clean:
	rm -rf $(BUILD)
