#!/usr/bin/env bash
# Unattended extraction of finished files against bsdtar, unzip and 7z on the
# same archives, in one run, into a folder on tmpfs (/dev/shm):
#   a  one text file of 265 MB (C headers repeated), zip -6
#   b  16,000 files of /usr/include, /usr/share/doc (and /usr/share/man), zip -6
#   c  60,000 files of 40 to 50 bytes in 300 folders, zip -6
#   d  20,000 files of 100 to 1,000 bytes in one folder, zip -6
#   e  one file of 600 MB of random bytes, stored (zip -0)
# and the program on a Windows 3.1 machine against Windows 95 on the files of
# b that a machine without long names can create (w31).
#
# Each tool runs wrapped in /usr/bin/time (wall, user, system, peak RSS of
# every run) under hyperfine (wall time); the tools alternate: ROUNDS
# hyperfine runs per archive, each with WARMUP + RUNS runs per tool, the
# order of the tools reversed every other round. Every run starts from an
# empty folder. Afterwards the trees extracted by the program and by unzip
# are compared with diff -r.
#
# Writes, in RESULTS (default build/extract-bench):
#   results.tsv   one line per archive and tool: medians of wall, CPU, RSS
#   tables.md     the tables, also put between the markers in docs/performance.md
#   throughput.png the chart (bench/extract_chart.sh), copied to docs/
#
# Usage: bench/extract_bench.sh [BUILD_DIR]
# Environment: SETS="a b c d e w31", ROUNDS=2, RUNS=5, WARMUP=1, RESULTS,
#   UPDATE_DOCS=0 (leave docs/ alone),
#   KX_BENCH_WORK (default /tmp/kx-extract-bench: the generated trees and
#   archives, kept between runs; delete it to make them anew).
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
kxmake="$build/tools/kxmake/kxmake"
kxsfx="$build/tools/kxsfx/kxsfx"
sets=${SETS:-a b c d e w31}
rounds=${ROUNDS:-2}
runs=${RUNS:-5}
warmup=${WARMUP:-1}
work=${KX_BENCH_WORK:-/tmp/kx-extract-bench}
results=${RESULTS:-$build/extract-bench}

# Debian packages the benchmark needs (it is not run in CI).
need=()
for pair in hyperfine:hyperfine bsdtar:libarchive-tools unzip:unzip zip:zip 7z:p7zip-full \
            /usr/bin/time:time gnuplot:gnuplot-nox python3:python3; do
  command -v "${pair%%:*}" >/dev/null || need+=("${pair#*:}")
done
if [ ${#need[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
fi
[ -x "$kxmake" ] && [ -x "$kxsfx" ] || { echo "build kxmake and kxsfx first ($build)" >&2; exit 1; }

mkdir -p "$work" "$results"
# Only the figures of the archives measured now are replaced.
touch "$results/compare.txt"
for set in $sets; do
  rm -f "$results/$set".*.json "$results/$set".*.time
  grep -v "^$set " "$results/compare.txt" >"$results/compare.new" || true
  mv "$results/compare.new" "$results/compare.txt"
done
# An 8.3 name, so that a Windows 3.1 machine reaches it as it is.
target=$(mktemp -d /dev/shm/kxbXXXXX)
trap 'rm -rf "$target"' EXIT
out="$target/out"

# The archives, made once and kept in $work.
make_zip() {   # set
  local set=$1
  [ -s "$work/$set.zip" ] && return
  echo "making archive $set" >&2
  case $set in
    b) python3 "$here/bench/extract_corpus.py" list-b "$work/b.list"
       (cd / && zip -q -6 -@ "$work/b.zip.part" <"$work/b.list") ;;
    b31) [ -s "$work/b.list" ] || python3 "$here/bench/extract_corpus.py" list-b "$work/b.list"
       python3 "$here/bench/extract_corpus.py" list-b31 "$work/b.list" "$work/b31.list"
       (cd / && zip -q -6 -@ "$work/b31.zip.part" <"$work/b31.list") ;;
    e) python3 "$here/bench/extract_corpus.py" e "$work/src/e"
       (cd "$work/src/e" && zip -q -0 -r "$work/e.zip.part" .) ;;
    *) python3 "$here/bench/extract_corpus.py" "$set" "$work/src/$set"
       (cd "$work/src/$set" && zip -q -6 -r "$work/$set.zip.part" .) ;;
  esac
  mv "$work/$set.zip.part" "$work/$set.zip"
  rm -rf "$work/src/$set"
}

