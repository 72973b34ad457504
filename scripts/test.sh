#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what is missing (every group of scripts/install-deps.sh), builds Sorvel with its tests
# and runs every test through ctest: first as built for users, then once more built with
# AddressSanitizer (leaks included) and UndefinedBehaviorSanitizer, where any report fails the test
# that caused it. Both builds come from CMakePresets.json ("test" in build/test, "asan" in
# build/asan), with warnings as errors. Once per run besides: the Debian package (built twice and
# compared, lintian, unpacked and checked as installed; the two programs built once more with a
# packager's own folders) and the arm64 cross check. Exits non-zero on any failure.
#
# Order: the tests that start a sound server (label "sound") play and record in real time and
# leave the processor mostly idle, so the builds that do not wait on them run beside them, at the
# lowest priority (nice 19) so that no recording waits for the processor: the sanitizer build
# beside the first build's tests, the package and the arm64 check beside the sanitizer build's.
# Their output is shown when each ends; build/stage-times.txt lists every stage's time.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
SECONDS=0
mkdir -p build
times=$PWD/build/stage-times.txt
: >"$times"
background_pids=()

# Runs one stage ("name" command...) and records its time and the processor time of its commands
# (which, next to the time, shows how much the machine was shared); a stage that fails is recorded
# as such on the way out. `finish` runs in this shell, to wait for its own jobs.
current_stage=
stage() {
  current_stage=$1 stage_start=$SECONDS stage_cpu=-
  shift
  echo "== $current_stage"
  if [ "$1" = finish ]; then
    local waited=0
    "$@" || waited=$?
    if [ "$waited" -ne 0 ]; then
      record_stage " (failed, exit status $waited)"
      return "$waited"
    fi
    record_stage ""
    return
  fi
  # The commands run with errexit in a subshell of their own, whose status is taken with errexit
  # off here: called from soft_stage, they would otherwise run on past their first failure.
  local cpu_file status errexit=false
  cpu_file=$(mktemp)
  [[ $- == *e* ]] && errexit=true
  set +e
  (set -e; "$@"; times >"$cpu_file")
  status=$?
  ! $errexit || set -e
  stage_cpu=$(awk 'END { for (i = 1; i <= 2; i++) { split($i, t, "m"); s += t[1] * 60 + t[2] }
                        if (NR) printf "%d s", s; else printf "-" }' "$cpu_file")
  rm -f "$cpu_file"
  if [ "$status" -ne 0 ]; then
    record_stage " (failed, exit status $status)"
    return "$status"
  fi
  record_stage ""
}
# A stage whose failure is noted and the run goes on, so that one run shows every failing test.
soft_stage() {
  set +e
  stage "$@"
  local status=$?
  set -e
  [ "$status" -eq 0 ] || failures+=("$1")
}
failures=()
record_stage() {
  printf '%5d s  %8s  %s%s\n' $((SECONDS - stage_start)) "$stage_cpu" "$current_stage" "$1" >>"$times"
  current_stage=
}

