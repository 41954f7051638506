#!/usr/bin/env bash
# Takes a picture of the real number dialog: trovanel.exe dials contact 2
# of the demo device in the suite's Wine prefix, with Wine drawing on an X
# server of its own (Xvfb); the host's script chooses London, saves the
# dialog as the screen shows it, and cancels.
#   screenshot.sh BUILD_DIR OUT_DIR      (BUILD_DIR: the windows preset's)
# Needs xvfb and netpbm (./dev screenshot installs them).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath "$1")
out=$(realpath -m "$2")
export TROVANEL_WINDOWS_BIN=$build/bin
export TROVANEL_WINE_ROOT=$build/wine
export TROVANEL_WINE_WORK=$build/wine/work
export TROVANEL_TEST_DATA=$here/tests/data

# Every tool the picture needs, named with its package when it is missing.
missing=()
command -v Xvfb >/dev/null || missing+=("Xvfb (Debian: xvfb)")
command -v bmptopnm >/dev/null && command -v pnmtopng >/dev/null ||
    missing+=("bmptopnm and pnmtopng (Debian: netpbm)")
if ((${#missing[@]})); then
    echo "screenshot: not installed: ${missing[*]}; no picture" >&2
    exit 1
fi

status=0
bash "$here/tests/wine_prefix.sh" >/dev/null || status=$?
if ((status == 77)); then
    echo "screenshot: Wine is not installed; no picture" >&2
    exit 1
elif ((status != 0)); then
    echo "screenshot: the Wine prefix could not be made ready (see $TROVANEL_WINE_WORK/prefix)" >&2
    exit 1
fi

source "$here/tests/wine_common.sh"
find_wine
start_check screenshot
mkdir -p "$out"

display=""
for n in $(seq 90 130); do
    if [[ ! -e /tmp/.X11-unix/X$n && ! -e /tmp/.X$n-lock ]]; then
        display=$n
        break
    fi
done
[[ -n $display ]] || { echo "screenshot: no free X display number" >&2; exit 1; }
Xvfb ":$display" -screen 0 640x480x24 -nolisten tcp >"$WORK/xvfb.log" 2>&1 &
xvfb=$!

restore() {
    # Back to the suite's settings: no graphics driver.
    unset DISPLAY
    wine_run reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f || true
    "$WINESERVER" -k >>"$WORK/wine.out" 2>&1 || true
    "$WINESERVER" -w >>"$WORK/wine.out" 2>&1 || true
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
}
trap restore EXIT

for _ in $(seq 100); do
    [[ -e /tmp/.X11-unix/X$display ]] && break
    kill -0 "$xvfb" 2>/dev/null || break
    sleep 0.1
done
if [[ ! -e /tmp/.X11-unix/X$display ]]; then
    echo "screenshot: Xvfb did not start on display :$display; its output:" >&2
    sed 's/^/    /' "$WORK/xvfb.log" >&2
    exit 1
fi
export DISPLAY=:$display
wine_run reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d x11 /f
"$WINESERVER" -k >>"$WORK/wine.out" 2>&1 || true
"$WINESERVER" -w >>"$WORK/wine.out" 2>&1 || true

# Debian's Wine does not find its own fonts (fonts-wine), among them
# Marlett, which draws the caption's close button; the prefix's font folder
# is always searched.
for font in /usr/share/wine/fonts/*.ttf; do
    if [[ -e $font && ! -e $DRIVE_C/windows/Fonts/$(basename "$font") ]]; then
        cp "$font" "$DRIVE_C/windows/Fonts/"
    fi
done

demo=$here/../examples/device
settings_clear
device_file '\Program Files\Trovanel\location.ini' "$demo/Program Files/Trovanel/location.ini"
CONTACTS=$demo/contacts.vcf host dial 2 --script "select 1002 2; press 2" \
    --screenshot "$(winpath "$WORK/number-dialog.bmp")"
if [[ $HOST_EXIT != 0 ]]; then
    echo "screenshot: trovanel.exe exited with $HOST_EXIT; its error output:" >&2
    sed 's/^/    /' "$WORK/host.err" >&2
    exit 1
fi
if [[ ! -s $WORK/number-dialog.bmp ]]; then
    echo "screenshot: the dialog was not captured ($(grep -o 'screenshot [a-z]* [0-9x]*' "$WORK/host.log" ||
        echo "no screenshot line in the record")); see $WORK/host.log" >&2
    exit 1
fi
if ! bmptopnm "$WORK/number-dialog.bmp" 2>"$WORK/convert.err" | pnmtopng >"$out/number-dialog.png" 2>>"$WORK/convert.err"; then
    echo "screenshot: the picture could not be converted to PNG:" >&2
    sed 's/^/    /' "$WORK/convert.err" >&2
    exit 1
fi
echo "screenshot: $out/number-dialog.png ($(grep -o 'screenshot saved [0-9x]*' "$WORK/host.log" | cut -d' ' -f3) pixels)"
