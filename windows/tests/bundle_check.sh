#!/usr/bin/env bash
# The Windows bundle as a Windows user meets it: unpacked into a fresh Wine
# prefix, installed with its install.cmd, a contact dialed through the
# installed module from another drive, install.cmd run again (it changes
# nothing), and uninstall.cmd leaving the registry and the folders as they
# were. Twice: into C:\Program Files\Trovanel named on the command line,
# and into the bundle's own folder, the answer to install.cmd's question,
# over a tone delay that was set before (and is set back).
#
#   bundle_check.sh BUNDLE.zip WORK_DIR win64|win32
#
# The prefix is WORK_DIR/prefix, made afresh at every run (WORK_DIR is
# removed first) and removed again when the check passed.
set -euo pipefail
zip=$(realpath "$1")
export TROVANEL_WINE_ROOT
TROVANEL_WINE_ROOT=$(realpath -m "$2")
export TROVANEL_WINE_ARCH=$3
export TROVANEL_WINE_WORK=$TROVANEL_WINE_ROOT/work
export TROVANEL_WINDOWS_BIN=$TROVANEL_WINE_ROOT/unused TROVANEL_TEST_DATA=$TROVANEL_WINE_ROOT/unused
source "$(dirname "$0")/wine_common.sh"
find_wine
"$WINESERVER" -k >/dev/null 2>&1 || true
rm -rf "$TROVANEL_WINE_ROOT"
start_check bundle
trap '"$WINESERVER" -k >/dev/null 2>&1 || true' EXIT

started=$(date +%s%N)
wine_run wineboot -i
wine_run reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f
wine_run reg add 'HKCU\Software\Wine\Drivers' /v Audio /d alsa /f
"$WINESERVER" -k >>"$WORK/wine.out" 2>&1 || true
"$WINESERVER" -w >>"$WORK/wine.out" 2>&1 || true
"$WINESERVER" -p >>"$WORK/wine.out" 2>&1 || fail "the wineserver did not start"
echo "a fresh prefix in $((($(date +%s%N) - started) / 1000000)) ms"