# Starts stages beside the run at the lowest priority, in a process group of their own, with their
# output in build/LOG.log: background LOG "name" command [-- "name" command...], LOG a shell name.
# Their times are recorded as each ends; `finish LOG` waits for them.
background() {
  local log=$1
  shift
  set -m
  (
    renice -n 19 -p "$BASHPID" >/dev/null
    trap '[ -z "$current_stage" ] || record_stage " (failed)"' EXIT
    while [ $# -gt 0 ]; do
      local name=$1 command=()
      shift
      while [ $# -gt 0 ] && [ "$1" != -- ]; do command+=("$1"); shift; done
      [ $# -gt 0 ] && shift
      stage "$name (beside)" "${command[@]}"
    done
  ) >"build/$log.log" 2>&1 &
  background_pids+=($!)
  declare -g "pid_$log=$!"
  set +m
  echo "== started beside the run (output in build/$log.log): $log"
}

# Waits for the stages started as LOG, shows their output, and fails if any of them failed.
finish() {
  local pid_name="pid_$1" status=0
  local pid=${!pid_name}
  # Nothing else runs now: the stages beside get back their full share (root may raise it).
  renice -n 0 -g "$pid" >/dev/null 2>&1 || true
  wait "$pid" || status=$?
  local others=() other
  for other in "${background_pids[@]}"; do [ "$other" = "$pid" ] || others+=("$other"); done
  background_pids=("${others[@]}")
  echo "== output of $1 (beside the run), exit status $status"
  cat "build/$1.log"
  return "$status"
}

# Ends whatever still runs beside (after a failure) and lists the stages' times.
on_exit() {
  local status=$? pid
  [ -z "$current_stage" ] || record_stage " (failed)"
  for pid in "${background_pids[@]}"; do
    kill -- "-$pid" 2>/dev/null || true
    { wait "$pid"; } 2>/dev/null || true
  done
  echo "== Time per stage (time, processor time of its commands, stage)"
  cat "$times"
  printf '%5d s  in all (exit status %d)\n' "$SECONDS" "$status"
}
trap on_exit EXIT

# Every test must say what it needs (tests/CMakeLists.txt), or label selections such as this
# script's and the quick preset's would silently leave it out.
check_labels() {
  local unlabelled
  unlabelled=$(ctest --test-dir "$1" -N -LE '^(core|window|sound|package)$' | grep '^ *Test *#' || true)
  if [ -n "$unlabelled" ]; then
    printf 'Tests without a core, window, sound or package label:\n%s\n' "$unlabelled" >&2
    return 1
  fi
}

# Runs ctest in build folder $1 with the selection that follows, logging to $1/ctest-LOG.log
# (run_ctest DIR LOG ctest-arguments...). In CI (CI=true) a test that ctest reports as skipped
# fails the run: a skip there means a case the suite promises was never tried.
run_ctest() {
  local dir=$1 log="$1/ctest-$2.log"
  shift 2
  ctest --test-dir "$dir" --output-on-failure -j"$jobs" "$@" 2>&1 | tee "$log"
  if [[ "${CI:-}" == "true" ]] && grep -E '\*\*\*Skipped|Not Run' "$log"; then
    echo "Skipped tests count as failures in CI (above)." >&2
    return 1
  fi
}

# Every test of build folder $1: those without a sound server side by side, then those with one
# (which mostly run alone: see RUN_SERIAL in tests/).
test_build() {
  check_labels "$1"
  soft_stage "Tests without a sound server ($1)" run_ctest "$1" quiet -LE '^sound$'
  soft_stage "Tests with a sound server ($1)" run_ctest "$1" sound -L '^sound$'
}

# Configures and builds preset $1 in build/$1.
build_preset() {
  cmake --preset "$1" >/dev/null
  cmake --build "build/$1" -j"$jobs"
}

# The package as a packager builds it, checked unpacked against the test build's renderer; then
# the two programs built once more with a packager's own folders, playing from there.
package() {
  scripts/build-deb.sh build/test
  scripts/with-sound-server.sh tests/packaging/packager_folders_test.sh "$PWD" \
    build/packager-folders
}

export ASAN_OPTIONS="detect_leaks=1:check_initialization_order=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/sanitizers/lsan.supp:print_suppressions=0"

stage "Packages" scripts/install-deps.sh
stage "Build (RelWithDebInfo, build/test)" build_preset test
background asan "Build under ASan and UBSan (clang, build/asan)" build_preset asan
test_build build/test
stage "Waiting for the sanitizer build" finish asan
background package_arm64 \
  "Debian package: two builds compared, lintian, installed layout, packager's folders" package -- \
  "arm64: cross build, the core's tests under qemu, images against build/test's" \
  scripts/arm64-check.sh build/test
test_build build/asan
soft_stage "Waiting for the package and the arm64 check" finish package_arm64
if [ ${#failures[@]} -gt 0 ]; then
  printf 'FAILED: %s\n' "${failures[@]}" >&2
  exit 1
fi
