#!/usr/bin/env bash
# The program and the configuration library as a user meets them after
# `cmake --install`: installed into a temporary prefix, moved elsewhere, and
# used from another folder by a user who is not the one who installed it,
# with nothing of the build tree reachable through the installed files.
#
#   install_check.sh BUILD_DIR SOURCE_DIR
#
# BUILD_DIR is a configured and built release tree.
set -euo pipefail
build=$(realpath "$1")
source_dir=$(realpath "$2")
here=$source_dir/tests/install
failed=0
fail() {
    echo "FAILED: $*"
    failed=1
}

work=$(mktemp -d /tmp/trovanel-install.XXXXXX)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
staged=$work/staged
cmake --install "$build" --prefix "$staged" >"$work/install.log"
# Relocated: the files must not care where they were installed.
prefix=$work/elsewhere/prefix
mkdir -p "$work/elsewhere"
mv "$staged" "$prefix"
chmod -R a+rX "$work/elsewhere"
libdir=$(dirname "$(find "$prefix" -name 'libtrovanel_conf.a' | head -1)")
[[ -d $libdir ]] || { echo "FAILED: no libtrovanel_conf.a installed"; exit 1; }

echo "--- nothing of the build or source tree in the installed files"
if grep -rlF -e "$build" -e "$source_dir" "$prefix" >"$work/paths" 2>/dev/null; then
    fail "installed files name the build or source tree: $(cat "$work/paths")"
