#!/usr/bin/env bash
# The Debian packages as a Debian user meets them: checked by lintian,
# installed into this machine with dpkg -i, the installed program run by a
# user who is not root, a C program built against libtrovanel-conf-dev, and
# everything removed again with dpkg --purge, nothing of it left behind.
#
#   deb_check.sh PACKAGE_FOLDER SOURCE_DIR
#
# PACKAGE_FOLDER holds the three .deb files of one version. The packages
# are installed for the check only: a machine where one of them is already
# installed is refused, not changed, and whatever the check installed is
# purged when it ends, however it ends.
set -euo pipefail
packages_dir=$(realpath "$1")
source_dir=$(realpath "$2")
names=(trovanel libtrovanel-conf0 libtrovanel-conf-dev)
failed=0
fail() {
    echo "FAILED: $*"
    failed=1
}

if [[ $(id -u) -ne 0 ]]; then
    if sudo -n true 2>/dev/null; then
        root=(sudo -n)
    else
        echo "SKIPPED: installing the Debian packages needs root (or sudo without a password)"
        exit 0
    fi
else
    root=()
fi

debs=()
for name in "${names[@]}"; do
    deb=$(find "$packages_dir" -maxdepth 1 -name "${name}_*.deb" | sort | tail -1)
    [[ -n $deb ]] || { echo "FAILED: no ${name}_*.deb in $packages_dir"; exit 1; }
    debs+=("$deb")
    status=$(dpkg-query -W -f='${db:Status-Status}' "$name" 2>/dev/null || true)
    if [[ -n $status && $status != not-installed ]]; then
        echo "FAILED: $name is already on this machine ($status); the check installs and" \
            "purges it, so it does not run here. Remove it first: dpkg --purge $name"
        exit 1
    fi
done
version=$(dpkg-deb -f "${debs[0]}" Version)

