# Vellicor: one command to set up, build and run, one to set up, build and test.
BUILD ?= build
SANITIZE_BUILD ?= build-sanitize
TSAN_BUILD ?= build-tsan
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 20
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all setup build run package format test test-plain test-busy test-sanitize test-stress-sanitize test-tsan test-fuzz fuzz clean

all: build

setup:
	bash scripts/setup.sh

build: setup
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/app/vellicor

# The Debian package, $(BUILD)/vellicor_<version>_amd64.deb. ctest's package.Deb builds and
# checks one of its own, installing it with dpkg when run as root.
package: build
	cd $(BUILD) && cpack

test-plain: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) --timeout 600

# The plain suite on a busy machine: one process per core (BUSY) spins beside it meanwhile,
# started and ended by the target itself.
BUSY ?= $(shell nproc)
test-busy: build
	bash tests/support/busy-machine.sh $(BUSY) -- \
	  ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) --timeout 600

test-sanitize: setup
	cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=Debug -DVELLICOR_SANITIZE=ON $(CMAKE_FLAGS)
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	LSAN_OPTIONS=suppressions=$(CURDIR)/tests/support/lsan.supp \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir $(SANITIZE_BUILD) --output-on-failure -j $(JOBS) --timeout 900

# The dialog's stress test alone under the sanitizers (test-sanitize runs it too): 200 rounds
# through the notification area.
STRESS_TEST = ^dialog\.MainDlgStressX$$
test-stress-sanitize: setup
	cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=Debug -DVELLICOR_SANITIZE=ON $(CMAKE_FLAGS)
	cmake --build $(SANITIZE_BUILD) -j $(JOBS) --target vellicor_main_dlg_stress_x_tests
	LSAN_OPTIONS=suppressions=$(CURDIR)/tests/support/lsan.supp \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir $(SANITIZE_BUILD) --output-on-failure --timeout 1500 -R '$(STRESS_TEST)'

# The tests where the export routine's worker meets the dialog's controls, under
# ThreadSanitizer. Qt is not instrumented: what it does inside itself is left out of the
# analysis (ignore_noninstrumented_modules), our code stays in.
TSAN_TARGETS = vellicor_routine_tests vellicor_routine_ftp_tests vellicor_platform_qt_tests \
  vellicor_text_control_exit_probe vellicor_main_dlg_tests vellicor_routine_qt_tests \
  vellicor_publish_indicator_tests vellicor_RunControl_tests vellicor_headless_transcript_tests
TSAN_TESTS = ^(ExportRoutine|ExportRoutineFtp|QtTextControl|QtStatusLogView|RoutineOnQtControls|HeadlessTranscript)\.|^dialog\.(MainDlg|RunControl)$$|^shell\.PublishIndicator$$

test-tsan: setup
	cmake -S . -B $(TSAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DVELLICOR_TSAN=ON $(CMAKE_FLAGS)
	cmake --build $(TSAN_BUILD) -j $(JOBS) --target $(TSAN_TARGETS)
	TSAN_OPTIONS=ignore_noninstrumented_modules=1:suppressions=$(CURDIR)/tests/support/tsan.supp \
	  ctest --test-dir $(TSAN_BUILD) --output-on-failure -j $(JOBS) --timeout 900 -R '$(TSAN_TESTS)'

# Every fuzz target for FUZZ_SECONDS, starting from its seed corpus in fuzz/corpus/<target>.
fuzz: setup
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
	  -DCMAKE_CXX_COMPILER=clang++ -DVELLICOR_FUZZ=ON -DVELLICOR_BUILD_TESTS=OFF -DVELLICOR_BUILD_GUI=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	bash fuzz/run-all.sh $(FUZZ_BUILD)/fuzz $(FUZZ_SECONDS)

# Every fuzz target briefly, so that each test run fuzzes them all from their seeds.
TEST_FUZZ_SECONDS ?= 10
test-fuzz:
	$(MAKE) fuzz FUZZ_SECONDS=$(TEST_FUZZ_SECONDS)

test: test-plain test-sanitize test-tsan test-fuzz

# Every source file in the style of .clang-format.
format: setup
	git ls-files '*.cpp' '*.h' | xargs clang-format-16 -i --style=file

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) $(TSAN_BUILD) $(FUZZ_BUILD)
