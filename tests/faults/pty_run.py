"""What the fault table and the kill test share: the keys they send, the
record a run starts from and the one a save writes, and the start of a run
on a pty (the harness's PtyRun, with the real clock and the test's TERM)."""

from harness.calendar_model import stepped_back, today_text
from harness.pc_screens import UsageLog
from harness.pty_runner import KEY_BYTES, PtyRun

# Keys as the terminal sends them.
F2 = KEY_BYTES["F2"]
F3 = KEY_BYTES["F3"]
F10 = KEY_BYTES["F10"]
UP = KEY_BYTES["Up"]
LEFT = KEY_BYTES["Left"]
ESC = KEY_BYTES["Escape"]
ENTER = KEY_BYTES["Enter"]

LOG_NAME = "TIMELOG.BBS"


def record(log_start, hours, tail):
    """The 71 bytes of a record."""
    log = UsageLog()
    log.set_log_start(log_start)
    log.hour_minutes = list(hours)
    log.tail_words = list(tail)
    return log.encode()


# The log the runs start from: begun today, so that the program steps it
# back one day and counts a period of 1 day (LevelUnit 3 minutes). Hour 23,
# the last bar, stands at level 10 (30 minutes); Left and Up in edit mode
# make it 33. The new record differs from the old at both ends (LogStart and
# hour 23), so that a record written only in part is neither.
HOURS = [0, 60, 59, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 30]
EDIT = [F3, LEFT, UP, ESC]
TAIL = [1, 2, 3, 4, 5, 6, 65535]


def old_and_new_record():
    """The record written before the run, and the one a save after EDIT
    writes; with the date they were made for."""
    today = today_text()
    old = record(today, HOURS, TAIL)
    new = record(stepped_back(today), HOURS[:-1] + [33], TAIL)
    return old, new, today


def start(program, directory, env=None):
    """One run of `program` on a pty of 80 x 25 in `directory`, under the
    real clock."""
    return PtyRun(directory, date=None, term=None, program=program, env=env)
