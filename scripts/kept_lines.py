#!/usr/bin/env python3
"""Tells whether a save kept the input file's lines: kept_lines.py INPUT OUTPUT STEPS [LOAD]

Both files are split into records as the program reads them (LOAD: a file
holding tabrix-bench's load line, whose delim= and quote= give the dialect;
without it, ';' and no quote): lines end at CR LF, LF or a lone CR; with a
quote, a field that opens one at the start of a line or after a delimiter and
is still open at the line end runs on over it until the quote closes, and a
quote that never closes (or runs on too long) joins nothing: its line is a
record alone and so is every line it read ahead. The lines before the header,
the header and the records before it each keep their own line end.

Exit 0 when OUTPUT is INPUT byte for byte, or, after steps that only reorder
(--sort, --reverse), INPUT's records in another order, or, after
--delete-every, some of INPUT's records, or, after --replace OLD NEW, INPUT's
records where a record does not hold NEW; in each case the part before the
records the same. A last record without a line end is compared as if it had
the header line's; a blank record ended by CR LF right after a lone CR may
count as ended by LF (the save ends it so, since its LF would join that CR). Exit 1
otherwise.
"""
import re
import sys
from collections import Counter

# The line reader's bounds for joining a quote that stays open.
MAX_JOINED_BYTES = 1 << 20
MAX_JOINED_LINES = 10000


def pairs(data):
    out = []
    for m in re.finditer(rb'([^\r\n]*)(\r\n|\n|\r)|([^\r\n]+)$', data):
        if m.group(3) is not None:
            out.append((m.group(3), b''))
        elif m.group(0):
            out.append((m.group(1), m.group(2)))
    return out


def ends_inside_quote(s, d, q, in_quote):
    """Whether a line that starts inside (in_quote) or outside a quoted field ends inside one."""
    n = len(s)
    i = 0
    field_start = not in_quote
    while i <= n:
        j = s.find(q, i) if i < n else -1
        if j < 0:
            return in_quote
        if not in_quote:
            opens = field_start if j == i else s[j - 1:j] == d
            in_quote = opens
            field_start = False
            i = j + 1
            continue
        if j + 1 == n:
            return False  # the last byte closes
        if s[j + 1:j + 2] == d:
            in_quote = False
            field_start = True
            i = j + 2
        else:
            i = j + (2 if s[j + 1:j + 2] == q else 1)
    return in_quote


def records(data, d, q):
    """The file's records as read, each with its line end (quoted line breaks inside)."""
    lines = pairs(data)
    out = []
    i = 0
    while i < len(lines):
        text, end = lines[i]
        if not q or not end or not ends_inside_quote(text, d, q, False):
            out.append(text + end)
            i += 1
            continue
        joined = text + end
        count = 1
        j = i + 1
        closed = False
        while j < len(lines):
            t, e = lines[j]
            count += 1
            joined += t
            if not ends_inside_quote(t, d, q, True):
                joined += e
                closed = True
                break
            if not e:
                break
            joined += e
            if len(joined) > MAX_JOINED_BYTES or count >= MAX_JOINED_LINES:
                break
            j += 1
        if closed:
            out.append(joined)
        else:
            # Unterminated: the opening line alone, then the lines read ahead as they stand.
            for k in range(i, min(j, len(lines) - 1) + 1):
                out.append(lines[k][0] + lines[k][1])
        i = j + 1
    return out


def split(data, d, q):
    """(what comes before the records: mark, blank lines, sep= line, header line; the records; the header line)."""
    head = b''
    if data.startswith(b'\xef\xbb\xbf'):
        head, data = data[:3], data[3:]
    recs = records(data, d, q)
    k = 0
    while k < len(recs) and recs[k].strip(b'\r\n') == b'':
        k += 1
    if k < len(recs) and re.fullmatch(rb'sep=.(\r\n|\n|\r)?', recs[k], re.S):
        k += 1
    k = min(k + 1, len(recs))
    return head + b''.join(recs[:k]), recs[k:], recs[k - 1] if k else b''


def line_end(unit):
    m = re.search(rb'(\r\n|\n|\r)$', unit)
    return m.group(1) if m else b''


def compared(recs, header):
    """The records, a last one's missing line end given the header line's."""
    out = list(recs)
    if out and not line_end(out[-1]):
        out[-1] += line_end(header) or b'\r\n'
    return out


def bags(src, out, header):
    """The two files' records as bags, where a blank line the save ended with CR LF right after
    a lone CR (the header line's too), as its LF would join that CR, counts as ended by LF."""
    a, b = Counter(src), Counter(out)
    after_cr = sum(1 for i, x in enumerate(out) if x == b'\r\n' and (out[i - 1] if i else header).endswith(b'\r'))
    k = min(a[b'\n'] - b[b'\n'], b[b'\r\n'] - a[b'\r\n'], after_cr)
    if k > 0:
        b[b'\n'] += k
        b[b'\r\n'] -= k
    return a, +b


def dialect(load):
    d, q = b';', b''
    if load:
        text = open(load, encoding='utf-8', errors='replace').read()
        m = re.search(r'delim=(\S+)', text)
        if m:
            d = b'\t' if m.group(1) == 'tab' else m.group(1).encode()
        m = re.search(r'quote=(\S+)', text)
        if m:
            q = b'' if m.group(1) == 'none' else m.group(1).encode()
    return d, q


def encoding(load):
    """The load line's encoding, as Python names it."""
    if not load:
        return None
    m = re.search(r'encoding=(\S+)', open(load, encoding='utf-8', errors='replace').read())
    return m.group(1).replace('+BOM', '') if m else None


def main():
    src, out, steps = open(sys.argv[1], 'rb').read(), open(sys.argv[2], 'rb').read(), sys.argv[3]
    if src == out:
        return 0
    d, q = dialect(sys.argv[4] if len(sys.argv) > 4 else None)
    head_a, recs_a, header = split(src, d, q)
    head_b, recs_b, _ = split(out, d, q)
    if head_a != head_b:
        return 1
    a, b = bags(compared(recs_a, header), compared(recs_b, header), header)
    words = steps.split()
    # The separators given are the dialect, not a step.
    for flag in ('--quote', '--delim'):
        while flag in words:
            at = words.index(flag)
            del words[at:at + 2]
    if '--replace' in words:
        # The replacement as the table holds it: in the load's encoding (or
        # the code page taken where that one has no such letter).
        text = words[words.index('--replace') + 2]
        forms = {text.encode()}
        for name in (encoding(sys.argv[4] if len(sys.argv) > 4 else None), 'cp1251'):
            try:
                forms.add(text.encode(name))
            except (LookupError, UnicodeError, TypeError):
                pass
        b = Counter({k: v for k, v in b.items() if not any(f in k for f in forms)})
        return 0 if not (b - a) else 1
    if '--delete-every' in words:
        return 0 if not (b - a) else 1
    if all(w in ('--sort', '--reverse') or not w.startswith('--') for w in words):
        return 0 if a == b else 1
    return 1


sys.exit(main())
