#!/usr/bin/env python3
"""Writes a random table file for comparing two builds' reading and writing.

random_tables.py SEED OUT [rough|mixed|clean]

rough: any bytes a table file may hold (NUL, lone quotes, CR, LF, CR LF, short
and long lines, surplus fields, a BOM now and then); mixed: the same with
every line end drawn apart and many blank lines (what a sort reorders into
new neighbours); clean: a header and
records of one delimiter and one line end, with quoted fields that hold the
delimiter, doubled quotes or line breaks, Cyrillic UTF-8, up to 6,000 records
of up to 70 fields. The same seed always gives the same bytes.
"""
import random
import sys


def rough(r, mixed=False):
    alpha = [b'a', b'b', b'Z', b'1', b'2', b' ', b';', b',', b'"', b'""', b'\t', b'|', b'\r', b'\n', b'\r\n',
             b'\xd0\x96', b'\xc6', b'\x00', b"'", b'x' * r.randint(1, 300)]
    ends = [b'\r\n', b'\n', b'\r']
    cols = r.randint(1, 12)
    d = r.choice([b';', b',', b'\t'])
    end = r.choice(ends)
    out = bytearray(b'\xef\xbb\xbf' if r.random() < 0.1 else b'')
    lines = r.randint(1, 400)
    for i in range(lines):
        n = cols if r.random() < 0.8 else r.randint(0, cols + 3)
        if mixed and i > 0 and r.random() < 0.15:
            n = 0
        fields = []
        for _ in range(n):
            k = r.random()
            if k < 0.3:
                f = b''.join(r.choice(alpha[:5]) for _ in range(r.randint(0, 8)))
            elif k < 0.55:
                f = b'"' + b''.join(r.choice(alpha) for _ in range(r.randint(0, 6))) + b'"'
            elif k < 0.6:
                f = b'"' + b''.join(r.choice(alpha) for _ in range(r.randint(0, 6)))
            else:
                f = b''.join(r.choice(alpha) for _ in range(r.randint(0, 5)))
            fields.append(f)
        out += d.join(fields)
        if i < lines - 1 or r.random() < 0.7:
            out += end if r.random() < (0.34 if mixed else 0.9) else r.choice(ends)
    return out


def clean(r):
    d = r.choice([b';', b',', b'\t', b'|'])
    end = r.choice([b'\r\n', b'\n', b'\r'])
    cols = r.randint(1, 70)
    rows = r.randint(1, 6000)
    words = [b'alpha', b'Beta', 'Москва'.encode(), b'12.5', b'-3', b'1-2-2020', b'', b'x' * r.randint(10, 200)]

    def field():
        k = r.random()
        w = r.choice(words)
        if k < 0.08:
            return b'"' + w + d + r.choice(words) + b'"'
        if k < 0.12:
            return b'"' + w + b'""q""' + b'"'
        if k < 0.15:
            return b'"' + w + r.choice([b'\r\n', b'\n', b'\r']) + r.choice(words) + b'"'
        if k < 0.16:
            return w + b'"'
        if k < 0.17:
            return b' ' + w + b' '
        return w

    out = bytearray(b'\xef\xbb\xbf' if r.random() < 0.2 else b'')
    out += d.join(b'T%d' % i for i in range(cols)) + end
    for i in range(rows):
        n = cols if r.random() < 0.97 else r.randint(1, cols + 2)
        out += d.join(field() for _ in range(n))
        if i < rows - 1 or r.random() < 0.8:
            out += end
    return out


if __name__ == '__main__':
    seed, path = int(sys.argv[1]), sys.argv[2]
    kind = sys.argv[3] if len(sys.argv) > 3 else 'clean'
    r = random.Random(seed)
    data = rough(r) if kind == 'rough' else rough(r, True) if kind == 'mixed' else clean(r)
    with open(path, 'wb') as f:
        f.write(data)
