#!/usr/bin/env bash
# Builds the libFuzzer programs with clang under build-fuzz/ and runs each for a
# bounded time (PALIMAR_FUZZ_SECONDS, default 60) from its seeds in fuzz/corpus/.
# New inputs go to build-fuzz/corpus/, a crashing one to build-fuzz/findings/; the
# seeds in the repository are only read. Names of programs to run may be given.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${PALIMAR_FUZZ_BUILD_DIR:-build-fuzz}
seconds=${PALIMAR_FUZZ_SECONDS:-60}
fuzzers=("$@")
[ ${#fuzzers[@]} -gt 0 ] || fuzzers=(picture_loader_fuzzer request_parser_fuzzer)

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" -DCMAKE_CXX_COMPILER=clang++ "${launcher[@]}" \
      -DPALIMAR_BUILD_FUZZ=ON -DPALIMAR_BUILD_GUI=OFF -DPALIMAR_BUILD_TESTS=OFF \
      -DPALIMAR_BUILD_BENCH=OFF >/dev/null
cmake --build "$build_dir" -j"$(nproc)" --target "${fuzzers[@]}"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/scripts/sanitizers/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
status=0
for fuzzer in "${fuzzers[@]}"; do
  corpus="$build_dir/corpus/$fuzzer"
  findings="$build_dir/findings"
  mkdir -p "$corpus" "$findings"
  echo "== $fuzzer: ${seconds} s" >&2
  # A picture that keeps a decoder busy for a minute counts as a finding too (the first
  # SVG with text takes seconds: the font database is read then).
  if ! "$build_dir/fuzz/$fuzzer" -max_total_time="$seconds" -timeout=60 -rss_limit_mb=2048 \
        -max_len=20480 -print_final_stats=1 -artifact_prefix="$findings/$fuzzer-" \
        "$corpus" "fuzz/corpus/$fuzzer" 2>"$build_dir/$fuzzer.log"; then
    tail -n 60 "$build_dir/$fuzzer.log" >&2
    shopt -s nullglob
    echo "== $fuzzer found a fault:" "$findings/$fuzzer"-{crash,leak,timeout,oom}-* >&2
    status=1
  else
    grep -E '^(#[0-9]+.*DONE|stat::number_of_executed_units|stat::peak_rss_mb)' \
      "$build_dir/$fuzzer.log" >&2 || true
  fi
done
exit $status
