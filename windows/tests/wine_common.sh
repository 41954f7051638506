# Shared by the checks that run the Windows build under Wine. Sourced, not
# run. CTest gives every check the same environment:
#   TROVANEL_WINDOWS_BIN   folder of trovanel.exe, trovanel.dll and
#                          trovanel_contacts.dll
#   TROVANEL_WINE_ROOT     folder of the one Wine prefix of the suite
#   TROVANEL_WINE_WORK     folder for each check's own files
#   TROVANEL_TEST_DATA     windows/tests/data
#
# Every Wine program's output goes to files: Wine's background processes
# (wineserver and the services it starts) inherit the first command's
# output, and CTest would otherwise wait for them to close it.
set -euo pipefail

skip() {
    echo "SKIPPED: $*"
    exit 77
}

# Finds Wine's loader and wineserver (Debian keeps them in /usr/lib/wine,
# off the PATH): wine64 for the 64-bit build, wine (Debian's wine32) for the
# 32-bit one, as TROVANEL_WINE_ARCH says; skips the check when that Wine is
# not installed.
find_wine() {
    WINE=""
    WINESERVER=""
    local loader=wine64 package="wine64" dir
    if [[ ${TROVANEL_WINE_ARCH:-win64} == win32 ]]; then
        loader=wine
        package="wine32:i386 (after dpkg --add-architecture i386)"
        export WINEARCH=win32
    fi
    for dir in /usr/lib/wine /usr/lib64/wine /usr/lib/x86_64-linux-gnu/wine /opt/wine-stable/bin; do
        if [[ -x $dir/$loader && -x $dir/wineserver ]]; then
            WINE=$dir/$loader
            WINESERVER=$dir/wineserver
            break
        fi
    done
    if [[ -z $WINE ]]; then
        skip "Wine for ${TROVANEL_WINE_ARCH:-win64} is not installed (no $loader in /usr/lib/wine)," \
            "so this Windows build is not run under Wine here. Debian: apt-get install $package."
    fi
    export WINEPREFIX=$TROVANEL_WINE_ROOT/prefix
    export WINEDEBUG=${TROVANEL_WINEDEBUG:--all}
    export WINEDLLOVERRIDES="mscoree,mshtml="
    unset DISPLAY WAYLAND_DISPLAY
    DRIVE_C=$WINEPREFIX/drive_c
    BIN=$TROVANEL_WINDOWS_BIN
    DATA=$TROVANEL_TEST_DATA
}

# A Linux path as Wine names it (drive Z: is the Linux root).
winpath() {
    local path
    path=$(realpath -m "$1")
    echo "Z:${path//\//\\}"
}

# Runs a Wine program with its output appended to the check's wine.out;
# bounded, so that a Wine that hangs cannot hold the suite.
wine_run() {
    timeout 120 "$WINE" "$@" >>"$WORK/wine.out" 2>&1
}

# Starts a check: its own empty work folder, and ALSA set up to capture
# every sample that Wine plays into one file, tap.raw (no sound card
# needed; Wine opens the device afresh for each sound, and each open
# appends).
start_check() {
    WORK=$TROVANEL_WINE_WORK/$1
    rm -rf "$WORK"
    mkdir -p "$WORK"
    FAILED=0
    cat >"$WORK/alsa.conf" <<ALSA
pcm.!default {
    type file
    slave.pcm { type null }
    file "|cat >> '$WORK/tap.raw'"
    format "raw"
}
ALSA
    export ALSA_CONFIG_PATH=$WORK/alsa.conf
}

fail() {
    echo "FAILED: $*"
    FAILED=1
}

end_check() {
    if ((FAILED)); then
        echo "(the check's files are in $WORK)"
        exit 1
    fi
    echo "passed"
    exit 0
}

# --- the settings in the registry --------------------------------------

settings_key='HKLM\Software\Apps\Trovanel'

settings_clear() {
    wine_run reg delete "$settings_key" /f || true
}

# settings_set NAME REG_SZ|REG_DWORD DATA
settings_set() {
    wine_run reg add "$settings_key" /v "$1" /t "$2" /d "$3" /f
}

# use_graphics x11|null: Wine's graphics driver for what runs next (the
# suite's is null); the wineserver is started again for it to count.
use_graphics() {
    wine_run reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d "$1" /f
    "$WINESERVER" -k >>"$WORK/wine.out" 2>&1 || true
    "$WINESERVER" -w >>"$WORK/wine.out" 2>&1 || true
    "$WINESERVER" -p >>"$WORK/wine.out" 2>&1 || true
}

# --- the device --------------------------------------------------------