# One benchmark: name, then pairs of label and command (a string for
# hyperfine -N: words split as a shell would, no shell run).
measure() {
  local name=$1; shift
  local -a labels=() commands=()
  while [ $# -gt 0 ]; do labels+=("$1"); commands+=("$2"); shift 2; done
  local round i n=${#labels[@]}
  for ((round = 1; round <= rounds; round++)); do
    local -a args=()
    for ((i = 0; i < n; i++)); do
      local k=$i
      ((round % 2 == 0)) && k=$((n - 1 - i))
      local log="$results/$name.${labels[$k]}.$round.time"
      : >"$log"
      args+=(-n "${labels[$k]}" "/usr/bin/time -a -o $log -f '%e %U %S %M' ${commands[$k]}")
    done
    hyperfine -N --style basic --warmup "$warmup" --runs "$runs" \
      --prepare "bash -c 'rm -rf $out && mkdir -p $out'" \
      --export-json "$results/$name.$round.json" "${args[@]}" >&2
  done
  rm -rf "$out"
}

# The extracted trees of the program and unzip must be the same.
compare() {   # set exe zip
  rm -rf "$out" "$out.ref" && mkdir -p "$out" "$out.ref"
  "$2" -AUTO "$out" >/dev/null 2>&1
  unzip -q -o "$3" -d "$out.ref"
  if diff -r "$out" "$out.ref" >/dev/null; then
    echo "$1 identical" >>"$results/compare.txt"
  else
    echo "$1 DIFFERENT" >>"$results/compare.txt"
    echo "set $1: the program's tree differs from unzip's" >&2
  fi
  rm -rf "$out" "$out.ref"
}

for set in $sets; do
  base=$set; [ "$set" = w31 ] && base=b31
  make_zip "$base"
  zipf="$work/$base.zip" exe="$work/$base.exe"
  "$kxmake" --stub "$kxsfx" -o "$exe" "$zipf" >/dev/null
  if [ "$set" = w31 ]; then
    # Windows 3.1 against Windows 95 on the files of b that a machine
    # without long names can create (b31): 8.3 names cut from long ones
    # collide; the script answers every overwrite question with No, so the
    # first file of each name stays.
    printf '[machine]\nwindows = 3.1\n' >"$work/win31.ini"
    awk 'BEGIN { for (i = 0; i < 20000; i++) print "answer IDNO" }' >"$work/no.script"
    measure w31 \
      win95 "$exe -AUTO $out" \
      win95-script "env KORVEX_SCRIPT=$work/no.script $exe -AUTO $out" \
      win31-script "env KORVEX_MACHINE=$work/win31.ini KORVEX_SCRIPT=$work/no.script $exe -AUTO $out"
    # How many files each machine leaves.
    for machine in 95 3.1; do
      rm -rf "$out" && mkdir -p "$out"
      if [ $machine = 95 ]; then "$exe" -AUTO "$out" >/dev/null 2>&1
      else KORVEX_MACHINE=$work/win31.ini KORVEX_SCRIPT=$work/no.script "$exe" -AUTO "$out" >/dev/null 2>&1; fi
      echo "w31 files-$machine $(find "$target" -type f | wc -l)" >>"$results/compare.txt"
    done
    rm -rf "$out"
    continue
  fi
  measure "$set" \
    korvex "$exe -AUTO $out" \
    bsdtar "bsdtar -xf $zipf -C $out" \
    unzip "unzip -q -o $zipf -d $out" \
    7z "7z x -y -bso0 -bsp0 -o$out $zipf"
  compare "$set" "$exe" "$zipf"
done

measured=""
for set in a b c d e w31; do
  ls "$results/$set".*.json >/dev/null 2>&1 && measured="$measured $set"
done
python3 "$here/bench/extract_report.py" "$results" "$work" $measured
bash "$here/bench/extract_chart.sh" "$results/results.tsv" "$results/throughput.png"
[ "${UPDATE_DOCS:-1}" = 1 ] || { cat "$results/tables.md"; exit 0; }
cp "$results/throughput.png" "$here/docs/extract-throughput.png"
# The tables go between the markers in docs/performance.md.
python3 - "$here/docs/performance.md" "$results/tables.md" <<'PY'
import sys
doc, tables = sys.argv[1], open(sys.argv[2]).read()
text = open(doc).read()
begin, end = '<!-- extract-bench:begin -->', '<!-- extract-bench:end -->'
if begin in text and end in text:
    head, rest = text.split(begin, 1)
    text = head + begin + '\n' + tables + end + rest.split(end, 1)[1]
    open(doc, 'w').write(text)
PY
cat "$results/tables.md"
