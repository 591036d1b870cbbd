#!/usr/bin/env bash
# Runs clang-tidy (.clang-tidy) over the sources of src/ and tools/ with every warning
# an error. It needs only a configured build folder with a compile database
# (build-tidy/, configured with clang so that every flag is one clang-tidy knows);
# nothing is compiled. Files to check may be given instead of all.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${PALIMAR_TIDY_BUILD_DIR:-build-tidy}
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=clang++ \
      -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DPALIMAR_BUILD_BENCH=OFF >/dev/null
files=("$@")
[ ${#files[@]} -gt 0 ] || mapfile -t files < <(git ls-files 'src/*.cpp' 'tools/*.cpp')
log="$build_dir/clang-tidy.log"
status=0
printf '%s\n' "${files[@]}" |
  xargs -P"$(nproc)" -n4 clang-tidy -p "$build_dir" --quiet --warnings-as-errors='*' >"$log" 2>&1 ||
  status=$?
# clang-tidy counts the warnings it hid in system headers; only the findings matter.
grep -v -E '^[0-9]+ warnings?( and [0-9]+ errors?)? (generated|treated as errors)|^Suppressed [0-9]+ warnings|^Use -header-filter' \
  "$log" >&2 || true
[ $status -eq 0 ] && echo "clang-tidy: ${#files[@]} files clean" >&2
exit $status
