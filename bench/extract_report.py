#!/usr/bin/env python3
"""Turns the extraction benchmark's measurements into results.tsv and
tables.md. Usage: extract_report.py RESULTS WORK SET...

Wall time: median over every timed run of hyperfine (all rounds).
CPU (user + system) and peak RSS: medians over the same runs, from
/usr/bin/time (its first WARMUP lines per round are the warm-up runs).
Throughput: bytes extracted (the sum of the entries' sizes) per wall second.
"""
import glob
import json
import os
import statistics
import sys
import zipfile

results, work, sets = sys.argv[1], sys.argv[2], sys.argv[3:]
warmup = int(os.environ.get('WARMUP', '1'))

DESCRIPTION = {
    'a': 'a: 1 text file (C headers)',
    'b': 'b: headers and docs',
    'c': 'c: 60,000 tiny files, 300 folders',
    'd': 'd: 20,000 files, one folder',
    'e': 'e: 1 stored file (random)',
}
TOOLS = ['korvex', 'bsdtar', 'unzip', '7z']


def archive_info(set_):
    with zipfile.ZipFile(os.path.join(work, set_ + '.zip')) as z:
        infos = [i for i in z.infolist() if not i.is_dir()]
    return (len(infos), sum(i.file_size for i in infos),
            os.path.getsize(os.path.join(work, set_ + '.zip')))


def measured(name, label):
    walls, cpus, rsss = [], [], []
    for path in sorted(glob.glob(os.path.join(results, f'{name}.*.json'))):
        for result in json.load(open(path))['results']:
            if result['command'] == label:
                walls += result['times']
    for path in sorted(glob.glob(os.path.join(results, f'{name}.{label}.*.time'))):
        lines = [l.split() for l in open(path) if l.strip() and l[0].isdigit()]
        for wall, user, system, rss in lines[warmup:]:
            cpus.append(float(user) + float(system))
            rsss.append(int(rss))
    return statistics.median(walls), statistics.median(cpus), statistics.median(rsss), len(walls)


def ms(seconds):
    return f'{seconds * 1000:,.0f} ms'


def mb(kb):
    return f'{kb / 1024:.1f} MB'


tsv = ['set\ttool\twall_s\tcpu_s\trss_kb\tmb_per_s\truns']
rows = []
summary = []
for set_ in sets:
    if set_ == 'w31':
        continue
    files, size, zsize = archive_info(set_)
    figures = {tool: measured(set_, tool) for tool in TOOLS}
    for tool in TOOLS:
        wall, cpu, rss, n = figures[tool]
        rate = size / 1e6 / wall
        per_second = f'{files / wall:,.0f}' if files > 1 else '–'
        tsv.append(f'{set_}\t{tool}\t{wall:.4f}\t{cpu:.4f}\t{rss}\t{rate:.1f}\t{n}')
        rows.append(f'| {DESCRIPTION[set_] if tool == "korvex" else ""} | {tool} | {ms(wall)} | '
                    f'{ms(cpu)} | {rate:,.{1 if rate < 10 else 0}f} MB/s | {per_second} | {mb(rss)} | '
                    f'{wall / figures["bsdtar"][0]:.2f} |')
    k, b, u = figures['korvex'], figures['bsdtar'], figures['unzip']
    summary.append(f'| {set_}: {files:,} file{"s" if files > 1 else ""}, {size / 1e6:,.{1 if size < 1e7 else 0}f} MB, '
                   f'archive {zsize / 1e6:,.0f} MB | {k[0] / b[0]:.2f} | {k[1] / b[1]:.2f} | '
                   f'{k[0] / u[0]:.2f} | {mb(k[2])} |')

out = []
out.append('| Archive | Tool | Wall (median) | User + system (median) | Throughput | Files/s | Peak RSS (median) | Wall / bsdtar |')
out.append('|---|---|---:|---:|---:|---:|---:|---:|')
out += rows
out.append('')
out.append('| Archive | Ours / bsdtar, wall | Ours / bsdtar, CPU | Ours / unzip, wall | Our peak RSS |')
out.append('|---|---:|---:|---:|---:|')
out += summary
out.append('')

if 'w31' in sets:
    counts = {}
    for line in open(os.path.join(results, 'compare.txt')):
        parts = line.split()
        if parts[0] == 'w31':
            counts[parts[1]] = int(parts[2])
    files31, size31, zsize31 = archive_info('b31')
    out.append(f'Archive b31: the {files31:,} files of b that a machine without long names can create '
               f'({size31 / 1e6:,.0f} MB, archive {zsize31 / 1e6:,.0f} MB).')
    out.append('')
    out.append('| Archive b31, the program on | Wall (median) | User + system (median) | Peak RSS | Files written | Wall / Windows 95 |')
    out.append('|---|---:|---:|---:|---:|---:|')
    base = measured('w31', 'win95')[0]
    for label, text, files in (('win95', 'Windows 95, no script', counts.get('files-95')),
                               ('win95-script', 'Windows 95, script of No answers', counts.get('files-95')),
                               ('win31-script', 'Windows 3.1, script of No answers', counts.get('files-3.1'))):
        wall, cpu, rss, n = measured('w31', label)
        tsv.append(f'w31\t{label}\t{wall:.4f}\t{cpu:.4f}\t{rss}\t0\t{n}')
        out.append(f'| {text} | {ms(wall)} | {ms(cpu)} | {mb(rss)} | {files:,} | {wall / base:.2f} |')
    out.append('')

compare = [l.split() for l in open(os.path.join(results, 'compare.txt'))]
same = [c[0] for c in compare if c[1:] == ['identical']]
differ = [c[0] for c in compare if c[1:] == ['DIFFERENT']]
out.append(f'Trees extracted by the program and by unzip compared with `diff -r`: '
           f'identical for {", ".join(same) or "none"}'
           + (f'; DIFFERENT for {", ".join(differ)}' if differ else '') + '.')
out.append('')

open(os.path.join(results, 'results.tsv'), 'w').write('\n'.join(tsv) + '\n')
open(os.path.join(results, 'tables.md'), 'w').write('\n'.join(out) + '\n')
