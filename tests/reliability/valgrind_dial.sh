#!/usr/bin/env bash
# The host's end-to-end dial under valgrind's memcheck, on a copy of the
# demo device: the dial must succeed with zero errors and no definite leaks.
#   valgrind_dial.sh VALGRIND HOST DEVICE SUPPRESSIONS SCRATCH
set -euo pipefail
valgrind=$1 host=$2 device=$3 suppressions=$4 scratch=$5

rm -rf "$scratch"
mkdir -p "$scratch"
cp -r "$device" "$scratch/device"

status=0
# The tone files the device lacks are made in a cache of the check's own.
export XDG_CACHE_HOME=$scratch/cache
"$valgrind" --error-exitcode=99 --leak-check=full --show-leak-kinds=definite \
    --errors-for-leak-kinds=definite --suppressions="$suppressions" \
    --log-file="$scratch/memcheck.log" \
    "$host" dial 2 --device "$scratch/device" --audio-device null \
    --script 'select 1001 1; select 1002 2; press 1' --record "$scratch/dial.wav" \
    >"$scratch/output" 2>&1 || status=$?

cat "$scratch/output"
grep -E 'ERROR SUMMARY|definitely lost|indirectly lost|possibly lost|still reachable' \
    "$scratch/memcheck.log" | sed 's/^==[0-9]*== *//'
if [[ $status -ne 0 ]]; then
    echo "valgrind_dial: the dial under memcheck ended with $status; see $scratch/memcheck.log"
    exit 1
fi
if ! grep -q 'Dialing: 79460321' "$scratch/output"; then
    echo "valgrind_dial: the dial did not play the expected number"
    exit 1
fi
