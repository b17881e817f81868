#!/usr/bin/env bash
# Runs every libFuzzer program of a sanitizer build for a bounded time over its inputs, several at
# once. The build lists its targets in fuzz-targets.txt (the name, then the folders of its inputs,
# tab-separated). New inputs that reach new code go into <build>/corpus/<target>, so later runs
# start from them. A crash fails the run after the target's report; every target's last lines are
# printed as it ends.
# usage: run-fuzz.sh BUILD_DIR SECONDS_PER_TARGET PARALLEL_RUNS
set -euo pipefail

build=$(cd "$1" && pwd)
seconds=$2
parallel=$3
list="$build/fuzz-targets.txt"

if [ ! -s "$list" ]; then
  echo "run-fuzz.sh: $list lists no fuzz targets (configure with KFM_FUZZ=ON and clang)" >&2
  exit 1
fi

fuzz_one() {
  local build=$1 seconds=$2 line=$3
  local target inputs
  IFS=$'\t' read -r -a fields <<<"$line"
  target=${fields[0]}
  inputs=("${fields[@]:1}")
  local existing=()
  for dir in "${inputs[@]}"; do
    [ -d "$dir" ] && existing+=("$dir")
  done
  mkdir -p "$build/corpus/$target"
  local log="$build/$target.log" status=0
  "$build/bin/$target" -max_total_time="$seconds" -rss_limit_mb=1024 -print_final_stats=1 \
    -artifact_prefix="$build/$target-" "$build/corpus/$target" "${existing[@]}" \
    >"$log" 2>&1 || status=$?
  if [ "$status" -ne 0 ]; then
    echo "== $target failed ($status); the input is beside the log as $build/$target-*"
    tail -n 60 "$log"
    return 1
  fi
  echo "== $target: $(grep -m1 'stat::number_of_executed_units' "$log" | awk '{print $2}') inputs" \
       "in ${seconds} s ($(grep -m1 'stat::peak_rss_mb' "$log" | awk '{print $2}') MB peak)"
}
export -f fuzz_one

# What Qt and the desktop tools write (settings, caches, sockets) stays inside the build.
for folder in config data cache runtime; do mkdir -p "$build/test-home/$folder"; done
chmod 700 "$build/test-home/runtime"
export XDG_CONFIG_HOME="$build/test-home/config" XDG_DATA_HOME="$build/test-home/data" \
  XDG_CACHE_HOME="$build/test-home/cache" XDG_RUNTIME_DIR="$build/test-home/runtime"

echo "Fuzzing $(wc -l <"$list") targets for ${seconds} s each, ${parallel} at a time"
tr '\n' '\0' <"$list" | xargs -0 -P "$parallel" -I{} bash -c 'fuzz_one "$@"' _ "$build" "$seconds" {}