# The device is drive C: of the prefix; its built-in install folder is
# C:\Program Files\Trovanel. device_file DEVICE_PATH [SOURCE]: puts the
# source file at the device path, or removes what is there without one.
device_file() {
    local path=$DRIVE_C/${1//\\//}
    mkdir -p "$(dirname "$path")"
    if (($# > 1)); then
        cp "$2" "$path"
    else
        rm -f "$path"
    fi
}

# --- running the host --------------------------------------------------

# host ARGS...: runs trovanel.exe in drive C: with the test contacts (or
# the file CONTACTS names; play reads none) and a log, giving the command
# TIMEOUT seconds (30 unless set) and the whole run HOST_LIMIT seconds (120
# unless set: a run that waits for a person is ended with exit code 124);
# sets HOST_EXIT and leaves host.out, host.err and host.log in WORK.
host() {
    rm -f "$WORK/tap.raw" "$WORK/host.log"
    touch "$WORK/host.log"
    local contacts=(--contacts "$(winpath "${CONTACTS:-$DATA/contacts.vcf}")")
    [[ $1 == play ]] && contacts=()
    set +e
    (cd "$DRIVE_C" && timeout "${HOST_LIMIT:-120}" "$WINE" "$(winpath "$BIN/trovanel.exe")" "$@" \
        "${contacts[@]}" \
        --log "$(winpath "$WORK/host.log")" --timeout "${TIMEOUT:-30}" \
        >"$WORK/host.out" 2>"$WORK/host.err")
    HOST_EXIT=$?
    set -e
    touch "$WORK/tap.raw"
}

# --- what is expected ----------------------------------------------------

expect_exit() {
    if [[ $HOST_EXIT != "$1" ]]; then
        fail "trovanel.exe exited with $HOST_EXIT, not $1; its error output:"
        sed 's/^/    /' "$WORK/host.err"
        echo "  the end of its record and of Wine's own output:"
        tail -n 5 "$WORK/host.log" | sed 's/^/    /'
        tail -n 10 "$WORK/wine.out" | sed 's/^/    /'
    fi
}

# The whole record of the run, from standard input.
expect_log() {
    if ! diff -u - "$WORK/host.log" >"$WORK/log.diff"; then
        fail "the record of the run differs (- expected, + seen):"
        sed 's/^/    /' "$WORK/log.diff"
    fi
}

# The record's lines that begin with one of the words of PATTERN (an
# extended regular expression, such as "play|sleep|box|result").
expect_log_of() {
    grep -E "^($1) " "$WORK/host.log" >"$WORK/host.log.part" || true
    if ! diff -u - "$WORK/host.log.part" >"$WORK/log.diff"; then
        fail "the record's lines of $1 differ (- expected, + seen):"
        sed 's/^/    /' "$WORK/log.diff"
    fi
}

expect_stderr() {
    if ! grep -qF -- "$1" "$WORK/host.err"; then
        fail "the error output lacks '$1'; it is:"
        sed 's/^/    /' "$WORK/host.err"
    fi
}

# The file name of a symbol's tone.
tone_name() {
    case $1 in
    '*') echo star ;;
    '#') echo hash ;;
    *) echo "$1" ;;
    esac
}

# plays DEVICE_FOLDER SYMBOLS DELAY: the record's lines of a dial: one play
# per tone from the folder (a device path ending with a backslash), the
# tone delay after each, and a second's sleep per comma.
plays() {
    local folder=${1//\\/\\\\} symbols=$2 delay=$3 i c
    for ((i = 0; i < ${#symbols}; i++)); do
        c=${symbols:i:1}
        if [[ $c == , ]]; then
            echo "sleep 1000"
            continue
        fi
        echo "play \"$folder$(tone_name "$c").wav\" SND_FILENAME|SND_NODEFAULT -> played"
        if ((delay != 0)); then
            echo "sleep $delay"
        fi
    done
}

# The samples of a tone file: the data that follows its 44-byte head.
wav_samples() {
    if [[ $(dd if="$1" bs=1 skip=36 count=4 2>/dev/null) != data ]]; then
        echo "not a plain 44-byte-head WAV file: $1" >&2
        return 1
    fi
    tail -c +45 "$1"
}

# The 16-bit samples of a raw capture that are not silent, one a line.
sounding_samples() {
    od -An -v -tx2 -w2 "$1" | grep -v '^ 0000$'
}

# expect_audio DEVICE_FOLDER SYMBOLS: what ALSA captured is, sample for
# sample, the folder's tone files of the symbols in order (commas play
# nothing). Silence may be longer than the files': on a loaded machine
# Wine pads a sound it reopens the device for with up to a period of
# silence, so silent samples are left out of the comparison, and the
# capture must be at least as long as the files.
expect_audio() {
    local folder=$DRIVE_C/${1//\\//} symbols=${2//,/} i
    : >"$WORK/expected.raw"
    for ((i = 0; i < ${#symbols}; i++)); do
        wav_samples "$folder$(tone_name "${symbols:i:1}").wav" >>"$WORK/expected.raw"
    done
    if (($(stat -c %s "$WORK/tap.raw") < $(stat -c %s "$WORK/expected.raw"))) ||
        ! cmp -s <(sounding_samples "$WORK/expected.raw") <(sounding_samples "$WORK/tap.raw"); then
        fail "the captured audio ($(stat -c %s "$WORK/tap.raw") bytes) is not the tones of" \
            "$2 ($(stat -c %s "$WORK/expected.raw") bytes)"
    fi
}

expect_no_audio() {
    if [[ -s $WORK/tap.raw ]]; then
        fail "audio was played ($(stat -c %s "$WORK/tap.raw") bytes)"
    fi
}