work=$(mktemp -d /tmp/trovanel-deb.XXXXXX)
chmod 755 "$work"
installed=0
purge() {
    "${root[@]}" dpkg --purge "${names[@]}" >"$work/purge.log" 2>&1
}
cleanup() {
    if ((installed)); then
        purge || cat "$work/purge.log"
    fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

echo "--- lintian"
started=$(date +%s%N)
if ! lintian --fail-on error "${debs[@]}" >"$work/lintian.out" 2>&1; then
    fail "lintian reports errors:"
fi
grep -v '^running with root privileges' "$work/lintian.out" || true
echo "lintian: $(grep -c '^E:' "$work/lintian.out" || true) errors," \
    "$(grep -c '^W:' "$work/lintian.out" || true) warnings" \
    "in $((($(date +%s%N) - started) / 1000000)) ms"

echo "--- the packages' fields"
for deb in "${debs[@]}"; do
    printf '%s (%s bytes): %s\n' "$(basename "$deb")" "$(stat -c %s "$deb")" \
        "$(dpkg-deb -f "$deb" Depends)"
done
depends=$(dpkg-deb -f "${debs[0]}" Depends)
for library in libc6 libsndfile1 libasound2 libicu72 libstdc++6; do
    [[ $depends == *"$library "* ]] || fail "trovanel does not depend on $library: $depends"
done
[[ $(dpkg-deb -f "${debs[2]}" Depends) == *"libtrovanel-conf0 (= $version)"* ]] ||
    fail "libtrovanel-conf-dev does not depend on libtrovanel-conf0 (= $version)"

echo "--- dpkg -i"
installed=1
if ! "${root[@]}" dpkg -i "${debs[@]}" >"$work/install.log" 2>&1; then
    cat "$work/install.log"
    echo "FAILED: dpkg -i"
    exit 1
fi
touch "$work/installed"
for name in "${names[@]}"; do
    dpkg -L "$name" >"$work/$name.files"
done
[[ $(command -v trovanel) == /usr/bin/trovanel ]] || fail "trovanel is not /usr/bin/trovanel"
[[ $(trovanel --version) == "trovanel $version" ]] ||
    fail "trovanel --version says '$(trovanel --version)', the package $version"
for page in /usr/share/man/man1/trovanel.1.gz /usr/share/man/man3/trovanel-conf.3.gz; do
    zcat "$page" 2>/dev/null | grep -q '^\.TH ' || fail "no man page $page"
done

echo "--- the installed program, as a user who is not root"
user_dir=$work/user
mkdir -p "$user_dir"
chown 65534:65534 "$user_dir"
as_user() {
    (cd "$user_dir" && setpriv --reuid=65534 --regid=65534 --clear-groups \
        env -i PATH=/usr/bin:/bin HOME="$user_dir" "$@" </dev/null)
}
if ! as_user trovanel contacts >"$work/contacts.out" 2>&1 ||
    ! grep -q "Okafor, Adaeze" "$work/contacts.out"; then
    fail "trovanel contacts: $(cat "$work/contacts.out")"
else
    echo "trovanel contacts: $(grep -c '^ *[0-9]' "$work/contacts.out") contacts of the demo device"
fi
as_user trovanel dial --help >"$work/help.out" 2>&1 || true
# The module's folder as the program looks for it, which the package holds.
module_dir=$(sed -n 's/.*libtrovanel.so beside this program or in \([^)]*\)).*/\1/p' "$work/help.out")
[[ -n $module_dir && -f /usr/bin/$module_dir/libtrovanel.so ]] ||
    fail "trovanel looks for its module in '$module_dir', which holds no libtrovanel.so"
if ! as_user trovanel dial 2 --audio-device null --record "$user_dir/dial.wav" \
    --script 'select 1001 1; select 1002 2; press 1' >"$work/dial.out" 2>&1; then
    fail "trovanel dial: $(cat "$work/dial.out")"
else
    sox "$user_dir/dial.wav" -t raw -r 22050 -e signed-integer -b 16 -c 1 "$work/dial.raw"
    heard=$(multimon-ng -q -c -a DTMF -t raw "$work/dial.raw" 2>/dev/null |
        sed -n 's/^DTMF: //p' | tr -d '\n')
    [[ $heard == 79460321 ]] || fail "the recorded dial decodes to '$heard', not 79460321"
    echo "trovanel dial 2: recorded and decoded $heard"
fi
if ! as_user trovanel dial 2 --location London --number Work --audio-device null \
    --record "$user_dir/chosen.wav" >"$work/chosen.out" 2>&1 ||
    ! cmp -s "$user_dir/dial.wav" "$user_dir/chosen.wav"; then
    fail "trovanel dial 2 --location London --number Work: $(cat "$work/chosen.out")"
fi
changed=$(while read -r path; do
    if [[ -f $path && $path -nt $work/installed ]]; then echo "$path"; fi
done <"$work/trovanel.files")
[[ -z $changed ]] || fail "the program changed installed files: $changed"

echo "--- a C program against libtrovanel-conf-dev"
consumer=$work/consumer
mkdir -p "$consumer"
cp -r "$source_dir/tests/install/consumer" "$consumer/src"
chmod -R a+rX "$consumer"
run_consumer() {
    local what=$1 program=$2
    mkdir -p "$consumer/run-$what"
    chown 65534:65534 "$consumer/run-$what"
    if ! as_user "$program" "$consumer/run-$what" >"$consumer/$what.out" 2>&1 ||
        ! grep -q "consumer: ok" "$consumer/$what.out"; then
        fail "the consumer built with $what: $(cat "$consumer/$what.out")"
    else
        echo "consumer built with $what: ok"
    fi
}
if cmake -S "$consumer/src" -B "$consumer/cmake" >"$consumer/cmake.log" 2>&1 &&
    cmake --build "$consumer/cmake" >>"$consumer/cmake.log" 2>&1; then
    run_consumer "find_package, shared" "$consumer/cmake/consumer_shared"
    run_consumer "find_package, static" "$consumer/cmake/consumer_static"
else
    fail "find_package(Trovanel) did not build the consumer: $(tail -20 "$consumer/cmake.log")"
fi
# shellcheck disable=SC2046
if cc "$consumer/src/consumer.c" -o "$consumer/pc_shared" $(pkg-config --cflags --libs trovanel-conf) \
    2>"$consumer/pc.log" &&
    cc "$consumer/src/consumer.c" -o "$consumer/plain_static" -l:libtrovanel_conf.a -lstdc++ -lm \
        2>>"$consumer/pc.log"; then
    run_consumer "pkg-config, shared" "$consumer/pc_shared"
    run_consumer "-l:libtrovanel_conf.a, static" "$consumer/plain_static"
else
    fail "the consumer did not build with pkg-config or -l: $(cat "$consumer/pc.log")"
fi
needed=$(readelf -d "$consumer/pc_shared" | sed -n 's/.*(NEEDED).*\[\(libtrovanel.*\)\]/\1/p')
[[ $needed == libtrovanel_conf.so.0 ]] || fail "the consumer needs '$needed', not libtrovanel_conf.so.0"

echo "--- dpkg --purge"
if ! purge; then
    cat "$work/purge.log"
    fail "dpkg --purge"
fi
installed=0
for name in "${names[@]}"; do
    status=$(dpkg-query -W -f='${db:Status-Status}' "$name" 2>/dev/null || true)
    [[ -z $status || $status == not-installed ]] || fail "$name is still $status"
    left=()
    while read -r path; do
        if [[ -d $path && ! -L $path ]]; then
            # A folder may stay only when another package has it too.
            dpkg -S "$path" >/dev/null 2>&1 || left+=("$path")
        elif [[ -e $path || -L $path ]]; then
            left+=("$path")
        fi
    done <"$work/$name.files"
    ((${#left[@]} == 0)) || fail "$name left behind: ${left[*]}"
done
if ldconfig -p | grep -q libtrovanel; then
    fail "the library is still in the loader's cache"
fi

if ((failed)); then
    exit 1
fi
echo "Debian package check passed"
