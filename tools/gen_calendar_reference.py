#!/usr/bin/python3
"""Reference Julian dates for the calendar routines' tests.

Writes two files to tests/fixtures/calendar/:

  julian_dates.csv    year,month,day,seconds,jd
      Calendar dates with the Julian date of that instant: the Julian
      calendar up to 1582-10-04, the Gregorian calendar from 1582-10-15.
      Gregorian dates come from ERFA (eraCal2jd), checked against Python's
      datetime where it reaches (years 1..9999). Julian-calendar dates are
      counted in whole days from the Gregorian reform with the four-year leap
      rule, checked against the known anchor -4712-01-01 = JD 0.5 (noon).
  jd_to_calendar.csv  jd,year,month,day
      Julian dates between 1600 and 3999 with the Gregorian date they fall on
      (eraJd2cal).

Run with Debian's python3 (python3-erfa). The output is committed; the tests
never run this script.
"""
import datetime
import os
import random

import erfa

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "fixtures", "calendar")

MONTH_DAYS = [31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31]


def julian_leap(y):
    return y % 4 == 0  # Python's % is a floor modulo, so negative years work


def gregorian_leap(y):
    return y % 4 == 0 and (y % 100 != 0 or y % 400 == 0)


def days_in(y, m, leap):
    return 29 if m == 2 and leap(y) else MONTH_DAYS[m - 1]


def julian_calendar_day_index(y, m, d):
    """Days since 0001-01-01 of the Julian calendar (negative before it)."""
    years = y - 1
    n = 365 * years + years // 4  # leap days of the years before y (floor)
    n += sum(days_in(y, k, julian_leap) for k in range(1, m))
    return n + d - 1


# 1582-10-04 (Julian calendar) is the day before 1582-10-15 (Gregorian): JD 2299159.5 at 0h.
REFORM_INDEX = julian_calendar_day_index(1582, 10, 4)


def julian_calendar_jd(y, m, d):
    return 2299159.5 + (julian_calendar_day_index(y, m, d) - REFORM_INDEX)


def gregorian_jd(y, m, d):
    djm0, djm = erfa.cal2jd(y, m, d)
    jd = float(djm0) + float(djm)
    if 1 <= y <= 9999:
        ordinal = datetime.date(y, m, d).toordinal()  # 0001-01-01 is 1
        assert jd == 1721425.5 + ordinal - 1, (y, m, d, jd)
    return jd


def is_gregorian(y, m, d):
    return (y, m, d) >= (1582, 10, 15)


def main():
    assert julian_calendar_jd(-4712, 1, 1) == -0.5  # JD 0 is noon of that day
    assert gregorian_jd(1582, 10, 15) == 2299160.5
    assert gregorian_jd(2000, 1, 1) == 2451544.5

    rng = random.Random(20240305)
    dates = set()
    # Every 23rd year over the whole range, at the turns of the year and of
    # February, in both calendars.
    for y in range(-4799, 4000, 23):
        leap = gregorian_leap if y > 1582 else julian_leap
        for m, d in ((1, 1), (2, 28), (3, 1), (12, 31)):
            dates.add((y, m, d))
        if leap(y):
            dates.add((y, 2, 29))
        m = rng.randint(1, 12)
        dates.add((y, m, rng.randint(1, days_in(y, m, leap))))
    # Both sides of the reform, day by day.
    for d in range(20, 32):
        dates.add((1582, 9, d) if d <= 30 else (1582, 10, 1))
    for d in range(1, 5):
        dates.add((1582, 10, d))
    for d in range(15, 32):
        dates.add((1582, 10, d))
    for y in (1583, 1600, 1700, 1800, 1900, 2000, 2100, 2400, 3999):
        for m, d in ((1, 1), (2, 28), (3, 1), (12, 31)):
            dates.add((y, m, d))
        if gregorian_leap(y):
            dates.add((y, 2, 29))

    rows = []
    for (y, m, d) in sorted(dates):
        if (1582, 10, 4) < (y, m, d) < (1582, 10, 15):
            continue
        jd0 = gregorian_jd(y, m, d) if is_gregorian(y, m, d) else julian_calendar_jd(y, m, d)
        seconds = rng.choice((0, 0, 43200, rng.randint(0, 86399)))
        rows.append((y, m, d, seconds, jd0 + seconds / 86400.0))

    os.makedirs(OUT, exist_ok=True)
    with open(os.path.join(OUT, "julian_dates.csv"), "w") as f:
        f.write("year,month,day,seconds,jd\n")
        for y, m, d, s, jd in rows:
            f.write("%d,%d,%d,%d,%.6f\n" % (y, m, d, s, jd))

    lo, hi = gregorian_jd(1600, 1, 1), gregorian_jd(3999, 12, 31) + 0.999
    with open(os.path.join(OUT, "jd_to_calendar.csv"), "w") as f:
        f.write("jd,year,month,day\n")
        for _ in range(1000):
            jd = round(rng.uniform(lo, hi), 5)
            y, m, d, _frac = erfa.jd2cal(jd, 0.0)
            f.write("%.5f,%d,%d,%d\n" % (jd, y, m, d))


if __name__ == "__main__":
    main()