name=$(basename "$zip" .zip)
mkdir -p "$DRIVE_C/Downloads"
(cd "$DRIVE_C/Downloads" && cmake -E tar xf "$zip")
bundle=$DRIVE_C/Downloads/$name
[[ -f $bundle/install.cmd ]] || { fail "no install.cmd in $zip"; end_check; }
bundle_win="C:\\Downloads\\$name"
program_files=$DRIVE_C/Program\ Files
class='HKCR\CLSID\{05058F23-20BE-11D2-8F18-0000F87A4335}'
# The tone delay as the bundle's settings file has it.
delay=$((16#$(sed -n 's/^"tonedelay"=dword:\([0-9a-f]*\).*/\1/p' "$bundle/trovanel.reg")))

# The state that install and uninstall may touch: the keys of the settings
# and of the object model's class, in either registry view, as the
# wineserver writes the machine's registry to system.reg when it ends
# (without the times of change; the rest of the registry Wine changes on
# its own as it starts), and every file under Program Files and in the
# bundle with its size and time of change, and every folder. The server
# is started again, persistent, for what follows.
snapshot() {
    "$WINESERVER" -k >>"$WORK/wine.out" 2>&1 || true
    "$WINESERVER" -w >>"$WORK/wine.out" 2>&1 || true
    {
        sed -e 's/^\(\[.*\]\) [0-9]*$/\1/' -e '/^#time=/d' "$WINEPREFIX/system.reg" |
            awk '/^\[/ { h = tolower($0)
                         keep = h ~ /^\[software(\\\\wow6432node)?\\\\apps(\\\\|\])/ ||
                                index(h, "{05058f23-20be-11d2-8f18-0000f87a4335}") > 0 }
                 keep'
        (cd "$DRIVE_C" && find "Program Files" "Downloads" -type d -printf 'd %p\n' \
            -o -printf '%y %p %s %T@\n' | sort)
    } >"$WORK/$1.state"
    "$WINESERVER" -p >>"$WORK/wine.out" 2>&1 || fail "the wineserver did not start again"
}
same_state() {
    if ! diff -u "$WORK/$1.state" "$WORK/$2.state" >"$WORK/$1-$2.diff"; then
        fail "$3 (- $1, + $2):"
        sed 's/^/    /' "$WORK/$1-$2.diff" | head -40
    fi
}
# run_cmd NAME SCRIPT [ARGS...]: a script of the bundle under Wine's cmd,
# standard input from INPUT (empty unless set); output in NAME.out.
run_cmd() {
    local out=$1 script=$2
    shift 2
    set +e
    (cd "$DRIVE_C" && printf '%s' "${INPUT:-}" |
        timeout 120 "$WINE" cmd /c "$bundle_win\\$script" "$@" >"$WORK/$out.out" 2>&1)
    CMD_EXIT=$?
    set -e
    tr -d '\r' <"$WORK/$out.out" >"$WORK/$out.txt"
    if ((CMD_EXIT != 0)); then
        fail "$script $* exited with $CMD_EXIT:"
        sed 's/^/    /' "$WORK/$out.txt"
    fi
}
expect_said() {
    if ! grep -qF -- "$2" "$WORK/$1.txt"; then
        fail "$1 does not say '$2'; it says:"
        sed 's/^/    /' "$WORK/$1.txt"
    fi
}
# reg_value KEY NAME: the data of a value as reg query shows it (the
# key's default value for the name "").
reg_value() {
    local query=(/v "$2") name=$2
    [[ -z $2 ]] && query=(/ve) name='(Default)'
    { (cd "$DRIVE_C" && timeout 60 "$WINE" reg query "$1" "${query[@]}" 2>/dev/null) || true; } |
        tr -d '\r' |
        awk -v name="$name" 'tolower($1) == tolower(name) { sub(/^ *[^ ]+ +[^ ]+ +/, ""); print }'
}
expect_value() {
    local seen
    seen=$(reg_value "$1" "$2")
    [[ $seen == "$3" ]] || fail "$1\\$2 is '$seen', not '$3'"
}
# dial FOLDER: contact 2 of the example contacts through the installed
# module, started from drive Z: (a Linux folder), so that only a folder
# with its drive finds the locations and the tones: Work from the second
# location, London, as on Linux.
dial() {
    local folder=$1
    rm -f "$WORK/tap.raw"
    set +e
    (cd "$WORK" && timeout 120 "$WINE" "$folder\\trovanel.exe" dial 2 --script 'select 1001 1; select 1002 2; press 1' \
        --log "$(winpath "$WORK/host.log")" --timeout 30 >"$WORK/host.out" 2>"$WORK/host.err")
    HOST_EXIT=$?
    set -e
    touch "$WORK/tap.raw"
    expect_exit 0
    expect_log_of play <<LOG
$(plays "$folder\\wav\\" 79460321 0 | grep '^play')
LOG
    expect_audio "${folder#C:\\}\\wav\\" 79460321
    sox -t raw -r 8000 -e signed-integer -b 16 -c 1 "$WORK/tap.raw" \
        -t raw -r 22050 -e signed-integer -b 16 -c 1 "$WORK/tap22.raw"
    heard=$(multimon-ng -q -c -a DTMF -t raw "$WORK/tap22.raw" 2>/dev/null |
        sed -n 's/^DTMF: //p' | tr -d '\n')
    [[ $heard == 79460321 ]] || fail "the dial through $folder decodes to '$heard', not 79460321"
    echo "dialed through $folder from drive Z: and decoded $heard"
}

echo "--- into C:\\Program Files\\Trovanel, named on the command line"
snapshot before
run_cmd install install.cmd 'C:\Program Files\Trovanel'
expect_said install "install: copied trovanel.dll to C:\\Program Files\\Trovanel\\trovanel.dll"
expect_said install "install: registered the contact object model server C:\\Program Files\\Trovanel\\trovanel_contacts.dll"
expect_value 'HKLM\Software\Apps\Trovanel' installdir 'C:\Program Files\Trovanel'
expect_value 'HKLM\Software\Apps\Trovanel' tonedelay "$(printf '0x%x' "$delay")"
expect_value "$class\\InprocServer32" '' 'C:\Program Files\Trovanel\trovanel_contacts.dll'
for file in trovanel.exe trovanel.dll trovanel_contacts.dll location.ini contacts.vcf wav/hash.wav; do
    cmp -s "$bundle/$file" "$program_files/Trovanel/$file" || fail "$file was not copied as it is"
done
snapshot installed
run_cmd again install.cmd 'C:\Program Files\Trovanel'
expect_said again "install: nothing to change"
snapshot again
same_state installed again "install.cmd run again changed something"
dial 'C:\Program Files\Trovanel'
run_cmd uninstall uninstall.cmd
expect_said uninstall "uninstall: unregistered the contact object model server"
snapshot after
same_state before after "uninstall.cmd did not leave things as they were"

echo "--- into the bundle's own folder, the default answer, over a tone delay set before"
wine_run reg add 'HKLM\Software\Apps\Trovanel' /v tonedelay /t REG_DWORD /d 250 /f
snapshot before
INPUT=$'\n' run_cmd install install.cmd
expect_said install "Install folder [$bundle_win]:"
expect_said install "install: the bundle's own folder"
expect_value 'HKLM\Software\Apps\Trovanel' installdir "$bundle_win"
expect_value 'HKLM\Software\Apps\Trovanel' tonedelay "$(printf '0x%x' "$delay")"
snapshot installed
TROVANEL_INSTALL_DIR=$bundle_win run_cmd again install.cmd
expect_said again "install: nothing to change"
snapshot again
same_state installed again "install.cmd run again changed something"
dial "$bundle_win"
run_cmd uninstall uninstall.cmd
expect_said uninstall "uninstall: set HKLM\\Software\\Apps\\Trovanel\\tonedelay back to 250"
snapshot after
same_state before after "uninstall.cmd did not leave things as they were"

echo "the bundle check took $((($(date +%s%N) - started) / 1000000)) ms"
# The prefix (about 700 MB) is kept only when something failed.
if ((!FAILED)); then
    "$WINESERVER" -k >/dev/null 2>&1 || true
    "$WINESERVER" -w >/dev/null 2>&1 || true
    rm -rf "$WINEPREFIX"
fi
end_check
