#!/usr/bin/env bash
# Fails when the stand-in's shipped library exports a name of its test
# controls. The names are those the test control headers declare
# (system/testing/*.h and readers/contacts/contacts_control.h: every
# stand_in_* function there), so that a control added there is checked
# too.
#
#   platform_exports.sh LIBRARY SOURCE_DIR
#
# LIBRARY is libtrovanel_platform.so (its dynamic symbols are read), or a
# static library (its global symbols).
set -euo pipefail
library=$1
source_dir=$2
controls=$(grep -ho '\bstand_in_[a-z0-9_]*[[:space:]]*(' "$source_dir"/system/testing/*.h \
    "$source_dir"/readers/contacts/contacts_control.h | tr -d ' \t(' | sort -u)
[[ -n $controls ]] || { echo "FAILED: no test control names found in $source_dir"; exit 1; }
if [[ $library == *.a ]]; then
    symbols=$(nm -g --defined-only "$library" 2>/dev/null)
else
    symbols=$(nm -D --defined-only "$library")
fi
# The function names, without their C++ parameters and tags.
exported=$(awk 'NF >= 3 { print $3 }' <<<"$symbols" | c++filt | sed 's/[[(].*//' | sort -u)
found=$(comm -12 <(echo "$controls") <(echo "$exported"))
if [[ -n $found ]]; then
    echo "FAILED: $(basename "$library") exports test controls:" $found
    exit 1
fi
echo "$(basename "$library") exports none of the $(wc -l <<<"$controls") test controls"
