#!/usr/bin/env python3
"""Tells whether a save kept the input file's lines: kept_lines.py INPUT OUTPUT STEPS

Exit 0 when OUTPUT is INPUT byte for byte, or, after steps that only reorder
(--sort, --reverse), INPUT's lines in another order, or, after --delete-every,
some of INPUT's lines, or, after --replace OLD NEW, INPUT's records where a
record does not hold NEW (lines joined while a double quote stays open); each line with its own line end (a last line without one is
compared as if it had the first line's). Exit 1 otherwise.
"""
import re
import sys
from collections import Counter


def lines(data, end):
    if data and not data.endswith((b'\n', b'\r')):
        data += end
    return re.findall(rb'[^\r\n]*(?:\r\n|\n|\r)', data)


def records(physical):
    """Lines joined while a double quote stays open (quoted line breaks)."""
    out, open_ = [], b''
    for line in physical:
        open_ += line
        if open_.count(b'"') % 2 == 0:
            out.append(open_)
            open_ = b''
    if open_:
        out.append(open_)
    return out


def main():
    src, out, steps = open(sys.argv[1], 'rb').read(), open(sys.argv[2], 'rb').read(), sys.argv[3]
    if src == out:
        return 0
    first = re.search(rb'\r\n|\n|\r', src)
    end = first.group(0) if first else b'\r\n'
    a, b = Counter(lines(src, end)), Counter(lines(out, end))
    words = steps.split()
    if '--replace' in words:
        new = words[words.index('--replace') + 2].encode()
        ra = Counter(records(lines(src, end)))
        rb = Counter({k: v for k, v in Counter(records(lines(out, end))).items() if new not in k})
        return 0 if not (rb - ra) else 1
    if '--delete-every' in words:
        return 0 if not (b - a) else 1
    if all(w in ('--sort', '--reverse') or not w.startswith('--') for w in words):
        return 0 if a == b else 1
    return 1


sys.exit(main())
