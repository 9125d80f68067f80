#!/usr/bin/env python3
"""Writes the controller files of the rewrite tests and the files the rewrite must give back.

Each case is an input file and the expected result, both written here; the values of the
replaced and appended lines are made with Python's %-formatting (which follows C's printf) of the
single-precision values the controller tables hold. The changes each case makes to the tables are
listed beside the case in ctl_rewrite_test.cpp. Run from the source root:
    python3 tests/definitions/make_rewrite_golden.py
"""
import os
import struct

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'data', 'controller', 'rewrite')


def f32(x):
    return struct.unpack('<f', struct.pack('<f', x))[0]


def d_a(n, v):
    return 'MEMORY D%02d= %f' % (n, f32(v))


def d_c(n, v, w, letter='D', prefix='MEMORY '):
    return '%s%s%02d= %f,%f' % (prefix, letter, n, f32(v), f32(w))


def wk(n, x, y, z):
    return 'MEMORY WK%d= (%f,%f,%f)' % (n, x, y, z)


def g5(n, x, y, z):
    return 'MEMORY G5%d= (%f,%f,%f)' % (n + 3, x, y, z)


def join(lines, eol, final=True):
    text = eol.join(lines)
    return text + eol if final else text


CASES = {}

# FANUC-A, CRLF: D5 changed in place, D7 appended; the H line, comments and blank lines stay.
head_a = ['# mill controller', 'PRODUCT = FANUC', 'TOOL OFFSET MEMORY = A', '']
CASES['offsets_a_crlf'] = (
    join(head_a + ['MEMORY D05= 2.000000', 'MEMORY H03= 1.000000', '  ; trailing comment'], '\r\n'),
    join(head_a + [d_a(5, 2.5), 'MEMORY H03= 1.000000', '  ; trailing comment', d_a(7, 1.0)], '\r\n'))

# FANUC-C, LF: an entry with offset 0 and wear 0.01 is written, an entry that became 0 is dropped,
# D150 gets three digits.
head_c = ['TOOL OFFSET MEMORY = C']
CASES['offsets_c_lf'] = (
    join(head_c + ['MEMORY D04= 1.0,0.5', 'MEMORY D06=3.0,0.0', 'X-CODE X'], '\n'),
    join(head_c + [d_c(6, 3.25, 0.0), 'X-CODE X', d_c(3, 0.0, 0.01), d_c(150, 12.0, -0.02)], '\n'))

# FANUC-A: the same wear-only entry is not written and its line is dropped.
CASES['offsets_a_wear_only'] = (
    join(['TOOL OFFSET MEMORY = A', 'MEMORY D03= 0.0', 'MEMORY D09= 4.0'], '\n'),
    join(['TOOL OFFSET MEMORY = A', d_a(9, 4.0)], '\n'))

# No line end after the last line: one is written before the appended line (LF file).
CASES['no_final_end_lf'] = (
    join(['TOOL OFFSET MEMORY = A', 'STOP OPTION NONE'], '\n', final=False),
    join(['TOOL OFFSET MEMORY = A', 'STOP OPTION NONE', d_a(7, 1.0)], '\n'))

# The same in a CRLF file, with a taken last line that keeps having no line end of its own.
CASES['no_final_end_crlf'] = (
    join(['TOOL OFFSET MEMORY = A', 'MEMORY D02= 1.0'], '\r\n', final=False),
    join(['TOOL OFFSET MEMORY = A', d_a(2, 0.75), d_a(8, 8.0)], '\r\n'))

# Plain "D5=" lines and lower-case MEMORY lines are the reader's lines for the table too: they
# take the current value in their own form (a cleared entry loses its line, so it stays 0).
CASES['plain_and_lower_case'] = (
    join(['TOOL OFFSET MEMORY = A', 'D05=2.0', 'memory d06= 5.0', 'D07=1.0', 'D-CODE VALUE = AUTO'], '\n'),
    join(['TOOL OFFSET MEMORY = A', 'D05= %f' % f32(3.5), d_a(6, 6.0), 'D-CODE VALUE = AUTO'], '\n'))

# Rewriting H leaves every D line alone; numbers beyond the table and over-long lines are copied.
long_line = 'MEMORY H04= ' + '9' * 1100
CASES['h_only'] = (
    join(['TOOL OFFSET MEMORY = B', 'MEMORY D01= 1.0,0.1', 'MEMORY H01= 2.0,0.2',
          'MEMORY H1200= 7.0', long_line], '\r\n'),
    join(['TOOL OFFSET MEMORY = B', 'MEMORY D01= 1.0,0.1', d_c(1, 2.5, 0.25, 'H'),
          'MEMORY H1200= 7.0', long_line, d_c(4, 4.0, 0.0, 'H')], '\r\n'))

# Work coordinates, OSP dialect: an existing G54 line keeps the G5 form, new entries are WK lines;
# EXOFS and the offset lines are copied, WK0 is rewritten with entry 0.
CASES['work_osp'] = (
    join(['PRODUCT = OSP', 'MEMORY G54= (1.0,2.0,3.0)', 'MEMORY EXOFS= (5.0,5.0,5.0)',
          'MEMORY WK0= (0.5,0.5,0.5)', 'MEMORY D01= 1.0', 'MEMORY WK300= (1,1,1)'], '\n'),
    join(['PRODUCT = OSP', g5(1, 10.0, 20.0, 30.0), 'MEMORY EXOFS= (5.0,5.0,5.0)',
          wk(0, 0.5, 0.5, -1.0), 'MEMORY D01= 1.0', 'MEMORY WK300= (1,1,1)', wk(3, 1.25, 0.0, 0.0)], '\n'))

# NORMAL dialect: new entry 3 is appended as G56, entry 7 as WK7; a cleared WK line disappears.
CASES['work_normal'] = (
    join(['PRODUCT = FANUC', 'MEMORY WK2= (1.0,1.0,1.0)', 'MEMORY WK9= (4.0,0.0,0.0)'], '\r\n'),
    join(['PRODUCT = FANUC', wk(2, -100.5, 0.0, 7.0), g5(3, 1.0, 2.0, 3.0), wk(7, 0.0, 0.0, -0.001)], '\r\n'))


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, (before, after) in CASES.items():
        for suffix, text in (('.CTL', before), ('.expected', after)):
            with open(os.path.join(OUT, name + suffix), 'wb') as f:
                f.write(text.encode('ascii'))


if __name__ == '__main__':
    main()
