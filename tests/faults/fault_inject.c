/* A preload library for the tests of the built program: it fails one chosen
 * call on TIMELOG.BBS, and touches no other file. BUSYPLOT_FAULT, read here
 * only, names the call, which one of its kind, and how it fails:
 *
 *   BUSYPLOT_FAULT=KIND:N:HOW
 *   KIND  open (open, openat), read (read, pread), write (write, pwrite),
 *         ftruncate, fsync (fsync, fdatasync), close, tmpfile (an open
 *         with O_TMPFILE, in any directory), link (link, linkat, renameat2
 *         to the name), lock (a lock taken with fcntl: F_OFD_SETLK[W],
 *         F_SETLK[W]; giving one back is not counted)
 *   N     1 for the first call of that kind on the file, 2 for the second...
 *   HOW   an errno name (EIO, ENOSPC, EACCES, EDQUOT, EROFS, EFBIG, EBADF,
 *         EINTR, EEXIST, EOPNOTSUPP, EAGAIN, ENOLCK, EMFILE, ENFILE) or
 *         number: the call fails with it and does nothing;
 *         short: a read or write moves half of its bytes;
 *         eof:   a read gives end of file;
 *         full:  a write moves half of its bytes and the next write on the
 *                file, which would move the rest, fails with ENOSPC: a disk
 *                that fills up part way through the record;
 *         B+E:   a write moves B bytes and the next write on the file fails
 *                with the error E (10+EIO);
 *         slow:  an fsync takes a second more, signals or not, and then
 *                does its work: a network disk;
 *         delay: the call waits 100 ms, then does what it does: a slow disk.
 *
 * The file is TIMELOG.BBS in any case of its letters, and the hidden names
 * beside it that start with ".TIMELOG.BBS.". A failed close still releases
 * the descriptor, as close(2) does.
 *
 * BUSYPLOT_KEY_SIGNAL=INT, QUIT or TSTP (or a number) stands for that
 * signal's key (Ctrl-C, Ctrl-\, Ctrl-Z) typed again and again while the
 * process ends: once a tcsetattr has given the terminal its signal keys back
 * (ISIG set), the signal is raised right after that call, after every later
 * sigaction, write and close, and when the process exits (this library's
 * destructor), each a moment at which a key could arrive. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdlib.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>
#include <sys/types.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

enum Kind { kOpen, kRead, kWrite, kTruncate, kSync, kClose, kTmpfile, kLink, kLock, kKinds };
enum How { kNone, kError, kShort, kEof, kFull, kPart, kStopped, kSlow, kDelay };

static const char* const kKindNames[kKinds] = {"open", "read", "write", "ftruncate", "fsync",
                                               "close", "tmpfile", "link", "lock"};

static struct {
  int parsed;
  int kind;
  int nth;
  int how;
  int error;
  long part_bytes; /* what a "B+E" write moves */
  int next_write_error; /* the write after a "full" or "B+E" one fails so */
  int counts[kKinds];
} fault;

#define kMaxFds 4096
static unsigned char tracked[kMaxFds];

static int ErrorNumber(const char* name) {
  static const struct {
    const char* name;
    int value;
  } kErrors[] = {{"EIO", EIO},       {"ENOSPC", ENOSPC}, {"EACCES", EACCES}, {"EDQUOT", EDQUOT},
                 {"EROFS", EROFS},   {"EFBIG", EFBIG},   {"EBADF", EBADF},   {"EINTR", EINTR},
                 {"EPERM", EPERM},   {"ENOENT", ENOENT}, {"EMFILE", EMFILE}, {"ENFILE", ENFILE},
                 {"EEXIST", EEXIST}, {"EOPNOTSUPP", EOPNOTSUPP}, {"EAGAIN", EAGAIN},
                 {"ENOLCK", ENOLCK}};
  for (size_t i = 0; i < sizeof kErrors / sizeof kErrors[0]; ++i)
    if (strcmp(name, kErrors[i].name) == 0) return kErrors[i].value;
  return atoi(name);
}

