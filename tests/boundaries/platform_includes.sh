#!/usr/bin/env bash
# Everything above the stand-in reaches it through system/ only: fails when
# a file outside platform/ and tests/ includes a header of platform/,
# whether by a path into platform/ or by a bare name that is one of
# platform/'s header names.
#
#   platform_includes.sh SOURCE_DIR
set -euo pipefail
cd "$1"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    files() { git ls-files "$@"; }
else
    files() { find . -type f -name "${@: -1}" | sed 's|^\./||'; }
fi
headers=$(files 'platform/*.h' | xargs -r -n1 basename | sort -u)
failed=0
for pattern in '*.c' '*.h' '*.cpp' '*.hpp' '*.rc'; do
    while IFS= read -r file; do
        [[ $file == platform/* || $file == tests/* ]] && continue
        while IFS=: read -r line text; do
            name=$(sed 's/[^"]*"\([^"]*\)".*/\1/' <<<"$text")
            if [[ $name == *platform/* ]] || grep -qxF "${name##*/}" <<<"$headers"; then
                echo "$file:$line: includes \"$name\", a header of platform/"
                failed=1
            fi
        done < <(grep -n -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" || true)
    done < <(files "$pattern")
done
if ((failed)); then
    echo "FAILED: above the stand-in, include the headers of system/ instead"
    exit 1
fi
echo "no file outside platform/ and tests/ includes a header of platform/"
