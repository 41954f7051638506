#!/usr/bin/env bash
# Ends the suite's Wine processes, which also writes the prefix's registry
# to its files.
source "$(dirname "$0")/wine_common.sh"
find_wine
start_check stop
"$WINESERVER" -k >>"$WORK/wine.out" 2>&1 || true
"$WINESERVER" -w >>"$WORK/wine.out" 2>&1 || true
end_check