static void Parse(void) {
  if (fault.parsed) return;
  fault.parsed = 1;
  fault.how = kNone;
  const char* spec = getenv("BUSYPLOT_FAULT");
  if (!spec || !*spec) return;
  char text[64];
  strncpy(text, spec, sizeof text - 1);
  text[sizeof text - 1] = '\0';
  char* kind = strtok(text, ":");
  char* nth = strtok(NULL, ":");
  char* how = strtok(NULL, ":");
  if (!kind || !nth || !how) return;
  if (strcmp(kind, "openat") == 0) kind = "open";
  if (strcmp(kind, "pread") == 0) kind = "read";
  if (strcmp(kind, "pwrite") == 0) kind = "write";
  if (strcmp(kind, "fdatasync") == 0) kind = "fsync";
  fault.kind = -1;
  for (int k = 0; k < kKinds; ++k)
    if (strcmp(kind, kKindNames[k]) == 0) fault.kind = k;
  if (fault.kind < 0) return;
  fault.nth = atoi(nth);
  if (strcmp(how, "short") == 0) fault.how = kShort;
  else if (strcmp(how, "eof") == 0) fault.how = kEof;
  else if (strcmp(how, "full") == 0) fault.how = kFull, fault.error = ENOSPC;
  else if (strcmp(how, "slow") == 0) fault.how = kSlow;
  else if (strcmp(how, "delay") == 0) fault.how = kDelay;
  else if (strchr(how, '+')) {
    fault.how = kPart;
    fault.part_bytes = atol(how);
    fault.error = ErrorNumber(strchr(how, '+') + 1);
  } else fault.how = kError, fault.error = ErrorNumber(how);
}

/* Counts a call of that kind on the file; returns how it is to fail. */
static int Fails(int kind) {
  Parse();
  const int n = ++fault.counts[kind];
  if (kind == kWrite && fault.next_write_error) return kStopped;
  if (fault.how == kNone || kind != fault.kind || n != fault.nth) return kNone;
  if (fault.how == kDelay) {
    const int error = errno;
    const struct timespec pause = {0, 100 * 1000 * 1000};
    nanosleep(&pause, NULL);
    errno = error;
    return kNone;
  }
  return fault.how;
}

static int IsLogName(const char* path) {
  if (!path) return 0;
  const char* base = strrchr(path, '/');
  base = base ? base + 1 : path;
  return strcasecmp(base, "TIMELOG.BBS") == 0 || strncmp(base, ".TIMELOG.BBS.", 13) == 0;
}

static int IsTracked(int fd) { return fd >= 0 && fd < kMaxFds && tracked[fd]; }

static void Track(int fd) {
  if (fd >= 0 && fd < kMaxFds) tracked[fd] = 1;
}

/* BUSYPLOT_KEY_SIGNAL: the signal (0: none), and whether the terminal's
 * signal keys are back. */
static int key_signal = -1;
static volatile sig_atomic_t keys_back;
static volatile sig_atomic_t raising;

static int KeySignal(void) {
  if (key_signal >= 0) return key_signal;
  key_signal = 0;
  const char* name = getenv("BUSYPLOT_KEY_SIGNAL");
  if (!name || !*name) return 0;
  if (strcmp(name, "INT") == 0) key_signal = SIGINT;
  else if (strcmp(name, "QUIT") == 0) key_signal = SIGQUIT;
  else if (strcmp(name, "TSTP") == 0) key_signal = SIGTSTP;
  else key_signal = atoi(name);
  return key_signal;
}

/* A key's signal now, once the keys are back; not again from within the
 * handler it runs (a crash handler gives the modes back itself). */
static void KeyTyped(void) {
  if (!keys_back || raising || !KeySignal()) return;
  const int error = errno;
  raising = 1;
  raise(KeySignal());
  raising = 0;
  errno = error;
}

__attribute__((destructor)) static void KeyTypedAtExit(void) { KeyTyped(); }

/* The next definition of a function: the C library's (or a sanitizer's). */
static void* Next(const char* name) { return dlsym(RTLD_NEXT, name); }
/* Declares `real`, of function pointer type `type`, as the next `name`;
 * copied through memcpy, as ISO C has no cast from an object pointer. */
#define RESOLVE(type, name) \
  type real;                \
  do {                      \
    void* next = Next(name); \
    memcpy(&real, &next, sizeof real); \
  } while (0)

typedef int (*OpenFn)(const char*, int, ...);
typedef int (*OpenatFn)(int, const char*, int, ...);

static int IsTmpfile(int flags) { return (flags & O_TMPFILE) == O_TMPFILE; }

/* Whether the open is one of the file's: by its name, or of a file with no
 * name (the program makes no other). */
static int IsLogOpen(const char* path, int flags) { return IsTmpfile(flags) || IsLogName(path); }

/* An open of the file that is to fail does not happen at all. */
static int OpenFails(const char* path, int flags) {
  if (!IsLogOpen(path, flags)) return 0;
  if (Fails(IsTmpfile(flags) ? kTmpfile : kOpen) == kError) {
    errno = fault.error;
    return 1;
  }
  return 0;
}

