#!/bin/sh
# Writes lunar-reference.txt from the Debian `lunar` program (apt-get install lunar), an
# independent calendar that covers 1900 to 2049. Run once by hand; the build and the tests only
# read the file it wrote. Each line is the first solar day of a lunar month within
# 1990-01-27..2049-12-31: "yyyy-MM-dd lunar-year month leap(0/1)". Every day in between was
# checked to continue its month by one day.
set -eu
out=${1:-lunar-reference.txt}
tmp=$(mktemp)
day=1990-01-27
while [ "$day" != 2050-01-01 ]; do
    set -- $(echo "$day" | tr - ' ')
    lunar "$1" "$(expr "$2" + 0)" "$(expr "$3" + 0)" | sed -n "s/^Lunar : \([0-9]*\)\.\([0-9]*\)\(Leap\)\{0,1\}\.\([0-9]*\)\..*/$day \1 \2 \3 \4/p" >>"$tmp"
    day=$(date -d "$day + 1 day" +%F)
done
{
    echo "# First solar day of each lunar month, 1990-01-27 to 2049-12-31, from the Debian lunar program."
    echo "# solar-date lunar-year lunar-month leap"
    awk '
        { leap = ($4 == "Leap") ? 1 : 0; d = (NF == 5) ? $5 : $4 }
        NF == 4 { leap = 0 }
        d == 1 { print $1, $2, $3, leap; prev = 1; next }
        { if (d != prev + 1) { print "gap at " $1 > "/dev/stderr"; exit 1 } prev = d }
    ' "$tmp"
} >"$out"
rm -f "$tmp"
