#!/usr/bin/env bash
# Chart of the extraction throughput per archive and tool (MB extracted per
# second of wall time, medians) from the results.tsv of extract_bench.sh.
# Usage: bench/extract_chart.sh RESULTS.tsv OUT.png
set -euo pipefail
tsv=$1 png=$2
command -v gnuplot >/dev/null || {
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO=sudo
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends gnuplot-nox >/dev/null
}
data=$(mktemp)
trap 'rm -f "$data"' EXIT
# One row per archive: set, then korvex bsdtar unzip 7z.
awk -F'\t' 'NR > 1 && $1 != "w31" { v[$1 "," $2] = $6; if (!($1 in seen)) { seen[$1] = 1; order[++n] = $1 } }
  END {
    label["a"] = "a: 1 text file"; label["b"] = "b: headers+docs"; label["c"] = "c: 60,000 tiny";
    label["d"] = "d: 20,000 in 1 folder"; label["e"] = "e: 1 stored file";
    print "archive\tkorvex\tbsdtar\tunzip\t7z"
    for (i = 1; i <= n; i++) { s = order[i]
      printf "\"%s\"\t%s\t%s\t%s\t%s\n", label[s], v[s ",korvex"], v[s ",bsdtar"], v[s ",unzip"], v[s ",7z"] }
  }' "$tsv" >"$data"
gnuplot <<EOF
set terminal pngcairo size 960,540 font "sans,10"
set output "$png"
set title "Unattended extraction into tmpfs: throughput (median wall time)"
set ylabel "MB extracted per second"
set logscale y
set yrange [0.1:*]
set style data histogram
set style histogram cluster gap 1
set style fill solid 0.85 border -1
set boxwidth 0.9
set key top right
set grid ytics
set xtics nomirror
plot "$data" using 2:xtic(1) title columnheader(2), '' using 3 title columnheader(3), \
     '' using 4 title columnheader(4), '' using 5 title columnheader(5)
EOF
