"""The calendar as busyplot counts it, written out step by step as a model
for the tests: the lengths of the months (February always 28 days), the
MM-DD-YY date texts of the log, the step back of a log begun today, and the
count of days from the log's start to today."""

import re
import time

MONTH_LENGTH = [0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31]

# The most days the count gives.
MOST_DAYS = 32767

_NUMBER = re.compile(rb"^ *[+-]?(?:[0-9]+|\$[0-9A-Fa-f]+)$")


def _to_number(piece):
    """A piece of a date text as the program reads it: a decimal or $hex
    number, leading blanks allowed, 16 bits signed; anything else is 0."""
    if not _NUMBER.match(piece):
        return 0
    text = piece.strip(b" ").decode()
    sign = -1 if text.startswith("-") else 1
    text = text.lstrip("+-")
    value = int(text[1:], 16) if text.startswith("$") else int(text)
    value = (sign * value) & 0xFFFF
    return value - 0x10000 if value >= 0x8000 else value


def _first(text, n):
    return text[:n]


def _last(text, n):
    return text[-n:] if len(text) > n else text


def date_numbers(text):
    """(month, day, year) of a date text: the first two characters, the two
    before the last three, and the last two."""
    return (_to_number(_first(text, 2)), _to_number(_first(_last(text, 5), 2)),
            _to_number(_last(text, 2)))


def date_text(year, month, day):
    """The MM-DD-YY bytes of a date."""
    return ("%02d-%02d-%02d" % (month, day, year % 100)).encode()


def today_text():
    """Today from the local clock, as the program builds it."""
    t = time.localtime()
    return date_text(t.tm_year, t.tm_mon, t.tm_mday)


def display_date(text):
    """A date text in the order the graph's title shows it (DD-MM-YY)."""
    return _first(_last(text, 5), 2) + b"-" + _first(text, 2) + b"-" + _last(text, 2)


def stepped_back(text):
    """A log start that is today, one day back: the day before in the same
    month, else the last day of the month before, else the 31st of December
    of the year before."""
    month, day, year = date_numbers(text)
    if day > 1:
        return b"%02d-%02d-%02d" % (month, day - 1, year)
    month = month - 1 or 12
    year = year if month != 12 else (year - 1) % 100
    return b"%02d-%02d-%02d" % (month, MONTH_LENGTH[month], year)


def count_days(end, start):
    """Days from the date text `start` to `end`, counted a day and a month
    at a time, for a start not after the end, a start month of 0 (not a
    number) to 12, and counts that fit."""
    m, d, y = date_numbers(start)
    M, D, Y = date_numbers(end)
    if m < 0 or m > 12:
        m = 0
    if y > Y:
        Y += 100
    if (y, m, d) > (Y, M, D):
        raise NotImplementedError("a start after the end")
    n = 0
    while y != Y:
        n += 1 if m == 0 else MONTH_LENGTH[m] - d + 1
        d, m = 1, m + 1
        if m == 13:
            m, y = 1, y + 1
        while m != 1:
            n += MONTH_LENGTH[m]
            m += 1
            if m == 13:
                m, y = 1, y + 1
    while m != M:
        n += 1 if m == 0 else MONTH_LENGTH[m] - d + 1
        d, m = 1, m + 1
    while d != D:
        d += 1
        n += 1
    return min(n, MOST_DAYS)