fi
for file in "$prefix"/bin/trovanel "$libdir"/libtrovanel.so "$libdir"/libtrovanel_platform.so; do
    runpath=$(readelf -d "$file" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')
    [[ -z $runpath || $runpath == '$ORIGIN'* ]] || fail "$file has the RUNPATH $runpath"
done

echo "--- the library's symbols: the public interface and nothing else"
public="conf_add_section conf_clear_sections conf_comment_start conf_fetch conf_fetch_buffer
conf_fetch_stream conf_load conf_load_buffer conf_load_stream conf_report_error conf_save
conf_save_buffer conf_save_stream conf_section_index conf_section_name conf_set_error_handler
conf_store section_count"
expected=$(echo $public | tr ' ' '\n' | sort)
for library in "$libdir/libtrovanel_conf.a" "$libdir/libtrovanel_conf.so"; do
    # Every defined symbol that is not C++ (mangled) and not the C++
    # runtime's.
    seen=$(nm -g --defined-only "$library" 2>/dev/null | awk 'NF == 3 { print $3 }' |
        grep -v '^_Z' | grep -v '^_' | sort -u)
    if [[ $seen != "$expected" ]]; then
        fail "$(basename "$library") defines other C symbols than its interface:" \
            "$(comm -13 <(echo "$expected") <(echo "$seen") | tr '\n' ' ')"
    fi
done

echo "--- the platform library: none of the stand-in's test controls"
bash "$source_dir/tests/boundaries/platform_exports.sh" "$libdir/libtrovanel_platform.so" "$source_dir" ||
    fail "the installed platform library exports test controls"

echo "--- one version, one soname"
version=$(PKG_CONFIG_PATH=$libdir/pkgconfig pkg-config --modversion trovanel-conf)
soname=$(objdump -p "$libdir/libtrovanel_conf.so" | sed -n 's/^ *SONAME *//p')
[[ $soname == "libtrovanel_conf.so.${version%%.*}" ]] ||
    fail "the soname $soname is not libtrovanel_conf.so.${version%%.*} (pkg-config: $version)"
[[ -e $libdir/libtrovanel_conf.so.$version ]] || fail "no libtrovanel_conf.so.$version"
cmake_version=$(sed -n 's/^set(PACKAGE_VERSION "\(.*\)")/\1/p' \
    "$libdir/cmake/Trovanel/TrovanelConfigVersion.cmake")
[[ $cmake_version == "$version" ]] || fail "CMake says $cmake_version, pkg-config $version"
[[ -s $prefix/share/man/man3/trovanel-conf.3 ]] || fail "no man page trovanel-conf(3)"

echo "--- a C program against the installed library, three ways, shared and static"
consumer=$work/consumer
mkdir -p "$consumer"
cp -r "$here/consumer" "$consumer/src"
run_consumer() {
    local what=$1 program=$2
    mkdir -p "$consumer/run-$what"
    if ! LD_LIBRARY_PATH="$libdir" "$program" "$consumer/run-$what" >"$consumer/$what.out" 2>&1 ||
        ! grep -q "consumer: ok" "$consumer/$what.out"; then
        fail "the consumer built with $what: $(cat "$consumer/$what.out")"
    else
        echo "consumer built with $what: ok"
    fi
}
if cmake -S "$consumer/src" -B "$consumer/cmake" -DCMAKE_PREFIX_PATH="$prefix" \
    >"$consumer/cmake.log" 2>&1 && cmake --build "$consumer/cmake" >>"$consumer/cmake.log" 2>&1; then
    run_consumer "find_package, shared" "$consumer/cmake/consumer_shared"
    run_consumer "find_package, static" "$consumer/cmake/consumer_static"
else
    fail "find_package(Trovanel) did not build the consumer: $(tail -20 "$consumer/cmake.log")"
fi
pc() { PKG_CONFIG_PATH=$libdir/pkgconfig pkg-config "$@" trovanel-conf; }
if cc "$consumer/src/consumer.c" -o "$consumer/pc_shared" $(pc --cflags --libs) 2>"$consumer/pc.log" &&
    cc "$consumer/src/consumer.c" -o "$consumer/pc_static" $(pc --cflags) \
        "$libdir/libtrovanel_conf.a" $(pc --static --libs-only-l | sed 's/-ltrovanel_conf//') \
        2>>"$consumer/pc.log"; then
    run_consumer "pkg-config, shared" "$consumer/pc_shared"
    run_consumer "pkg-config, static" "$consumer/pc_static"
else
    fail "pkg-config did not build the consumer: $(cat "$consumer/pc.log")"
fi
if cc "$consumer/src/consumer.c" -o "$consumer/plain_shared" -I"$prefix/include" -L"$libdir" \
    -ltrovanel_conf 2>"$consumer/plain.log" &&
    cc "$consumer/src/consumer.c" -o "$consumer/plain_static" -I"$prefix/include" \
        "$libdir/libtrovanel_conf.a" -lstdc++ -lm 2>>"$consumer/plain.log"; then
    run_consumer "-I -L, shared" "$consumer/plain_shared"
    run_consumer "-I -L, static" "$consumer/plain_static"
else
    fail "-I -L did not build the consumer: $(cat "$consumer/plain.log")"
fi

echo "--- a program that defines the library's internal names"
for how in shared static; do
    if [[ $how == shared ]]; then
        link=(-L"$libdir" -ltrovanel_conf)
    else
        link=("$libdir/libtrovanel_conf.a" -lstdc++ -lm)
    fi
    if ! cc "$here/clash.c" -o "$work/clash_$how" -I"$prefix/include" "${link[@]}" \
        >"$work/clash_$how.log" 2>&1; then
        fail "the clash program does not link ($how): $(cat "$work/clash_$how.log")"
    elif ! LD_LIBRARY_PATH="$libdir" "$work/clash_$how" | grep -q "clash: ok"; then
        fail "the clash program does not run ($how)"
    else
        echo "clash program ($how): links and runs"
    fi
done

echo "--- the installed program, as another user, from another folder"
user_dir=$work/user
mkdir -p "$user_dir"
if [[ $(id -u) -eq 0 ]]; then
    chown 65534:65534 "$user_dir"
    as_user() {
        (cd "$user_dir" && setpriv --reuid=65534 --regid=65534 --clear-groups \
            env -i PATH=/usr/bin:/bin HOME="$user_dir" "$@" </dev/null)
    }
else
    echo "(not root: the installed program runs as this user, not as another one)"
    as_user() {
        (cd "$user_dir" && env -i PATH=/usr/bin:/bin HOME="$user_dir" "$@" </dev/null)
    }
fi
if ! as_user "$prefix/bin/trovanel" contacts >"$work/contacts.out" 2>&1 ||
    ! grep -q "Okafor, Adaeze" "$work/contacts.out"; then
    fail "trovanel contacts as another user: $(cat "$work/contacts.out")"
else
    echo "trovanel contacts: $(grep -c '^ *[0-9]' "$work/contacts.out") contacts"
fi
if ! as_user "$prefix/bin/trovanel" dial 2 --audio-device null --record "$user_dir/dial.wav" \
    --script 'select 1001 1; select 1002 2; press 1' >"$work/dial.out" 2>&1; then
    fail "trovanel dial as another user: $(cat "$work/dial.out")"
else
    sox "$user_dir/dial.wav" -t raw -r 22050 -e signed-integer -b 16 -c 1 "$work/dial.raw"
    heard=$(multimon-ng -q -c -a DTMF -t raw "$work/dial.raw" 2>/dev/null |
        sed -n 's/^DTMF: //p' | tr -d '\n')
    [[ $heard == 79460321 ]] || fail "the recorded dial decodes to '$heard', not 79460321"
    echo "trovanel dial as another user: recorded and decoded $heard"
fi
echo "--- an edit as another user: the demo device copied to the user's own, never written"
installed_sums() { (cd "$prefix" && find . -type f -print0 | sort -z | xargs -0 sha256sum); }
installed_sums >"$work/sums.before"
own=$user_dir/.local/share/trovanel/device
own_file="$own/Program Files/Trovanel/location.ini"
edit() { as_user "$@" >"$work/edit.out" 2>&1; }
if ! edit "$prefix/bin/trovanel" locations add "Tokyo desk" --country 81 --area 3 --int 010 \
    --nat 0 --force; then
    fail "the first edit as another user: $(cat "$work/edit.out")"
elif ! grep -qxF "trovanel: your own device is now ~/.local/share/trovanel/device, copied from the demo device" \
    "$work/edit.out"; then
    fail "the first edit did not say that it copied the demo device: $(cat "$work/edit.out")"
elif ! grep -qF '["Tokyo desk"]' "$own_file"; then
    fail "the user's own device does not hold the new location: $(cat "$own_file")"
else
    echo "the first edit copied the demo device to ~/.local/share/trovanel/device"
fi
if ! edit "$prefix/bin/trovanel" locations set "Tokyo desk" --prefix 0, ||
    grep -qF "your own device" "$work/edit.out"; then
    fail "the second edit: $(cat "$work/edit.out")"
fi
if ! as_user "$prefix/bin/trovanel" compose "+44 20 7946 0321" --location "tokyo desk" \
    >"$work/compose.out" 2>&1 || [[ $(head -n 1 "$work/compose.out") != 0,010442079460321 ]]; then
    fail "compose from the user's own device: $(cat "$work/compose.out")"
fi
# TROVANEL_DEVICE before the user's own device, and --device before both.
for name in named given; do
    cp -r "$prefix/share/trovanel/device" "$user_dir/$name"
    [[ $(id -u) -eq 0 ]] && chown -R 65534:65534 "$user_dir/$name"
done
edit env TROVANEL_DEVICE="$user_dir/named" "$prefix/bin/trovanel" locations add "Named desk" \
    --country 44 --area 20 --int 00 --nat 0 --force ||
    fail "an edit of TROVANEL_DEVICE: $(cat "$work/edit.out")"
edit env TROVANEL_DEVICE="$user_dir/named" "$prefix/bin/trovanel" locations add "Given desk" \
    --country 44 --area 20 --int 00 --nat 0 --force --device "$user_dir/given" ||
    fail "an edit of --device: $(cat "$work/edit.out")"
location_of() { cat "$user_dir/$1/Program Files/Trovanel/location.ini"; }
if ! location_of named | grep -qF '["Named desk"]' || location_of named | grep -qF 'Given desk' ||
    ! location_of given | grep -qF '["Given desk"]' || grep -qF 'Named desk' "$own_file"; then
    fail "the edits did not go to TROVANEL_DEVICE and --device"
else
    echo "TROVANEL_DEVICE and --device come before the user's own device"
fi
if edit "$prefix/bin/trovanel" locations remove Berkeley --force --device "$prefix/share/trovanel/device" ||
    ! grep -qF "is the demo device" "$work/edit.out"; then
    fail "an edit of the demo device named by --device: $(cat "$work/edit.out")"
fi
installed_sums >"$work/sums.after"
if ! diff -u "$work/sums.before" "$work/sums.after" >"$work/sums.diff"; then
    fail "the edits changed installed files: $(cat "$work/sums.diff")"
else
    echo "the installed files are as they were installed"
fi
if find "$prefix" -newer "$work/install.log" -type f | grep -q .; then
    fail "the program wrote into its prefix: $(find "$prefix" -newer "$work/install.log" -type f)"
fi

if ((failed)); then
    exit 1
fi
echo "install check passed"
