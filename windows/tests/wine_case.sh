#!/usr/bin/env bash
# The end-to-end cases of the Windows build under Wine: trovanel.exe loads
# trovanel.dll and calls CePimCommand as the contacts application does,
# over the real registry (values set with reg add), the real dialog manager
# and message boxes (driven by the host's script from a second thread), the
# object model server found through COM, and the real PlaySoundW (captured
# through ALSA). Each case checks the boxes shown, the dialog's entries and
# selections, the tones played and the audio captured.
#
#   wine_case.sh CASE
#
# Test contacts (data/contacts.vcf): 1 Smith, John [Acme] with a Work and a
# Mobile number; 2 Nobody, Noah without numbers; 3 Lin, Mei with a Home
# number. The built-in location folder is C:\Program Files\Trovanel.
source "$(dirname "$0")/wine_common.sh"

installed='\Program Files\Trovanel\'

# The dialog as contact 1 shows it with the three locations of
# data/location.ini, before any action.
smith_dialog() {
    cat <<'LOG'
dialog "Trovanel"
  1004 "Smith, John"
  1005 "Acme"
  1001 entry 0 "Work : +44 20 7946 0321" data 2
  1001 entry 1 "Mobile : (510) 555-0142" data 4
  1001 selected 0
  1002 entry 0 "home" data 0
  1002 entry 1 "office" data 1
  1002 entry 2 "travel" data 2
  1002 selected 0
LOG
}