static mode_t ModeOf(int flags, va_list args) {
  return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? (mode_t)va_arg(args, int) : 0;
}

#define DEFINE_OPEN(name)                                \
  int name(const char* path, int flags, ...) {           \
    va_list args;                                        \
    va_start(args, flags);                               \
    const mode_t mode = ModeOf(flags, args);             \
    va_end(args);                                        \
    if (OpenFails(path, flags)) return -1;               \
    RESOLVE(OpenFn, #name);                              \
    const int fd = real(path, flags, mode);              \
    if (IsLogOpen(path, flags)) Track(fd);               \
    return fd;                                           \
  }
#define DEFINE_OPENAT(name)                                     \
  int name(int dir, const char* path, int flags, ...) {         \
    va_list args;                                               \
    va_start(args, flags);                                      \
    const mode_t mode = ModeOf(flags, args);                    \
    va_end(args);                                               \
    if (OpenFails(path, flags)) return -1;                      \
    RESOLVE(OpenatFn, #name);                                   \
    const int fd = real(dir, path, flags, mode);                \
    if (IsLogOpen(path, flags)) Track(fd);                      \
    return fd;                                                  \
  }
DEFINE_OPEN(open)
DEFINE_OPEN(open64)
DEFINE_OPENAT(openat)
DEFINE_OPENAT(openat64)

int __open_2(const char* path, int flags) { return open(path, flags); }
int __open64_2(const char* path, int flags) { return open64(path, flags); }
int __openat_2(int dir, const char* path, int flags) { return openat(dir, path, flags); }

ssize_t read(int fd, void* buffer, size_t size) {
  typedef ssize_t (*Fn)(int, void*, size_t);
  if (IsTracked(fd)) {
    switch (Fails(kRead)) {
      case kError: errno = fault.error; return -1;
      case kEof: return 0;
      case kShort: size = size > 1 ? size / 2 : size; break;
      default: break;
    }
  }
  RESOLVE(Fn, "read");
  return real(fd, buffer, size);
}

#define DEFINE_PREAD(name)                                           \
  ssize_t name(int fd, void* buffer, size_t size, off_t offset) {    \
    typedef ssize_t (*Fn)(int, void*, size_t, off_t);                \
    if (IsTracked(fd)) {                                             \
      switch (Fails(kRead)) {                                        \
        case kError: errno = fault.error; return -1;                 \
        case kEof: return 0;                                         \
        case kShort: size = size > 1 ? size / 2 : size; break;       \
        default: break;                                              \
      }                                                              \
    }                                                                \
    RESOLVE(Fn, #name);                                              \
    return real(fd, buffer, size, offset);                           \
  }
DEFINE_PREAD(pread)
DEFINE_PREAD(pread64)

/* What a write of `size` bytes may move, or -1 when it is to fail. */
static ssize_t WriteAllowance(int fd, size_t size) {
  if (!IsTracked(fd)) return (ssize_t)size;
  switch (Fails(kWrite)) {
    case kError:
      errno = fault.error;
      return -1;
    case kStopped:
      errno = fault.next_write_error;
      fault.next_write_error = 0;
      return -1;
    case kFull:
      fault.next_write_error = ENOSPC;
      return (ssize_t)(size > 1 ? size / 2 : size);
    case kPart:
      fault.next_write_error = fault.error;
      return (ssize_t)((size_t)fault.part_bytes < size ? (size_t)fault.part_bytes : size);
    case kShort: return (ssize_t)(size > 1 ? size / 2 : size);
    default: return (ssize_t)size;
  }
}

ssize_t write(int fd, const void* buffer, size_t size) {
  typedef ssize_t (*Fn)(int, const void*, size_t);
  const ssize_t allowed = WriteAllowance(fd, size);
  if (allowed < 0) return -1;
  RESOLVE(Fn, "write");
  const ssize_t written = real(fd, buffer, (size_t)allowed);
  KeyTyped();
  return written;
}

#define DEFINE_PWRITE(name)                                                 \
  ssize_t name(int fd, const void* buffer, size_t size, off_t offset) {     \
    typedef ssize_t (*Fn)(int, const void*, size_t, off_t);                 \
    const ssize_t allowed = WriteAllowance(fd, size);                       \
    if (allowed < 0) return -1;                                             \
    RESOLVE(Fn, #name);                                                     \
    return real(fd, buffer, (size_t)allowed, offset);                       \
  }
DEFINE_PWRITE(pwrite)
DEFINE_PWRITE(pwrite64)

#define DEFINE_FTRUNCATE(name)                              \
  int name(int fd, off_t length) {                          \
    typedef int (*Fn)(int, off_t);                          \
    if (IsTracked(fd) && Fails(kTruncate) == kError) {      \
      errno = fault.error;                                  \
      return -1;                                            \
    }                                                       \
    RESOLVE(Fn, #name);                                     \
    return real(fd, length);                                \
  }
DEFINE_FTRUNCATE(ftruncate)
DEFINE_FTRUNCATE(ftruncate64)

/* A second that no signal cuts short, as a disk in the middle of a flush. */
static void TakeASecond(void) {
  struct timespec left = {1, 0};
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

#define DEFINE_SYNC(name)                                     \
  int name(int fd) {                                          \
    typedef int (*Fn)(int);                                   \
    const int how = IsTracked(fd) ? Fails(kSync) : kNone;     \
    if (how == kError) {                                      \
      errno = fault.error;                                    \
      return -1;                                              \
    }                                                         \
    if (how == kSlow) TakeASecond();                          \
    RESOLVE(Fn, #name);                                       \
    return real(fd);                                          \
  }
DEFINE_SYNC(fsync)
DEFINE_SYNC(fdatasync)

int close(int fd) {
  typedef int (*Fn)(int);
  RESOLVE(Fn, "close");
  if (IsTracked(fd)) {
    tracked[fd] = 0;
    if (Fails(kClose) == kError) {
      real(fd);
      errno = fault.error;
      return -1;
    }
  }
  const int result = real(fd);
  KeyTyped();
  return result;
}

int tcsetattr(int fd, int when, const struct termios* modes) {
  typedef int (*Fn)(int, int, const struct termios*);
  RESOLVE(Fn, "tcsetattr");
  const int result = real(fd, when, modes);
  if (result == 0 && (modes->c_lflag & ISIG) && KeySignal()) keys_back = 1;
  KeyTyped();
  return result;
}

int sigaction(int signal_number, const struct sigaction* action, struct sigaction* old) {
  typedef int (*Fn)(int, const struct sigaction*, struct sigaction*);
  RESOLVE(Fn, "sigaction");
  const int result = real(signal_number, action, old);
  KeyTyped();
  return result;
}

/* A new name for the file: made by link or linkat, or by a rename that
 * replaces nothing. */
static int LinkFails(const char* to) {
  if (!IsLogName(to) || Fails(kLink) != kError) return 0;
  errno = fault.error;
  return 1;
}

int link(const char* from, const char* to) {
  typedef int (*Fn)(const char*, const char*);
  if (LinkFails(to)) return -1;
  RESOLVE(Fn, "link");
  return real(from, to);
}

int linkat(int from_dir, const char* from, int to_dir, const char* to, int flags) {
  typedef int (*Fn)(int, const char*, int, const char*, int);
  if (LinkFails(to)) return -1;
  RESOLVE(Fn, "linkat");
  return real(from_dir, from, to_dir, to, flags);
}

int renameat2(int from_dir, const char* from, int to_dir, const char* to, unsigned flags) {
  typedef int (*Fn)(int, const char*, int, const char*, unsigned);
  if (LinkFails(to)) return -1;
  RESOLVE(Fn, "renameat2");
  return real(from_dir, from, to_dir, to, flags);
}

/* fcntl's third argument is an int or a pointer, passed alike on the
 * systems this runs on. Only a lock taken on the file is counted. */
#define DEFINE_FCNTL(name)                                                         \
  int name(int fd, int command, ...) {                                             \
    typedef int (*Fn)(int, int, void*);                                            \
    va_list args;                                                                  \
    va_start(args, command);                                                       \
    void* argument = va_arg(args, void*);                                          \
    va_end(args);                                                                  \
    const int locking = command == F_SETLK || command == F_SETLKW ||               \
                        command == F_OFD_SETLK || command == F_OFD_SETLKW;         \
    if (locking && IsTracked(fd) && ((struct flock*)argument)->l_type != F_UNLCK && \
        Fails(kLock) == kError) {                                                  \
      errno = fault.error;                                                         \
      return -1;                                                                   \
    }                                                                              \
    RESOLVE(Fn, #name);                                                            \
    return real(fd, command, argument);                                            \
  }
DEFINE_FCNTL(fcntl)
DEFINE_FCNTL(fcntl64)
