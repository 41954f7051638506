# Whether the lines of the file ACTUAL (a program's output) are those of the
# file EXPECTED (an example's): "..." stands for any text within a line, and
# a line of "..." alone for any number of lines. Blanks at the ends of lines
# do not count. Exit status 0 when they match.
#   awk -f glob_lines.awk EXPECTED ACTUAL

function trimmed(text) {
    sub(/[ \t\r]+$/, "", text)
    return text
}

# Whether text is the pattern, "..." matching any text.
function line_matches(pattern, text, pieces, n, k, at, found) {
    n = split(pattern, pieces, /\.\.\./)
    if (n == 1) return pattern == text
    if (substr(text, 1, length(pieces[1])) != pieces[1]) return 0
    at = length(pieces[1]) + 1
    for (k = 2; k < n; k++) {
        found = index(substr(text, at), pieces[k])
        if (found == 0) return 0
        at += found - 1 + length(pieces[k])
    }
    return length(text) - at + 1 >= length(pieces[n]) &&
           substr(text, length(text) - length(pieces[n]) + 1) == pieces[n]
}

function lines_match(i, j, k) {
    if (i > expected_count) return j > actual_count
    if (expected[i] == "...") {
        for (k = j; k <= actual_count + 1; k++)
            if (lines_match(i + 1, k)) return 1
        return 0
    }
    return j <= actual_count && line_matches(expected[i], actual[j]) && lines_match(i + 1, j + 1)
}

FILENAME == ARGV[1] { expected[++expected_count] = trimmed($0); next }
{ actual[++actual_count] = trimmed($0) }

END { exit lines_match(1, 1) ? 0 : 1 }
