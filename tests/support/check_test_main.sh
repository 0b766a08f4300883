#!/usr/bin/env bash
# The exit status of a test program, as the entry every test program shares
# (tests/support/test_main.cpp) gives it and ctest reads it: 0 when the cases
# run passed; 77, the SKIP_RETURN_CODE of every registered entry, when none
# failed but one skipped itself or a disabled one was selected; 1 when one
# failed or when none ran, unless the run is one shard of a program whose
# cases all fell to the other shards. PROBE holds a passing, a failing, a
# self-skipping and a disabled case (entry_probe.cpp); EMPTY holds no case.
#
#   tests/support/check_test_main.sh PROBE EMPTY
set -uo pipefail

probe=${1:?usage: $0 PROBE EMPTY}
empty=${2:?usage: $0 PROBE EMPTY}
failures=0

# expect STATUS WHAT SAYS [NAME=value...] PROGRAM [ARG...]: runs the program
# with those variables (and none of GoogleTest's own from outside) and
# compares its exit status; SAYS, when not empty, must be in its output.
expect() {
  local status=$1 what=$2 says=$3 out got
  shift 3
  out=$(env -u GTEST_FILTER -u GTEST_TOTAL_SHARDS -u GTEST_SHARD_INDEX -u GTEST_ALSO_RUN_DISABLED_TESTS \
            -u GTEST_FAIL_FAST -u GTEST_REPEAT -u GTEST_BRIEF "$@" 2>&1)
  got=$?
  if [ "$got" != "$status" ]; then
    echo "FAIL  $what: exit status $got, expected $status"
  elif [ -n "$says" ] && [[ "$out" != *"$says"* ]]; then
    echo "FAIL  $what: the output does not say \"$says\""
  else
    echo "ok    $what"
    return
  fi
  printf '%s\n' "$out" | sed 's/^/      /'
  failures=$((failures + 1))
}

shards() { echo GTEST_TOTAL_SHARDS=2 GTEST_SHARD_INDEX="$1"; }

expect 0 "a case that passes" "" "$probe" --gtest_filter=Probe.Passes
expect 1 "a case that fails" "" "$probe" --gtest_filter=Probe.Fails
expect 77 "a case that skips itself" "Probe.SkipsItself (skipped)" "$probe" --gtest_filter=Probe.SkipsItself
expect 77 "a disabled case selected" "Probe.DISABLED_Waits (disabled)" "$probe" --gtest_filter=Probe.DISABLED_Waits
expect 0 "a disabled case run on request" "" "$probe" --gtest_filter=Probe.DISABLED_Waits --gtest_also_run_disabled_tests
expect 77 "a pass beside a skip" "" "$probe" --gtest_filter=Probe.Passes:Probe.SkipsItself
expect 1 "a failure beside a skip" "" "$probe" --gtest_filter=Probe.Fails:Probe.SkipsItself
expect 1 "a failure beside a disabled case" "" "$probe" --gtest_filter=Probe.Fails:Probe.DISABLED_Waits
expect 1 "a filter that selects no case" "no case ran" "$probe" --gtest_filter=NoSuch.Case
expect 1 "a program with no case" "no case ran" "$empty"
expect 1 "a program with no case, in a shard" "no case ran" $(shards 0) "$empty"
expect 77 "a case that skips itself, in its shard" "" $(shards 0) "$probe" --gtest_filter=Probe.SkipsItself
expect 0 "a shard whose case fell to the other shard" "" $(shards 1) "$probe" --gtest_filter=Probe.Passes
expect 0 "the listing of the cases" "Probe." "$probe" --gtest_list_tests

if [ "$failures" -ne 0 ]; then
  echo "FAILED: the exit statuses marked FAIL above are wrong"
  exit 1
fi
