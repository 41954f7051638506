#!/usr/bin/env bash
# Runs a check program of the Windows build under Wine:
#   wine_program.sh NAME PROGRAM.exe [ARGUMENT...]
# Arguments that name Linux files or folders (starting with /) are handed
# over as Wine names them. The program's output is shown; its exit code is
# the check's.
source "$(dirname "$0")/wine_common.sh"
find_wine
start_check "$1"
program=$2
shift 2
args=()
for arg in "$@"; do
    if [[ $arg == /* ]]; then
        args+=("$(winpath "$arg")")
    else
        args+=("$arg")
    fi
done
mkdir -p "$WORK/scratch"
set +e
(cd "$WORK/scratch" && timeout 120 "$WINE" "$(winpath "$program")" "${args[@]}" \
    >"$WORK/program.out" 2>"$WORK/program.err")
status=$?
set -e
cat "$WORK/program.out" "$WORK/program.err"
exit $status
