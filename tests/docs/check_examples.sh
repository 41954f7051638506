#!/usr/bin/env bash
# Runs the examples marked in the documents and compares what each command
# prints with what the document shows (CONTRIBUTING.md: "Examples in the
# documents"). Each block runs in a shell of its own, in a fresh scratch
# folder that is also its HOME, with the build's programs first on PATH, no
# terminal and no sound card, so that it prints what a newcomer's first run
# on a machine without one prints.
#   check_examples.sh ROOT BUILD KINDS FILE...
# ROOT is the checkout, BUILD the build folder whose bin/ is used, KINDS the
# kinds of block to run ("run,screen"; "wine" for the Windows recipe).
# Blocks of other kinds are listed as left to another check. Exit status 0
# when every block ran as shown, 1 when one did not, 2 on wrong usage.
set -euo pipefail

(($# >= 4)) || { echo "usage: check_examples.sh ROOT BUILD KINDS FILE..." >&2; exit 2; }
root=$(cd "$1" && pwd)
build=$(cd "$2" && pwd)
kinds=",$3,"
shift 3
here=$(cd "$(dirname "$0")" && pwd)

work=$(mktemp -d "${TMPDIR:-/tmp}/trovanel-examples.XXXXXX")
trap 'rm -rf "$work"' EXIT

# No sound card, whatever the machine has: ALSA's own configuration with a
# default device that cannot open (the null device still can).
cat >"$work/no-sound-card.conf" <<'ALSA'
</usr/share/alsa/alsa.conf>
pcm.!default { type hw card 99 }
ALSA

# The environment of a newcomer's shell: a locale that shows names as
# they are, the build's programs, nothing of this user's own.
environment() {
    local home=$1
    newcomer=(env -i "PATH=$build/bin:/usr/local/bin:/usr/bin:/bin" "HOME=$home"
        "LANG=C.UTF-8" "TERM=${TERM:-xterm}" "USER=${USER:-$(id -un)}"
        "ALSA_CONFIG_PATH=$work/no-sound-card.conf")
}

# ./dev runs from the checkout; the blocks that use it need the build it
# makes, build/default.
dev_usable() {
    [[ $build == "$root/build/default" ]]
}

failures=0
blocks=0

# Splits a block's lines into commands ("$ " lines, a trailing " \" going
# on to the next line) and the output shown below each.
split_block() {
    local lines=$1 folder=$2
    awk -v folder="$folder" '
        function finish() { if (n > 0) close(folder "/expected." n) }
        continuing { print >> (folder "/command." n); continuing = /\\$/; next }
        /^\$ / {
            finish(); n++
            printf "" > (folder "/expected." n)
            print substr($0, 3) > (folder "/command." n)
            continuing = /\\$/
            next
        }
        n > 0 { print >> (folder "/expected." n) }
        END { print n > (folder "/count") }
    ' "$lines"
}

# Compares one command's output with the one shown; says how they differ.
compare() {
    local where=$1 command=$2 expected=$3 actual=$4
    if awk -f "$here/glob_lines.awk" "$expected" "$actual"; then
        return 0
    fi
    echo "$where: the example's output differs from what it shows:"
    echo "  \$ $(head -1 "$command")"
    diff -u --label shown --label printed "$expected" "$actual" | sed 's/^/    /' || true
    failures=$((failures + 1))
    return 1
}

# A block of commands: one shell runs them in order, each command's output
# (standard output and error together) into a file of its own.
run_block() {
    local where=$1 folder=$2 kind=$3
    local home="$folder/home" count i
    mkdir -p "$home"
    split_block "$folder/lines" "$folder"
    count=$(cat "$folder/count")
    if ((count == 0)); then
        echo "$where: the marked example has no command (a line beginning with \"\$ \")"
        failures=$((failures + 1))
        return
    fi
    if grep -q '^\./dev' "$folder"/command.*; then
        if ! dev_usable; then
            echo "$where: SKIPPED: ./dev builds build/default, and this check is of $build"
            return
        fi
        printf '#!/bin/sh\nexec %q "$@"\n' "$root/dev" >"$home/dev"
        chmod +x "$home/dev"
    fi
    local script="$folder/script.sh"
    {
        # A wine block follows a recipe written for the checkout's folder.
        if [[ $kind == wine ]]; then echo "cd $(printf %q "$root")"; else echo "cd ~"; fi
        for ((i = 1; i <= count; i++)); do
            printf '{\n%s\n} >%q 2>&1 </dev/null\n' "$(cat "$folder/command.$i")" "$folder/actual.$i"
        done
    } >"$script"
    # setsid: no controlling terminal, so the dialog is answered as without
    # one, whatever terminal runs the check.
    environment "$home"
    setsid -w "${newcomer[@]}" bash "$script" </dev/null >"$folder/shell.log" 2>&1 || true
    for ((i = 1; i <= count; i++)); do
        touch "$folder/actual.$i"
        compare "$where" "$folder/command.$i" "$folder/expected.$i" "$folder/actual.$i" || break
    done
}

# A screen: the block's command runs in a terminal of 80 by 24 (tmux), and
# the top of the screen must be the block's other lines; Escape then ends
# the dialog.
run_screen() {
    local where=$1 folder=$2
    local home="$folder/home"
    mkdir -p "$home"
    if ! command -v tmux >/dev/null; then
        echo "$where: SKIPPED: tmux is not installed"
        return
    fi
    local command expected="$folder/expected" actual="$folder/actual"
    command=$(sed -n '1s/^\$ //p' "$folder/lines")
    sed 1d "$folder/lines" >"$expected"
    local tmux=(env -u TMUX tmux -L "trovanel-examples-$$" -f /dev/null)
    environment "$home"
    "${tmux[@]}" new-session -d -x 80 -y 24 -c "$home" \
        "$(printf '%q ' "${newcomer[@]}") bash -c $(printf %q "$command"); sleep 60"
    local tries
    for ((tries = 0; tries < 50; tries++)); do
        sleep 0.1
        "${tmux[@]}" capture-pane -p >"$actual.screen" 2>/dev/null || true
        head -n "$(wc -l <"$expected")" "$actual.screen" >"$actual"
        awk -f "$here/glob_lines.awk" "$expected" "$actual" && break
    done
    "${tmux[@]}" send-keys Escape 2>/dev/null || true
    sleep 0.3
    "${tmux[@]}" kill-server >/dev/null 2>&1 || true
    compare "$where" <(echo "$command") "$expected" "$actual" || true
}

while IFS= read -r record; do
    tag=${record%%$'\t'*}
    text=${record#*$'\t'}
    case $tag in
    B)
        IFS=$'\t' read -r file line kind <<<"$text"
        blocks=$((blocks + 1))
        folder="$work/$blocks"
        mkdir -p "$folder"
        : >"$folder/lines"
        ;;
    L)
        printf '%s\n' "$text" >>"$folder/lines"
        ;;
    E)
        where="${file#"$root"/}:$line"
        if [[ $kinds != *",$kind,"* ]]; then
            echo "$where: a \"$kind\" example, left to its own check"
        elif [[ $kind == screen ]]; then
            run_screen "$where" "$folder"
        else
            run_block "$where" "$folder" "$kind"
        fi
        ;;
    esac
done < <(awk -f "$here/examples.awk" "$@")

if ((blocks == 0)); then
    echo "check_examples: no marked example in $*"
    exit 1
fi
if ((failures > 0)); then
    echo "check_examples: $failures of $blocks examples do not print what they show"
    exit 1
fi
echo "check_examples: the $blocks examples print what they show"
