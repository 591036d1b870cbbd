#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer under
# build-asan/ and runs the whole test suite there. Any finding fails the run: UBSan
# does not recover, ASan and LeakSanitizer stop with an error. Extra CMake options
# pass through; PALIMAR_ASAN_BUILD_DIR picks another folder.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${PALIMAR_ASAN_BUILD_DIR:-build-asan}
here=$PWD

# The test programs run while building too (test discovery), so the options are set
# before the build.
export ASAN_OPTIONS="detect_leaks=1:strict_init_order=1:check_initialization_order=1:detect_stack_use_after_return=1:abort_on_error=0:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$here/scripts/sanitizers/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

# -O1 keeps the suite fast enough; assertions stay on (no NDEBUG); -g1 gives the
# findings file and line.
cmake -S . -B "$build_dir" -G Ninja -DPALIMAR_SANITIZE=ON -DPALIMAR_BUILD_BENCH=OFF \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" "$@" >/dev/null
cmake --build "$build_dir" -j"$(nproc)"
export QT_QPA_PLATFORM=offscreen
# Memory bounds in the end-to-end tests do not hold under the sanitizers' allocator.
export PALIMAR_SANITIZED=1
ctest --test-dir "$build_dir" --output-on-failure -j"$(nproc)" --timeout 600 -E '^app_'
# The window's tests load Qt WebEngine, whose Chromium deletes some objects through a
# base of another size (allocation and deletion both inside libQt6WebEngineCore).
# ASan cannot suppress that by library, so the check is off for the window's programs alone.
ASAN_OPTIONS="$ASAN_OPTIONS:new_delete_type_mismatch=0" \
  ctest --test-dir "$build_dir" --output-on-failure --timeout 600 -R '^app_' -E '^app_close_under_x$'
# The close test runs the whole window under a real X server and lets it exit: the
# libraries it loads there (D-Bus, the GL driver) keep small buffers to the end and are
# gone before LeakSanitizer looks, so their traces cannot be named. Leak checking is off
# for that one program; everything else ASan and UBSan check stays on.
ASAN_OPTIONS="$ASAN_OPTIONS:new_delete_type_mismatch=0:detect_leaks=0" \
  ctest --test-dir "$build_dir" --output-on-failure --timeout 600 -R '^app_close_under_x$'
