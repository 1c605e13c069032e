"""What every run of the built busyplot gets from the tests: the program's
path, the waits, and a fixed date through libfaketime."""

import os
import re
import subprocess

PROGRAMS = {"busyplot": None, "make_sample_log": None}

# Every wait for the terminal polls up to this long.
TIMEOUT = 10.0
POLL_INTERVAL = 0.02

TYPICAL_DATE = "1990-10-15 12:00:00"

_faketime_preload = None

_SHARED_MEMORY = "/dev/shm"
_FAKETIME_OBJECT = re.compile(r"^(?:faketime_shm_|sem\.faketime_sem_)(\d+)$")


def remove_stale_faketime_objects():
    """libfaketime makes a semaphore and a shared memory object named after
    each process it is loaded into, and removes them only when the process
    exits normally. The runs that end by a signal leave theirs behind, and
    once their process number comes round again the new process fails at
    start ("shm_open failed: File exists"). Those of processes no longer
    alive are removed."""
    try:
        names = os.listdir(_SHARED_MEMORY)
    except OSError:
        return
    for name in names:
        match = _FAKETIME_OBJECT.match(name)
        if not match:
            continue
        try:
            os.kill(int(match.group(1)), 0)
            continue  # still running
        except ProcessLookupError:
            pass
        except OSError:
            continue
        try:
            os.unlink(os.path.join(_SHARED_MEMORY, name))
        except OSError:
            pass

# Where distributions put libfaketime.
_FAKETIME_DIRS = ("/usr/lib/x86_64-linux-gnu/faketime", "/usr/lib/aarch64-linux-gnu/faketime",
                  "/usr/lib64/faketime", "/usr/lib/faketime", "/usr/local/lib/faketime")


def faketime_preload():
    """The libfaketime to preload. The library is used without the faketime
    wrapper, which runs the program as its child (reporting a signal death
    as exit code 1) and now and then fails to make its semaphore when many
    start at once; the wrapper is asked only where the library is not in a
    usual place."""
    global _faketime_preload
    if _faketime_preload is None:
        remove_stale_faketime_objects()
        for directory in _FAKETIME_DIRS:
            path = os.path.join(directory, "libfaketime.so.1")
            if os.path.exists(path):
                _faketime_preload = path
                break
        else:
            for attempt in range(5):
                out = subprocess.run(["faketime", TYPICAL_DATE, "printenv", "LD_PRELOAD"],
                                     capture_output=True, text=True)
                if out.returncode == 0:
                    _faketime_preload = out.stdout.strip()
                    break
            else:
                raise RuntimeError("no libfaketime: %s" % out.stderr.strip())
    return _faketime_preload


def fake_date_env(date, frozen=False):
    """The environment of a run on `date`; with `frozen`, a clock that stands
    still (every clock, the one that times waits too). A sanitizer build's runtime
    would refuse to start behind the preloaded library unless told not to
    check the order, and would take the crash signals the tests send for
    its own reports instead of leaving them to the program."""
    asan = os.environ.get("ASAN_OPTIONS", "")
    asan = (asan + ":" if asan else "") + (
        "verify_asan_link_order=0:handle_segv=0:handle_sigbus=0:handle_sigfpe=0:"
        "handle_sigill=0:handle_abort=0")
    return {"LD_PRELOAD": faketime_preload(), "FAKETIME": date if frozen else "@" + date,
            "FAKETIME_DONT_FAKE_MONOTONIC": "0" if frozen else "1", "TZ": "UTC",
            "ASAN_OPTIONS": asan}


def shell_quote(s):
    return "'" + s.replace("'", "'\\''") + "'"


