#!/usr/bin/env bash
# Where the program's time goes on many tiny files: perf record of one
# unattended extraction of archive c (60,000 files of 40 to 50 bytes in 300
# folders, made by extract_bench.sh) into tmpfs, with an unstripped copy of
# kxsfx (the normal one is linked with -s) linked into /tmp.
# Usage: bench/extract_profile.sh [BUILD_DIR]   (prints the top of the report)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
work=${KX_BENCH_WORK:-/tmp/kx-extract-bench}
[ -s "$work/c.zip" ] || { echo "run bench/extract_bench.sh first (makes $work/c.zip)" >&2; exit 1; }
command -v perf >/dev/null || { echo "perf is missing (Debian: linux-perf)" >&2; exit 1; }

stub=$(mktemp /tmp/kxsfx-unstripped-XXXXXX)
target=$(mktemp -d /dev/shm/kxbXXXXX)
trap 'rm -rf "$stub" "$stub.exe" "$stub.data" "$target"' EXIT
link=$(cd "$build" && ninja -t commands tools/kxsfx/kxsfx | tail -n 1)
link=${link//' -s '/' '}
link=${link//'-o tools/kxsfx/kxsfx'/"-o $stub"}
(cd "$build" && eval "$link")
"$build/tools/kxmake/kxmake" --stub "$stub" -o "$stub.exe" "$work/c.zip" >/dev/null
perf record -q -F 4000 --call-graph dwarf,16384 -o "$stub.data" "$stub.exe" -AUTO "$target/out" >/dev/null 2>&1
# Shorter names: std::string, and hash maps as unordered_map<key, value>.
shorten() {
  python3 -c '
import re, sys
top = int(sys.argv[1])
for line in sys.stdin:
    if top == 0:
        continue
    top -= 1
    line = line.replace("std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> >", "std::string")
    line = re.sub(r"std::_Hashtable<std::string, std::pair<std::string const, (.*?)>, std::allocator<.*>::(\w+)",
                  r"unordered_map<string, \1>::\2", line)
    line = line.replace("machine::(anonymous namespace)::", "machine::")
    line = re.sub(r"\s+-\s+-\s*$", "", line.rstrip())
    print(re.sub(r"\s{3,}", "  ", line))
' "${TOP:-30}"
}
echo "Samples: $(perf report -i "$stub.data" --stdio 2>/dev/null | awk '/^# Samples/ {print $3; exit}')"
echo "Self time, by object:"
perf report -i "$stub.data" --no-children --sort dso --stdio -g none 2>/dev/null \
  | grep -v '^#' | grep -v '^$' | shorten
echo
echo "Self time, by function:"
perf report -i "$stub.data" --no-children --sort dso,symbol --stdio -g none 2>/dev/null \
  | grep -v '^#' | grep -v '^$' | shorten
echo
echo "Time including callees (kernel time too), by function of the program and the stand-in:"
perf report -i "$stub.data" --children --sort symbol --stdio -g none 2>/dev/null \
  | grep -v '^#' | grep -v '^$' | grep -v -e '(inlined)' -e 'std::' -e '\] 0x' -e '_start' -e '\[k\]' \
  | grep -v -e 'unordered_map' -e '@plt' -e '__GI_' -e '__libc' | shorten
