#!/usr/bin/env python3
"""Makes the trees the extraction benchmark packs, from files every Debian
machine has or from generated ones. No two paths in a tree differ only in
case (the extractor runs on a machine that ignores case, as DOS does, and a
case twin would be a file that already exists), and every name is plain
printable ASCII without the characters DOS forbids.

Usage: extract_corpus.py SET FOLDER       (SET: a b c d e)
   or: extract_corpus.py list-b FILE      (file list of set b, relative to /)

  a  one text file of 265,000,000 bytes: the C headers of /usr/include in
     sorted order, repeated until the size is reached
  b  (a list, packed from /) the regular files of /usr/include and
     /usr/share/doc (symbolic links followed, as zip does), topped up from
     /usr/share/man to 16,000 files where the two hold fewer
  c  60,000 files of 40 to 50 bytes in 300 folders
  d  20,000 files of 100 to 1,000 bytes in one folder
  e  one file of 600,000,000 bytes from /dev/urandom (stored, not deflated)
  b31 (a list: extract_corpus.py list-b31 B.LIST FILE) the files of b that
     a machine without long names can create: no name part with two dots,
     a leading dot or a character 8.3 names lack (blank + , ; = [ ]). The
     others end the extraction there with "cannot create" on such a machine.
"""
import os
import random
import sys

FORBIDDEN = set('\\:*?"<>|')


def plain(name):
    return (name and all(32 <= ord(ch) < 127 and ch not in FORBIDDEN for ch in name)
            and not name.endswith(('.', ' ')) and not name.startswith(' '))


def regular_files(root):
    """Regular files under root, symbolic links followed (once per target folder)."""
    seen_dirs = set()
    out = []
    for folder, dirs, files in os.walk(root, followlinks=True):
        real = os.path.realpath(folder)
        if real in seen_dirs:
            dirs[:] = []
            continue
        seen_dirs.add(real)
        dirs.sort()
        for name in sorted(files):
            path = os.path.join(folder, name)
            if os.path.isfile(path) and os.access(path, os.R_OK):
                out.append(path)
    return out


def list_b(target, wanted=16000):
    taken = {}          # lower-case path or prefix -> path as spelled
    chosen = []

    def take(path):
        rel = path.lstrip('/')
        parts = rel.split('/')
        if not all(plain(p) for p in parts):
            return False
        prefixes = ['/'.join(parts[:i + 1]) for i in range(len(parts))]
        for prefix in prefixes:
            if taken.get(prefix.lower(), prefix) != prefix:
                return False           # a case twin of a file or folder already in
        if rel.lower() in taken:
            return False
        for prefix in prefixes:
            taken[prefix.lower()] = prefix
        chosen.append(rel)
        return True

    for root in ('/usr/include', '/usr/share/doc'):
        for path in regular_files(root):
            take(path)
    if len(chosen) < wanted:
        for path in regular_files('/usr/share/man'):
            if len(chosen) >= wanted:
                break
            take(path)
    with open(target, 'w') as out:
        out.write('\n'.join(chosen) + '\n')
    print(f'set b: {len(chosen)} files', file=sys.stderr)


SHORT_FORBIDDEN = set(' +,;=[]')


def list_b31(source, target):
    def creatable(part):
        return (not part.startswith('.') and part.count('.') <= 1
                and not any(ch in SHORT_FORBIDDEN for ch in part))
    kept = [line for line in open(source).read().splitlines()
            if all(creatable(part) for part in line.split('/'))]
    with open(target, 'w') as out:
        out.write('\n'.join(kept) + '\n')
    print(f'set b31: {len(kept)} files', file=sys.stderr)


def set_a(folder, size=265_000_000):
    os.makedirs(folder, exist_ok=True)
    headers = [p for p in regular_files('/usr/include') if p.endswith('.h')]
    written = 0
    with open(os.path.join(folder, 'headers.txt'), 'wb') as out:
        while written < size:
            for path in headers:
                with open(path, 'rb') as f:
                    data = f.read(size - written)
                out.write(data)
                written += len(data)
                if written >= size:
                    break


WORDS = None


def text(rng, low, high):
    global WORDS
    if WORDS is None:
        WORDS = [''.join(rng.choice('abcdefghijklmnopqrstuvwxyz') for _ in range(rng.randint(2, 9)))
                 for _ in range(2000)]
    length = rng.randint(low, high)
    out = []
    size = 0
    while size < length:
        word = rng.choice(WORDS)
        out.append(word)
        size += len(word) + 1
    return (' '.join(out)[:length - 1] + '\n').encode()


def set_c(folder):
    rng = random.Random(3)
    for d in range(300):
        sub = os.path.join(folder, f'dir{d:03d}')
        os.makedirs(sub, exist_ok=True)
        for f in range(200):
            with open(os.path.join(sub, f'f{f:03d}.txt'), 'wb') as out:
                out.write(text(rng, 40, 50))


def set_d(folder):
    rng = random.Random(4)
    os.makedirs(folder, exist_ok=True)
    for f in range(20000):
        with open(os.path.join(folder, f'record-{f:05d}.txt'), 'wb') as out:
            out.write(text(rng, 100, 1000))


def set_e(folder, size=600_000_000):
    os.makedirs(folder, exist_ok=True)
    with open('/dev/urandom', 'rb') as src, open(os.path.join(folder, 'image.bin'), 'wb') as out:
        left = size
        while left:
            block = src.read(min(left, 1 << 20))
            out.write(block)
            left -= len(block)


if __name__ == '__main__':
    what, where = sys.argv[1], sys.argv[2]
    if what == 'list-b31':
        list_b31(where, sys.argv[3])
        sys.exit()
    {'a': set_a, 'c': set_c, 'd': set_d, 'e': set_e, 'list-b': list_b}[what](where)
