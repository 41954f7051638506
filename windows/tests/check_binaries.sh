#!/usr/bin/env bash
# Checks what the Windows build's files export and import, as a Windows
# machine will find them:
#   check_binaries.sh OBJDUMP BIN_FOLDER
# trovanel.dll exports CePimCommand and TrovanelPlayDialString alone, by
# those undecorated names;
# trovanel_contacts.dll exports the four entries of an in-process COM
# server; and all three files import system DLLs only, so that they run on
# a Windows machine without the compiler's runtime.
set -euo pipefail
objdump=$1
bin=$2
bits=${3:-64}
failed=0

# PE32 (magic 010b) for a 32-bit build, PE32+ (020b) for a 64-bit one.
expect_bits() {
    local file=$1 magic want
    magic=$("$objdump" -p "$bin/$file" | sed -n 's/^Magic[[:space:]]*\([0-9a-f]*\).*/\1/p')
    want=$([[ $bits == 32 ]] && echo 010b || echo 020b)
    if [[ $magic != "$want" ]]; then
        echo "FAILED: $file is not a $bits-bit image (magic ${magic:-none}, not $want)"
        failed=1
    else
        echo "$file is a $bits-bit image"
    fi
}

# The DLLs of the system that the files may import (names in lower case).
system_dlls="advapi32.dll gdi32.dll kernel32.dll msvcrt.dll ole32.dll oleaut32.dll user32.dll winmm.dll"

# The names in the export table of a DLL, one a line, sorted.
exports() {
    "$objdump" -p "$1" | sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' |
        sed -n 's/^[[:space:]]*\[[[:space:]]*[0-9]*\][[:space:]]*//p' | sort
}

imports() {
    "$objdump" -p "$1" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u
}

expect_exports() {
    local file=$1
    shift
    local expected seen
    expected=$(printf '%s\n' "$@" | sort)
    seen=$(exports "$bin/$file")
    if [[ $seen != "$expected" ]]; then
        echo "FAILED: $file exports:"
        echo "${seen:-(nothing)}" | sed 's/^/    /'
        echo "  instead of:"
        echo "$expected" | sed 's/^/    /'
        failed=1
    else
        echo "$file exports $(echo "$seen" | tr '\n' ' ')"
    fi
}

expect_system_imports() {
    local file=$1 dll others=""
    for dll in $(imports "$bin/$file"); do
        [[ " $system_dlls " == *" $dll "* ]] || others+=" $dll"
    done
    if [[ -n $others ]]; then
        echo "FAILED: $file imports DLLs that are not the system's:$others"
        failed=1
    else
        echo "$file imports $(imports "$bin/$file" | tr '\n' ' ')"
    fi
}

for file in trovanel.dll trovanel_contacts.dll trovanel.exe; do
    expect_bits "$file"
done
expect_exports trovanel.dll CePimCommand TrovanelPlayDialString
expect_exports trovanel_contacts.dll DllCanUnloadNow DllGetClassObject DllRegisterServer \
    DllUnregisterServer
expect_system_imports trovanel.dll
expect_system_imports trovanel_contacts.dll
expect_system_imports trovanel.exe
exit $failed
