#!/usr/bin/env bash
# Seed corpora for the fuzz targets, made from real streams and archives:
# raw deflate from zlib, archives from zip, 7z and bsdtar, finished files from
# kxmake (plain, encrypted, unattended, spanned) around a small stand-in
# program that carries only the configuration record.
# Usage: make_seeds.sh KXMAKE OUTDIR SOURCEDIR
set -euo pipefail
kxmake=$1 out=$2 source=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/kxseeds.XXXXXX")
trap 'rm -rf "$work"' EXIT
rm -rf "$out"
mkdir -p "$out"/{inflate,profile,script,kxmake,startup,extract}

# Files to pack: text, a little binary, an empty file, a folder with a long name.
mkdir -p "$work/in/Unterordner mit langem Namen"
head -c 6000 "$source/README.md" > "$work/in/liesmich.txt"
head -c 3000 "$source/src/base/messages.txt" > "$work/in/Unterordner mit langem Namen/texte.txt"
printf 'MZ\x90\x00\x03\x00\x00\x00\x04\x00\x00\x00\xff\xff' > "$work/in/prog.bin"
: > "$work/in/leer.txt"

# Raw deflate streams from zlib: every level and strategy, small windows.
python3 - "$work/in/liesmich.txt" "$out/inflate" <<'PY'
import sys, zlib
data = open(sys.argv[1], 'rb').read()
out = sys.argv[2]
n = 0
for level in (0, 1, 6, 9):
    for strategy in (zlib.Z_DEFAULT_STRATEGY, zlib.Z_FILTERED, zlib.Z_HUFFMAN_ONLY, zlib.Z_RLE, zlib.Z_FIXED):
        for wbits in (9, 15):
            c = zlib.compressobj(level, zlib.DEFLATED, -wbits, 8, strategy)
            open(f"{out}/zlib-{n}", 'wb').write(c.compress(data[: 500 + 400 * n % 5000]) + c.flush())
            n += 1
open(f"{out}/stored-empty", 'wb').write(bytes([1, 0, 0, 0xFF, 0xFF]))
PY

# Archives from the usual tools.
( cd "$work/in" && zip -qr "$work/zip.zip" . && zip -qr -P geheim "$work/zip-crypt.zip" . && zip -qr -0 "$work/zip-stored.zip" . )
( cd "$work/in" && 7z a -bso0 -bsp0 -tzip "$work/7z.zip" . && 7z a -bso0 -bsp0 -tzip -mm=Deflate64 "$work/7z-deflate64.zip" . )
( cd "$work/in" && bsdtar --format zip -cf "$work/bsdtar.zip" . )
( cd "$work/in" && printf 'datenstrom' | zip -q "$work/zip-stream.zip" - )  # data descriptor, sizes behind the data

# Finished files around a stand-in program: "MZ", padding, the bare record.
python3 - "$work/stub.exe" <<'PY'
import struct, sys
record = b"KVX\x01sfx\x02" + bytes(20) + bytes(4) + bytes(10) + struct.pack("<HH", 0, 7) + bytes(8)
assert len(record) == 54
open(sys.argv[1], 'wb').write(b"MZ" + bytes(62) + b"kxsfx 1.0.0\0" + record + bytes(64))
PY
make_sfx() { "$kxmake" --stub "$work/stub.exe" -q "$@"; }
make_sfx -o "$work/plain.exe" "$work/in"
make_sfx --auto --overwrite --folder 'C:\OUT' -o "$work/auto.exe" "$work/in"
make_sfx --auto --folder 'C:\OUT' --title Titel --prompt 'Weiter?' --prompt-style yesno --info Info -o "$work/prompt.exe" "$work/in"
printf 'geheim\n' > "$work/pw"
make_sfx --auto --folder 'C:\OUT' --password --password-fd 3 -o "$work/crypt.exe" "$work/in" 3<"$work/pw" 2>/dev/null
make_sfx --no-tail --no-self-crc --no-end-check -o "$work/bare.exe" "$work/in"
make_sfx --auto --folder 'C:\OUT' -o "$work/fromzip.exe" "$work/zip.zip"
# A set of three disks: the files and 16 KB that do not compress.
mkdir -p "$work/span"
cp -r "$work/in/." "$work/span/"
python3 -c 'import random, sys; random.seed(14); sys.stdout.buffer.write(random.randbytes(16384))' > "$work/span/zufall.bin"
make_sfx --span 8K --disks "$work/set" -o "$work/SETUP.EXE" "$work/span"

# kxmake reads finished files and foreign archives alike.
cp "$work"/*.zip "$work"/*.exe "$out/kxmake/"
for disk in "$work"/set/disk*; do
  for part in "$disk"/*; do cp "$part" "$out/kxmake/span-$(basename "$disk")-$(basename "$part")"; done
done
# The first two disks as one input; its last byte puts the cut near their border.
python3 - "$work/set/disk1/SETUP.ZIP" "$work/set/disk2/SETUP.ZIP" "$out/kxmake/span-disks1+2" <<'PY'
import sys
one, two = open(sys.argv[1], 'rb').read(), open(sys.argv[2], 'rb').read()
size = len(one) + len(two) + 1
open(sys.argv[3], 'wb').write(one + two + bytes([min(255, round(len(one) * 255 / (size - 1)))]))
PY
# Start-up sees finished files whose record, tail and check it finds itself.
cp "$work"/*.exe "$out/startup/"
# The extract target appends an archive to its own fixed prefix.
cp "$work"/*.zip "$out/extract/"
for exe in plain crypt fromzip; do
  python3 - "$work/$exe.exe" "$out/extract/kxmake-$exe.zip" <<'PY'
import struct, sys
data = open(sys.argv[1], 'rb').read()
at = data.find(b"KVX\x01sfx\x02")
zip_start = struct.unpack_from("<I", data, at + 12)[0]
open(sys.argv[2], 'wb').write(data[zip_start:])
PY
done

# Machine profiles and scripts: the documentation's and the tests' own.
cp "$source"/fuzz/seeds/profile/* "$out/profile/"
cp "$source"/fuzz/seeds/script/* "$out/script/"
