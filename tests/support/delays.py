#!/usr/bin/env python3
"""Every raw delay 0..960 shown in ms, cm and inches, and the raw value each
shown text reads back as, in exact rational arithmetic:
    python3 delays.py > delays.tsv"""
from fractions import Fraction as F
import math, sys

MAX = 960
T = F(1, 48)                          # ms per delay step
SPEED = (331 + F(6, 10) * (75 - 50)) / 1000   # metres per ms
INCH = F(32808, 10000) * 12           # inches per metre

def trunc(x):
    return math.floor(x) if x >= 0 else -math.floor(-x)

def last_digit(scaled):
    a = trunc(scaled)
    r = a % 10
    a -= r
    return a + 10 if r >= 5 else a

def show(raw):
    t = raw * T
    ms = F(last_digit(t * 10**4), 10**4) if raw != MAX else F(20)
    cm = last_digit(SPEED * t * 100 * 10) // 10
    inch = SPEED * t * INCH + (F(1, 2) if raw == MAX else 0)
    return ms, cm, last_digit(inch * 10) // 10

def from_ms(x):
    if x < 0:
        return 0
    if x >= 20:
        return MAX
    return trunc(x / T + F(1, 2))

def from_distance(x, per_metre):
    limit = SPEED * 20 * per_metre
    x = min(max(x, F(0)), limit)
    ms = x / per_metre / SPEED
    return MAX if ms >= 20 else trunc(ms / T + F(1, 2))

out = sys.stdout
out.write("# raw\tms\tcm\tinch\traw<-ms\traw<-cm\traw<-inch\n")
for raw in range(MAX + 1):
    ms, cm, inch = show(raw)
    out.write("%d\t%s\t%d\t%d\t%d\t%d\t%d\n" % (
        raw, "%d.%03d" % (trunc(ms), (ms * 1000) % 1000), cm, inch,
        from_ms(ms), from_distance(F(cm), 100), from_distance(F(inch), INCH)))
