#!/usr/bin/env bash
# Checks that an extractor program runs on any Linux with glibc OLDEST_GLIBC or
# later: no C library symbol of a newer version, no shared library but glibc's
# own (the C++ runtime is linked in), and under 1 MiB, since every finished
# file carries it. Usage: check-portable.sh [PATH/TO/kxsfx]
set -euo pipefail
OLDEST_GLIBC=2.17     # also stated in docs/kxmake.md and korvex-sfx(7)
LARGEST=1048576
program=${1:-build/tools/kxsfx/kxsfx}
status=0

newest=$(objdump -T "$program" | grep -o 'GLIBC_[0-9.]*' | sed 's/GLIBC_//' | sort -uV | tail -1)
if [ "$(printf '%s\n%s\n' "$newest" "$OLDEST_GLIBC" | sort -V | tail -1)" != "$OLDEST_GLIBC" ]; then
  echo "check-portable: $program needs glibc $newest; the stated oldest is $OLDEST_GLIBC" >&2
  objdump -T "$program" | grep "GLIBC_$newest" >&2
  status=1
fi
unexpected=$(objdump -p "$program" | awk '/NEEDED/ {print $2}' | grep -vE '^(libc|libm|libdl|libpthread|ld-linux-x86-64)\.so' || true)
if [ -n "$unexpected" ]; then
  echo "check-portable: $program needs libraries beyond glibc: $unexpected" >&2
  status=1
fi
size=$(stat -c %s "$program")
if [ "$size" -ge "$LARGEST" ]; then
  echo "check-portable: $program has $size bytes; it must stay under $LARGEST" >&2
  status=1
fi
[ $status -eq 0 ] && echo "check-portable: $program: glibc $newest or later, $size bytes"
exit $status
