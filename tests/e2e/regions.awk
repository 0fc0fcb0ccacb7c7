# Judges the colours of rectangles of a screenshot.
#
# First input: the checks, one a line (X Y W H a rectangle in screen pixels):
#   at_least N X Y W H COLOUR NAME...        at least N pixels of COLOUR
#   at_most N X Y W H COLOUR NAME...         at most N pixels of COLOUR
#   shadowed N X Y W H COLOUR UNDER NAME...  at least N pixels of COLOUR, and every one of them
#                                            has COLOUR or UNDER one pixel right of and below it
# COLOUR is "r,g,b", matched within 8 on every channel since the 16-bit display rounds colours
# by up to 7, or "nonblack" for any colour but black.
# Second input: for check i, a line "check i" and then ImageMagick's histogram of its rectangle
# or, for shadowed, the rectangle one pixel wider and higher in its txt: format.
# Prints one line for each check that fails and then exits with 1.

function near(colour, want, c, w, k) {
    if (split(colour, c, ",") < 3) c[2] = c[3] = c[1]
    if (want == "nonblack") return c[1] > 8 || c[2] > 8 || c[3] > 8
    split(want, w, ",")
    for (k = 1; k <= 3; k++)
        if ((c[k] - w[k]) ^ 2 > 64) return 0
    return 1
}

# The colour "r,g,b" in the first brackets of the line.
function colour_of(line) {
    match(line, /\([0-9., ]+\)/)
    return substr(line, RSTART + 1, RLENGTH - 2)
}

FNR == NR {
    if (!NF) next
    checks++
    kind[checks] = $1; least[checks] = $2; w[checks] = $5; h[checks] = $6; want[checks] = $7
    under[checks] = $1 == "shadowed" ? $8 : ""
    name[checks] = $(($1 == "shadowed") ? 9 : 8)
    for (i = ($1 == "shadowed") ? 10 : 9; i <= NF; i++) name[checks] = name[checks] " " $i
    next
}

$1 == "check" { current = $2; next }
/^#/ { next }
# A txt: line "x,y: (r,g,b) ...": one pixel of a shadowed check's rectangle.
$1 ~ /^[0-9]+,[0-9]+:$/ {
    split($1, xy, /[,:]/)
    pixel[current, xy[1], xy[2]] = colour_of($0)
    next
}
# A histogram line "count: (r,g,b) ...".
$1 ~ /^[0-9]+:$/ {
    if (near(colour_of($0), want[current])) found[current] += $1 + 0
}

END {
    failed = 0
    for (i = 1; i <= checks; i++) {
        bare = 0
        if (kind[i] == "shadowed")
            for (y = 0; y < h[i]; y++)
                for (x = 0; x < w[i]; x++) {
                    if (!near(pixel[i, x, y], want[i])) continue
                    found[i]++
                    below = pixel[i, x + 1, y + 1]
                    if (!near(below, want[i]) && !near(below, under[i])) bare++
                }
        n = found[i] + 0
        if (kind[i] == "at_least" && n < least[i])
            msg = n " pixels of (" want[i] "), want at least " least[i]
        else if (kind[i] == "at_most" && n > least[i])
            msg = n " pixels of (" want[i] "), want at most " least[i]
        else if (kind[i] == "shadowed" && (n < least[i] || bare > 0))
            msg = n " pixels of (" want[i] "), " bare " of them without (" under[i] \
                ") one pixel right and down; want at least " least[i] " and 0"
        else
            continue
        print name[i] ": " msg ";"
        failed = 1
    }
    exit failed
}
