#!/usr/bin/env bash
# Makes the suite's one Wine prefix ready: created on the first run (Mono
# and Gecko left out), then at every run set for automation (no graphics
# driver, so no X display is needed and closing a window costs nothing; not
# managed by a window manager; sound through ALSA), with the build's object
# model server registered with regsvr32 and the tone files in the device's
# built-in sound folder.
source "$(dirname "$0")/wine_common.sh"
find_wine
start_check prefix

started=$(date +%s%N)
if [[ ! -f $WINEPREFIX/.trovanel-prefix ]]; then
    rm -rf "$WINEPREFIX"
    mkdir -p "$TROVANEL_WINE_ROOT"
    wine_run wineboot -i
    touch "$WINEPREFIX/.trovanel-prefix"
    echo "created the prefix $WINEPREFIX in $((($(date +%s%N) - started) / 1000000)) ms"
fi
wine_run reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f
wine_run reg add 'HKCU\Software\Wine\Drivers' /v Audio /d alsa /f
wine_run reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f
# The graphics driver is chosen when the prefix's desktop starts.
"$WINESERVER" -k >>"$WORK/wine.out" 2>&1 || true
"$WINESERVER" -w >>"$WORK/wine.out" 2>&1 || true

wine_run regsvr32 /s "$(winpath "$BIN/trovanel_contacts.dll")" ||
    fail "regsvr32 could not register trovanel_contacts.dll"
wine_run reg query 'HKCR\CLSID\{05058F23-20BE-11D2-8F18-0000F87A4335}\InprocServer32' /ve ||
    fail "the object model's class is not registered"
(cd "$DRIVE_C" && wine_run "$(winpath "$BIN/trovanel.exe")" tones 'C:\Program Files\Trovanel\wav') ||
    fail "trovanel.exe could not write the tone files"
[[ -f "$DRIVE_C/Program Files/Trovanel/wav/hash.wav" ]] || fail "no tone files in the device"
# One wineserver for the whole suite, kept until wine.stop: a server that
# exits on its own after the last client of one step while the next step's
# program starts must not be able to end that program.
"$WINESERVER" -k >>"$WORK/wine.out" 2>&1 || true
"$WINESERVER" -w >>"$WORK/wine.out" 2>&1 || true
"$WINESERVER" -p >>"$WORK/wine.out" 2>&1 || fail "the wineserver did not start"
echo "the prefix is ready after $((($(date +%s%N) - started) / 1000000)) ms"
end_check
