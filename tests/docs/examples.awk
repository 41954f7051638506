# Finds the examples marked in Markdown files and man pages (CONTRIBUTING.md
# describes the marking) and prints each as records separated by tabs:
#   B FILE LINE KIND   a block begins (KIND: "run", "screen" or "wine")
#   L TEXT             one of its lines, with the man page's escapes undone
#   E                  the block ends
# A marked block that never ends is reported on standard error.

function man_text(text) {
    gsub(/\\-/, "-", text)
    gsub(/\\\(aq/, "'", text)
    gsub(/\\\(dq/, "\"", text)
    gsub(/\\\(ti/, "~", text)
    gsub(/\\\(ha/, "^", text)
    gsub(/\\&/, "", text)
    gsub(/\\e/, "\\", text)
    return text
}

function marked_kind(text, rest) {
    rest = text
    sub(/^[ \t]*(<!--|\.\\")[ \t]*example/, "", rest)
    sub(/[ \t]*(-->)?[ \t]*$/, "", rest)
    if (rest == "") return "run"
    sub(/^:[ \t]*/, "", rest)
    return rest
}

FNR == 1 {
    if (inside) print FILENAME_BEFORE ":" start ": the marked example does not end" > "/dev/stderr"
    inside = 0; pending = ""
    man = FILENAME ~ /\.[1-9]$/
    FILENAME_BEFORE = FILENAME
}

!inside && !man && /^<!-- *example(: *[a-z]+)? *-->$/ { pending = marked_kind($0); next }
!inside && man && /^\.\\" *example(: *[a-z]+)? *$/ { pending = marked_kind($0); next }

!inside && pending != "" {
    if ((!man && /^```/) || (man && /^\.EX/)) {
        inside = 1; start = FNR
        printf "B\t%s\t%d\t%s\n", FILENAME, FNR, pending
        pending = ""
        next
    }
    if ($0 !~ /^[ \t]*$/) pending = ""
    next
}

inside {
    if ((!man && /^```/) || (man && /^\.EE/)) { print "E"; inside = 0; next }
    printf "L\t%s\n", man ? man_text($0) : $0
}

END {
    if (inside) print FILENAME ":" start ": the marked example does not end" > "/dev/stderr"
}