# Item type and count are checked before anything else is read: one box,
# whose result is the command's.
case_argument_checks() {
    local rows=(
        "1 1 1|Works only with contacts"
        "3 2 1 2|Works only with contacts"
        "0 0|Select just one contact"
        "0 2 1 2|Select just one contact"
    )
    local row type count ids text
    for row in "${rows[@]}"; do
        read -r type count ids <<<"${row%%|*}"
        text=${row#*|}
        echo "item type $type, count $count: \"$text\""
        # shellcheck disable=SC2086
        host command --type "$type" --count "$count" $ids --script "box ok"
        expect_exit 1
        expect_log <<LOG
box "Error" "$text" icon none buttons ok -> ok
result 1
LOG
        expect_stderr "trovanel: box \"Error\": $text -> ok"
        expect_no_audio
    done
}

# installdir gives the location file and the sound folder; tonedelay the
# sleep after each tone, 100 ms when the key has no such value.
case_settings_from_registry() {
    device_file '\Storage Card\Dialer\location.ini' "$DATA/storage_card_location.ini"
    # Tones of 60 ms, so that the audio tells this folder's files from
    # those of the built-in one.
    (cd "$DRIVE_C" && wine_run "$(winpath "$BIN/trovanel.exe")" tones 'C:\Storage Card\Dialer\wav' --ms 60)
    local rows=("250|250" "|100")
    local row delay expected
    for row in "${rows[@]}"; do
        delay=${row%%|*}
        expected=${row#*|}
        settings_clear
        settings_set installdir REG_SZ '\Storage Card\Dialer'
        if [[ -n $delay ]]; then
            settings_set tonedelay REG_DWORD "$delay"
        fi
        echo "installdir \\Storage Card\\Dialer, tonedelay ${delay:-missing}: sleeps of $expected ms"
        host dial 1 --script "press 1"
        expect_exit 0
        expect_log_of '1002|play|sleep|box|result' <<LOG
$(plays '\Storage Card\Dialer\wav\' 79460321 "$expected")
result 0
LOG
        grep -q '^  1002 entry 0 "London" data 0$' "$WORK/host.log" ||
            fail "the location list does not hold the storage card's location London"
        expect_audio '\Storage Card\Dialer\wav\' 79460321
    done
    settings_clear
}

# Without the settings key the built-in paths hold and the tone delay is 0.
# The office location dials 9, waits a second, then the international
# number.
case_full_dial() {
    settings_clear
    device_file "${installed}location.ini" "$DATA/location.ini"
    host dial 1 --script "select 1001 0; select 1002 1; press 1"
    expect_exit 0
    expect_log <<LOG
$(smith_dialog)
  select 1001 0 -> selected 0
  select 1002 1 -> selected 1
  press 1
  closed
$(plays "${installed}wav\\" 9,011442079460321 0)
result 0
LOG
    expect_audio "${installed}wav\\" 9,011442079460321
    # Standard output is in text mode: lines end in "\r\n".
    if [[ $(tr -d '\r' <"$WORK/host.out") != 'Dialing: 9,011442079460321' ]]; then
        fail "trovanel.exe did not show the dial: $(cat "$WORK/host.out")"
    fi
}

# Cancel ends the command without a box and without a tone.
case_cancel() {
    settings_clear
    device_file "${installed}location.ini" "$DATA/location.ini"
    host dial 1 --script "select 1001 1; press 2"
    expect_exit 0
    expect_log <<LOG
$(smith_dialog)
  select 1001 1 -> selected 1
  press 2
  closed
result 0
LOG
    expect_stderr "trovanel: cancelled"
    expect_no_audio
}

# A contact without numbers: the dialog ends before it shows, and a
# warning says why.
case_contact_without_numbers() {
    settings_clear
    device_file "${installed}location.ini" "$DATA/location.ini"
    host dial 2 --script "box ok"
    expect_exit 1
    expect_log <<LOG
box "Warning" "Contact has no numbers" icon warning buttons ok -> ok
result 0
LOG
    expect_stderr 'trovanel: box "Warning": Contact has no numbers -> ok'
    expect_no_audio
}

# A location file without sections: the location list is empty, OK brings
# the fallback box, and the number is dialed from the built-in location
# (country 1, area 510, international 011).
case_location_file_without_sections() {
    settings_clear
    device_file "${installed}location.ini" "$DATA/location_without_sections.ini"
    host dial 3 --script "press 1; box ok"
    expect_exit 0
    expect_log <<LOG
dialog "Trovanel"
  1004 "Lin, Mei"
  1005 ""
  1001 entry 0 "Home : +61-2-5550-9876" data 0
  1001 selected 0
  1002 selected -1
  press 1
  closed
box "Trovanel" "Unable to determine location\\n" icon error buttons ok -> ok
$(plays "${installed}wav\\" 01161255509876 0)
result 0
LOG
    expect_audio "${installed}wav\\" 01161255509876
    expect_stderr 'trovanel: box "Trovanel": Unable to determine location -> ok'
}

# A location file that does not load: the library's report on standard
# error, then one box; no contact is read and no dialog shows.
case_location_file_fails_to_load() {
    settings_clear
    local rows=(
        "|Cannot open configuration file"
        "$DATA/location_key_outside_section.ini|Syntax error"
    )
    local row file report
    for row in "${rows[@]}"; do
        file=${row%%|*}
        report=${row#*|}
        echo "location file ${file:-missing}: \"$report\""
        if [[ -n $file ]]; then
            device_file "${installed}location.ini" "$file"
        else
            device_file "${installed}location.ini"
        fi
        host dial 1 --script "box ok"
        expect_exit 1
        expect_log <<LOG
box "Trovanel" "an error was detected with the ini file\\n" icon error buttons ok -> ok
result 0
LOG
        expect_stderr "$report"
        expect_stderr 'trovanel: box "Trovanel": an error was detected with the ini file -> ok'
        expect_no_audio
    done
}

# The object model's failures as the command reports them: a contact the
# store does not know, and a store that cannot be opened at log-on.
case_object_model_failures() {
    settings_clear
    device_file "${installed}location.ini" "$DATA/location.ini"
    local rows=(
        "99|$DATA/contacts.vcf|Unable to lookup contact"
        "1|$WORK/no-such-contacts.vcf|CoCreateInstance FAILED"
    )
    local row id file text
    for row in "${rows[@]}"; do
        IFS='|' read -r id file text <<<"$row"
        echo "contact $id of $(basename "$file"): \"$text\""
        CONTACTS=$file host dial "$id" --script "box ok"
        expect_exit 1
        expect_log <<LOG
box "Trovanel" "$text" icon error buttons ok -> ok
result 0
LOG
        expect_stderr "trovanel: box \"Trovanel\": $text -> ok"
        expect_no_audio
    done
}

# A tone that does not play: the dial stops there with one box, and the
# host says which tone it was.
case_dtmf_play_failed() {
    settings_clear
    settings_set installdir REG_SZ '\Storage Card\Silent'
    device_file '\Storage Card\Silent\location.ini' "$DATA/location.ini"
    rm -rf "$DRIVE_C/Storage Card/Silent/wav"
    host dial 1 --script "press 1; box ok"
    expect_exit 1
    expect_stderr 'trovanel: box "Trovanel": DTMF play failed! -> ok'
    expect_stderr 'trovanel: a tone did not play (\Storage Card\Silent\wav\0.wav): PlaySoundW returned FALSE'
    expect_no_audio
    settings_clear
}

# The system's code page, whatever the C runtime's locale (trovanel.exe sets
# none): the name line goes through 8-bit text of the code page, the
# company line is the contact's text as it stands, however long.
case_code_pages() {
    settings_clear
    device_file "${installed}location.ini" "$DATA/location.ini"
    local long
    long=$(printf '\xc3\xa9%.0s' $(seq 300))
    printf 'BEGIN:VCARD\r\nVERSION:3.0\r\nN:M\xc3\xbcller;J\xc3\xbcrgen\r\nORG:Caf\xc3\xa9 \xe2\x82\xacuro\r\nTEL;TYPE=HOME:555 0100\r\nEND:VCARD\r\n' >"$WORK/contacts.vcf"
    printf 'BEGIN:VCARD\r\nVERSION:3.0\r\nN:\xd0\x98\xd0\xb2\xd0\xb0\xd0\xbd\xd0\xbe\xd0\xb2;\xd0\x9f\xd1\x91\xd1\x82\xd1\x80\r\nORG:\xd0\x81\xd0\xbb\xd0\xba\xd0\xb0 Caf\xc3\xa9\r\nTEL;TYPE=HOME:555 0101\r\nEND:VCARD\r\n' >>"$WORK/contacts.vcf"
    printf 'BEGIN:VCARD\r\nVERSION:3.0\r\nN:Long;Lena\r\nORG:%s\r\nTEL;TYPE=HOME:555 0102\r\nEND:VCARD\r\n' "$long" >>"$WORK/contacts.vcf"
    local rows=(
        "en_US.UTF-8|1|Müller, Jürgen|Café €uro"
        "en_US.UTF-8|2|??????, ????|Ёлка Café"
        "ru_RU.UTF-8|1|M?ller, J?rgen|Café €uro"
        "ru_RU.UTF-8|2|Иванов, Пётр|Ёлка Café"
        "ru_RU.UTF-8|3|Long, Lena|$(printf 'é%.0s' $(seq 300))"
    )
    local row locale id name company
    for row in "${rows[@]}"; do
        IFS='|' read -r locale id name company <<<"$row"
        echo "code page of $locale, contact $id: \"$name\" [${company:0:20}...]"
        LC_ALL=$locale CONTACTS=$WORK/contacts.vcf host dial "$id" --script "press 2"
        expect_exit 0
        expect_log_of '  100[45]' <<LOG
  1004 "$name"
  1005 "$company"
LOG
    done
}

# Text from a vCard someone else wrote reaches the console with its control
# characters shown, not sent.
case_contacts_listing() {
    printf 'BEGIN:VCARD\r\nVERSION:3.0\r\nN:Evil\033]2 owned\007;Eve\r\nORG:\033[2JWipe\r\nTEL;TYPE=HOME:555 0100\r\nEND:VCARD\r\n' \
        >"$WORK/hostile.vcf"
    set +e
    (cd "$DRIVE_C" && timeout 120 "$WINE" "$(winpath "$BIN/trovanel.exe")" contacts \
        --contacts "$(winpath "$WORK/hostile.vcf")" >"$WORK/host.out" 2>"$WORK/host.err")
    HOST_EXIT=$?
    set -e
    expect_exit 0
    if grep -q $'\033\|\007' "$WORK/host.out"; then
        fail "a control character reached the output: $(od -c "$WORK/host.out" | head -5)"
    fi
    if ! grep -qF '1  Evil\x1b]2 owned\x07, Eve  [\x1b[2JWipe]' "$WORK/host.out"; then
        fail "the listing does not show the control characters: $(cat "$WORK/host.out")"
    fi
}

# A folder of card files, as a sync tool keeps it: its .vcf files in the
# byte order of their names (any case of the extension), each with one card
# or more; a file that is no vCard and a subfolder are skipped with a
# warning, a hidden file and other files are not read. The listing and a
# dial (which opens the folder through the object model server) agree.
case_card_folder() {
    settings_clear
    device_file "${installed}location.ini" "$DATA/location.ini"
    local cards=$WORK/cards
    rm -rf "$cards"
    mkdir -p "$cards/sub.vcf"
    printf 'BEGIN:VCARD\r\nVERSION:3.0\r\nN:Beta;Bo\r\nTEL;TYPE=HOME:555 0200\r\nEND:VCARD\r\n' >"$cards/b-2.vcf"
    printf 'BEGIN:VCARD\nN:Alpha;Al\nTEL;TYPE=WORK:555 0100\nEND:VCARD\nBEGIN:VCARD\nN:Alpha;Two\nEND:VCARD\n' >"$cards/A-1.VCF"
    printf 'name,number\r\nAnn,555\r\n' >"$cards/notes.vcf"
    printf 'BEGIN:VCARD\r\nN:Hidden\r\nEND:VCARD\r\n' >"$cards/.hidden.vcf"
    printf 'BEGIN:VCARD\r\nN:Text\r\nEND:VCARD\r\n' >"$cards/readme.txt"
    set +e
    (cd "$DRIVE_C" && timeout 120 "$WINE" "$(winpath "$BIN/trovanel.exe")" contacts \
        --contacts "$(winpath "$cards")" >"$WORK/host.out" 2>"$WORK/host.err")
    HOST_EXIT=$?
    set -e
    expect_exit 0
    local listed
    listed=$(grep -o '^ *[0-9]  [A-Za-z]*, [A-Za-z]*' "$WORK/host.out" | tr -s ' ' | tr '\n' '|')
    if [[ $listed != " 1 Alpha, Al| 2 Alpha, Two| 3 Beta, Bo|" ]]; then
        fail "the folder's cards are not listed in the order of their files: $listed ($(cat "$WORK/host.out"))"
    fi
    for skipped in notes.vcf sub.vcf; do
        grep -q "$skipped" "$WORK/host.err" || fail "no warning names $skipped: $(cat "$WORK/host.err")"
    done
    if grep -q 'hidden\|readme\|Hidden\|Text' "$WORK/host.out" "$WORK/host.err"; then
        fail "a hidden file or one that is not a card file was read"
    fi
    CONTACTS=$cards host dial 3 --script "press 2"
    expect_exit 0
    expect_log_of '  100[45]' <<LOG
  1004 "Beta, Bo"
  1005 ""
LOG
}

# The recipe run on a machine without a display: the X11 driver, but no
# X server. The dialog cannot be created, and the run says so and fails.
case_no_display() {
    settings_clear
    device_file "${installed}location.ini" "$DATA/location.ini"
    use_graphics x11
    host dial 1 --script "press 1"
    use_graphics null
    expect_exit 3
    expect_stderr "trovanel: the number dialog could not be shown"
    expect_no_audio
    # A box that cannot be shown is a failure with its text.
    use_graphics x11
    host command --type 1 --count 1 1 --script "box ok"
    use_graphics null
    expect_exit 3
    expect_stderr 'trovanel: box "Error": Works only with contacts -> not shown'
    if grep -q "did not fit" "$WORK/host.err"; then
        fail "a run that could show nothing blames the script: $(cat "$WORK/host.err")"
    fi
    # Without a script only a person could answer: with no display to show
    # the windows on, the run says so at once instead of waiting for ever
    # (the X11 driver without an X server, with DISPLAY unset or naming
    # none, and the null driver, which creates windows that nobody sees).
    local rows=(
        "x11||dial 1|Wine has no display: Make sure that your X server is running"
        "x11|:97|dial 1|Wine has no display: Make sure that your X server is running"
        "null||dial 1|Wine's graphics driver is null, which draws nowhere"
        "null||command --type 1 --count 1 1|Wine's graphics driver is null, which draws nowhere"
    )
    local row graphics display args why started elapsed
    for row in "${rows[@]}"; do
        IFS='|' read -r graphics display args why <<<"$row"
        echo "graphics $graphics, DISPLAY '${display}', $args without a script"
        use_graphics "$graphics"
        started=$(date +%s%N)
        # shellcheck disable=SC2086 # args holds several words
        DISPLAY=$display HOST_LIMIT=20 host $args
        elapsed=$((($(date +%s%N) - started) / 1000000))
        use_graphics null
        expect_exit 3
        expect_stderr "trovanel: no window can be shown here ($why"
        expect_stderr 'answer the dialog and the boxes with --script, e.g. --script "select 1001 0;'
        expect_stderr "or dial with --number KIND and --location NAME"
        expect_no_audio
        echo "  said so after $elapsed ms"
    done
    # --number and --location answer the dialog, which the null driver
    # creates: the dial goes on.
    host dial 1 --number Mobile --location office
    expect_exit 0
    expect_log_of "result" <<<"result 0"
}

# The host's own bounds: a script action that does not fit what it meets
# stops the script and the run says so; a command that does not return in
# time (here: a dial whose pause of a second outlasts half a second) is
# given up, so a window that nobody closes cannot hang the suite.
case_host_bounds() {
    settings_clear
    device_file "${installed}location.ini" "$DATA/location.ini"
    local rows=(
        "1|select 1003 0|action 1 (line 1, \"select 1003 0\"): the dialog has no control 1003"
        "1|select 1001 2|action 1 (line 1, \"select 1001 2\"): control 1001 has 2 entries; there is no entry 2"
        "2|box yes|action 1 (line 1, \"box yes\"): the box has no button yes (its buttons: ok)"
        "1|box ok|the dialog \"Trovanel\" had no action left before action 1 (line 1, \"box ok\")"
        "2||the message box \"Warning\" had no box action at the end of the script"
        "1|press 2; box ok|1 action was left over, from action 2 (line 1, \"box ok\")"
    )
    local row id script fault
    for row in "${rows[@]}"; do
        IFS='|' read -r id script fault <<<"$row"
        echo "contact $id, script \"$script\": $fault"
        host dial "$id" --script "$script"
        expect_exit 2
        expect_stderr "the script did not fit the run: $fault"
        expect_no_audio
    done
    echo "a dial that outlasts the timeout"
    TIMEOUT=0.5 host dial 1 --script "select 1002 1; press 1"
    expect_exit 4
    expect_stderr "the command did not return within 500 ms"
    if [[ $(tail -n 1 "$WORK/host.log") != "timeout: the command did not return within 500 ms" ]]; then
        fail "the record does not end with the timeout: $(tail -n 1 "$WORK/host.log")"
    fi
}

# trovanel.exe ARGS...: a run of the location commands, without the
# dial's options; sets HOST_EXIT and leaves host.out and host.err in WORK.
location_command() {
    set +e
    (cd "$DRIVE_C" && timeout 120 "$WINE" "$(winpath "$BIN/trovanel.exe")" "$@" \
        >"$WORK/host.out" 2>"$WORK/host.err")
    HOST_EXIT=$?
    set -e
    tr -d '\r' <"$WORK/host.out" >"$WORK/host.out.lf"
}

# The location commands find the file where the settings put it, and edit
# it through the library's writer: a file with comments only with --force,
# the old one kept as location.ini.bak; compose shows the dial string.
case_locations() {
    settings_clear
    device_file "${installed}location.ini" "$DATA/location.ini"
    local file="$DRIVE_C/Program Files/Trovanel/location.ini"
    location_command locations
    expect_exit 0
    if ! grep -qxF '  prefix   9,' "$WORK/host.out.lf" ||
        [[ $(grep -vc '^ \|^$' "$WORK/host.out.lf") != 3 ]]; then
        fail "the listing is not the three locations: $(cat "$WORK/host.out.lf")"
    fi
    location_command locations add "Tokyo desk" --country 81 --area 3 --int 010 --nat 0
    expect_exit 2
    expect_stderr "line 1 (comment): # Three dialing locations, in this order."
    cmp -s "$file" "$DATA/location.ini" || fail "the file was changed without --force"
    location_command locations add "Tokyo desk" --country 81 --area 3 --int 010 --nat 0 --force
    expect_exit 0
    expect_stderr 'trovanel: added the location "Tokyo desk"'
    cmp -s "$file.bak" "$DATA/location.ini" || fail "location.ini.bak is not the old file"
    if ! tail -n 7 "$file" | diff -u - <(printf '["Tokyo desk"]\ncountry_code\t= 81\narea_code\t= 3\nint_code\t= 010\nnat_code\t= 0\ncustom_prefix\t= \n\n') >"$WORK/file.diff"; then
        fail "the new location is not written as expected:"
        sed 's/^/    /' "$WORK/file.diff"
    fi
    # Edits take the lock file beside the file (LockFileEx), which stays;
    # a read-only file is refused and left as it is.
    [[ -f "$file.lock" ]] || fail "no lock file location.ini.lock beside the file"
    cp "$file" "$WORK/before.ini"
    chmod 444 "$file"
    location_command locations add Cabin --country 1 --area 2 --int 3 --nat 4
    chmod 644 "$file"
    expect_exit 3
    expect_stderr "it is read-only"
    cmp -s "$file" "$WORK/before.ini" || fail "the read-only file was changed"
    # Two edits started together, three times over: the lock keeps both.
    local round name
    for round in 1 2 3; do
        for name in "Desk A$round" "Desk B$round"; do
            (cd "$DRIVE_C" && timeout 120 "$WINE" "$(winpath "$BIN/trovanel.exe")" locations add \
                "$name" --country 44 --area 20 --int 00 --nat 0 -q >"$WORK/pair.out" 2>&1 ||
                echo "$name: exit $?" >>"$WORK/pair.failed") &
        done
        wait
    done
    [[ ! -s $WORK/pair.failed ]] || fail "edits at the same time failed: $(cat "$WORK/pair.failed")"
    # The edits left nothing beside the file but its backup and its lock.
    local beside
    beside=$(cd "$(dirname "$file")" && ls -A | grep '^location\.ini' | tr '\n' ' ')
    [[ $beside == "location.ini location.ini.bak location.ini.lock " ]] ||
        fail "the edits left other files beside location.ini: $beside"
    for round in 1 2 3; do
        for name in "Desk A$round" "Desk B$round"; do
            grep -qxF "[\"$name\"]" "$file" || fail "the location $name was lost"
        done
    done
    location_command compose "+44 20 7946 0321" --location "tokyo desk" --explain
    expect_exit 0
    if [[ $(head -n 1 "$WORK/host.out.lf") != 010442079460321 ]] ||
        ! grep -qF "rule: international:" "$WORK/host.out.lf"; then
        fail "compose did not show the dial string: $(cat "$WORK/host.out.lf")"
    fi
    # The choice on the command line dials what compose showed.
    host dial 1 --location office --number Work
    expect_exit 0
    expect_log_of 'play|sleep|result' <<LOG
$(plays "${installed}wav\\" 9,011442079460321 0)
result 0
LOG
}

# A contact named by words of its name or company: one that matches is
# dialed as by its identifier; letter case and accents do not count; several
# are listed with their identifiers, none is said, and neither dials.
case_dial_by_name() {
    settings_clear
    device_file "${installed}location.ini" "$DATA/location.ini"
    host dial SMITH john --script "select 1001 0; select 1002 1; press 1"
    expect_exit 0
    expect_log <<LOG
$(smith_dialog)
  select 1001 0 -> selected 0
  select 1002 1 -> selected 1
  press 1
  closed
$(plays "${installed}wav\\" 9,011442079460321 0)
result 0
LOG
    expect_audio "${installed}wav\\" 9,011442079460321
    expect_stderr "trovanel: dialing contact 1, Smith, John  [Acme]"

    printf 'BEGIN:VCARD\r\nVERSION:3.0\r\nN:M\xc3\xbcller;J\xc3\xbcrgen\r\nORG:B\xc3\xa4ckerei\r\nTEL;TYPE=HOME:555 0101\r\nEND:VCARD\r\n%b%b' \
        'BEGIN:VCARD\r\nN:Okafor;Adaeze\r\nTEL;TYPE=HOME:555 0102\r\nEND:VCARD\r\n' \
        'BEGIN:VCARD\r\nN:Okafor;Chidi\r\nTEL;TYPE=HOME:555 0103\r\nEND:VCARD\r\n' \
        >"$WORK/names.vcf"
    local rows=(
        "muller|0|dialing contact 1, "
        "BACKEREI|0|dialing contact 1, "
        "okafor chidi|0|dialing contact 3, "
        "okafor|2|  3  Okafor, Chidi"
        "kafor|2|no contact of "
    )
    local row words code says
    for row in "${rows[@]}"; do
        IFS='|' read -r words code says <<<"$row"
        echo "dial $words: exit $code, \"$says\""
        # shellcheck disable=SC2086
        CONTACTS=$WORK/names.vcf host dial $words --script "press 2"
        expect_exit "$code"
        expect_stderr "$says"
        expect_no_audio
    done
}

# A number without a contact: composed as compose composes it and played by
# the module's tone player with the registry's tone delay, at two delays.
case_play() {
    settings_clear
    device_file "${installed}location.ini" "$DATA/location.ini"
    (cd "$DRIVE_C" && timeout 120 "$WINE" "$(winpath "$BIN/trovanel.exe")" compose \
        '+44 20 7946 0321' --location office >"$WORK/compose.out" 2>>"$WORK/wine.out")
    if [[ $(tr -d '\r' <"$WORK/compose.out") != 9,011442079460321 ]]; then
        fail "compose gave $(cat "$WORK/compose.out"), not 9,011442079460321"
    fi
    local delay
    for delay in 0 40; do
        settings_clear
        settings_set tonedelay REG_DWORD "$delay"
        echo "play +44 20 7946 0321 from office, tone delay $delay"
        host play '+44 20 7946 0321' --location office
        expect_exit 0
        expect_log_of 'play|sleep|box|result' <<LOG
$(plays "${installed}wav\\" 9,011442079460321 "$delay")
result 0
LOG
        expect_audio "${installed}wav\\" 9,011442079460321
        if [[ $(tr -d '\r' <"$WORK/host.out") != 'Dialing: 9,011442079460321' ]]; then
            fail "trovanel.exe did not show the dial: $(cat "$WORK/host.out")"
        fi
    done
    # The codes given instead of a location, and a number nothing of which
    # is dialed.
    host play '+1 (510) 555-0142' --country 44 --area 20 --int 00 --nat 0
    expect_exit 0
    expect_audio "${installed}wav\\" 0015105550142
    host play 'call me'
    expect_exit 1
    expect_stderr 'nothing of "call me" can be dialed'
    expect_no_audio
    settings_clear
}

# The processes started under PID, all generations.
descendants() {
    local child
    for child in $(pgrep -P "$1"); do
        echo "$child"
        descendants "$child"
    done
}

# A dial stopped by a signal in the middle, once its first tone has played
# (the record shows it), in a pause of the slow tone delay: what the shell
# sees, what was said, and that the "Dialing:" line holds whole symbols of
# the dial. SIGINT reaches the host as the console's Ctrl-C, and the host
# says how many tones played; SIGTERM and SIGHUP end the process outright.
# (SIGQUIT ends the one thread the kernel gives it to, not always the
# command's, so what follows it is not certain.)
case_interrupted_dial() {
    settings_clear
    settings_set tonedelay REG_DWORD 500
    device_file "${installed}location.ini" "$DATA/location.ini"
    local rows=(
        "INT|130|interrupted after"
        "TERM|143|"
        "HUP|129|"
    )
    local row signal code says job pid played shown waited
    for row in "${rows[@]}"; do
        IFS='|' read -r signal code says <<<"$row"
        echo "SIG$signal after the first tone: exit $code${says:+, \"$says\"}"
        rm -f "$WORK/host.exit" "$WORK/host.log"
        # The shell's own word on the signal ("Terminated") goes to job.err.
        (
            HOST_LIMIT=30 host dial 1 --script "select 1002 1; press 1"
            echo "$HOST_EXIT" >"$WORK/host.exit"
        ) 2>>"$WORK/job.err" &
        job=$!
        for ((waited = 0; waited < 200; waited++)); do
            grep -q -- '-> played$' "$WORK/host.log" 2>/dev/null && break
            sleep 0.1
        done
        sleep 0.2
        # The Windows process is the one of this job, not another check's.
        pid=""
        for pid in $(descendants "$job"); do
            [[ $(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null) == Z:*trovanel.exe* ]] && break
            pid=""
        done
        if [[ -z $pid ]] || ! grep -q -- '-> played$' "$WORK/host.log"; then
            fail "no tone played within 20 s, or trovanel.exe was not found"
            [[ -n $pid ]] && kill -KILL "$pid"
            wait "$job"
            continue
        fi
        kill -"$signal" "$pid"
        wait "$job"
        HOST_EXIT=$(cat "$WORK/host.exit")
        expect_exit "$code"
        played=$(grep -c -- '-> played$' "$WORK/host.log" || true)
        if [[ -n $says ]]; then
            expect_stderr "trovanel: $says $played tone"
            [[ $(tail -n 1 "$WORK/host.log") == "interrupted after $played tone"* ]] ||
                fail "the record does not end with the interrupt: $(tail -n 1 "$WORK/host.log")"
        fi
        shown=$(cat "$WORK/host.out")
        if [[ $shown != "Dialing: "?* || 9,011442079460321 != "${shown#Dialing: }"* ]]; then
            fail "the dial line is not whole symbols of the dial: $(od -c "$WORK/host.out" | head -3)"
        fi
    done
    settings_clear
}

find_wine
[[ $# -eq 1 ]] || {
    echo "usage: wine_case.sh CASE" >&2
    exit 2
}
declare -F "case_$1" >/dev/null || {
    echo "wine_case.sh: no case $1" >&2
    exit 2
}
start_check "$1"
"case_$1"
end_check
