// Whole runs on the in-memory console: a record, a date, the file's shape,
// at most one failing file operation, and keys, clicks and Ctrl-Break from
// the input, some pressed at virtual times.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/run.h"
#include "console/exit_status.h"
#include "console/keys.h"
#include "testing/memory_console.h"
#include "fuzz/fuzz_entries.h"
#include "fuzz/fuzz_input.h"
#include "posix/process.h"
#include "usagelog/calendar.h"
#include "testing/faulty_file_ops.h"
#include "usagelog/log_file.h"
#include "usagelog/usage_log.h"

namespace fuzz {

namespace keys = console::keys;
namespace {

using console::Input;
using console::MemoryConsole;
using usagelog::FileCall;
using usagelog::RecordBytes;

// Bounds the length of one run; bytes after the last key taken are left unread.
constexpr size_t kMaxKeys = 2000;

// The memory console with two additions for endless input: a key test on an
// empty script ends the input (the help window would wait for ever), and
// every flush checks the cursor.
class FuzzConsole : public MemoryConsole {
 public:
  void Flush() override {
    const console::Cursor& c = cursor();
    if (!c.start_position)
      FUZZ_REQUIRE(c.column >= 1 && c.column <= console::kColumns && c.row >= 1 &&
                  c.row <= console::kRows,
              "cursor at column " + std::to_string(c.column) + ", row " + std::to_string(c.row));
  }

 protected:
  // Running out is reported as an exception, which CheckWholeRun catches as an end of input and
  // not as a finding. During a discard the empty script gets the base class's answer instead.
  bool InputWaiting() override {
    if (!discarding_ && keys_left() == 0) throw console::ScriptExhausted();
    return MemoryConsole::InputWaiting();
  }
  void DiscardInput() override {
    // The flag covers the base class's discard, so key tests made inside it on an empty script do
    // not end the run.
    discarding_ = true;
    MemoryConsole::DiscardInput();
    discarding_ = false;
  }

 private:
  bool discarding_ = false;
};

// The real file operations, one of which may fail, with a record of the
// whole records written and of the descriptors still open.
class WatchedFileOps : public usagelog::FaultyFileOps {
 public:
  int OpenReadWrite(const std::string& name, usagelog::Links links) override {
    return Opened(FaultyFileOps::OpenReadWrite(name, links));
  }
  int CreateUnseen(const std::string& name) override { return Opened(FaultyFileOps::CreateUnseen(name)); }
  ssize_t WriteAt(int fd, const void* buffer, size_t size, off_t offset) override {
    // The bytes are kept before the call is passed on, so a write that then fails is in the list
    // too. Writes of another size or at another offset are not kept.
    if (size == usagelog::kRecordSize && offset == 0) {
      const uint8_t* b = static_cast<const uint8_t*>(buffer);
      written.emplace_back(b, b + size);
    }
    return FaultyFileOps::WriteAt(fd, buffer, size, offset);
  }
  int Close(int fd) override {
    // Counted down whatever Close returns, so a close made to fail still balances its open.
    --open;
    return FaultyFileOps::Close(fd);
  }

  std::vector<std::vector<uint8_t>> written;
  int open = 0;

 private:
  int Opened(int fd) {
    // A failed open gives no descriptor to close and is not counted.
    if (fd >= 0) ++open;
    return fd;
  }
};

// One scratch directory for every run of the process, entered once:
// busyplot-fuzz-<pid> in /dev/shm when there is one (no disk traffic). It
// is removed at exit; a fuzzer ends without running exit handlers, so each
// process also removes those of processes that have ended.
void EnterScratchDirectory() {
  static bool entered = false;
  if (entered) return;
  namespace fs = std::filesystem;
  const fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
  const std::string prefix = "busyplot-fuzz-";
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(base, ignored)) {
    const std::string name = entry.path().filename().string();
    // rfind with position 0 matches only at the start of the name, so other entries of the shared
    // directory are left alone.
    if (name.rfind(prefix, 0) != 0) continue;
    // A name without digits after the prefix gives 0 and is skipped. The directory of a process
    // still running stays, so several fuzzers can work side by side.
    const long pid = std::strtol(name.c_str() + prefix.size(), nullptr, 10);
    if (pid > 0 && posix::ProcessEnded(pid))
      fs::remove_all(entry.path(), ignored);
  }
  // Static, so that the exit handler, which captures nothing, can use it. It is built before the
  // handler is registered and is therefore destroyed after the handler has run.
  static const fs::path path = base / (prefix + std::to_string(posix::ProcessId()));
  fs::create_directories(path);
  fs::current_path(path);
  std::atexit([] {  // for the ends that do run exit handlers (the tests)
    std::error_code ignored;
    // The process leaves the directory before removing it. Errors are ignored, as nothing could
    // act on them at exit.
    std::filesystem::current_path("/", ignored);
    std::filesystem::remove_all(path, ignored);
  });
  // Set last: if making or entering the directory throws, the next call tries again.
  entered = true;
}

enum class FileShape { kRecord, kLonger, kShorter, kMissing, kReadOnly };

struct Key {
  long at_ms;  // -1: arrives when read
  Input input;
};

// Inputs name keys by their position here, and the regression test's constants stand for entries 0
// to 10. Inserting or reordering entries changes what kept inputs mean, and so does a new entry at
// the end, because larger numbers are taken modulo the table's size.
const Input kKeyTable[] = {
    Input::Extended(keys::kF1),  Input::Extended(keys::kF2),    Input::Extended(keys::kF3),
    Input::Extended(keys::kF10), Input::Extended(keys::kUp),    Input::Extended(keys::kDown),
    Input::Extended(keys::kLeft), Input::Extended(keys::kRight), Input::Key(keys::kEsc),
    Input::Key(keys::kEnter),    Input::Key('Y'),               Input::Key('y'),
    Input::Key('N'),             Input::Key('n'),               Input::Extended(keys::kDel),
    Input::Extended(keys::kAltD), Input::Extended(keys::kIns),  Input::Extended(keys::kHome),
    Input::Extended(keys::kEnd), Input::Key(keys::kBackspace),
    Input::Key('D'),     Input::Key('H'),     Input::Key('K'),     Input::Key('M'),
    Input::Key('P'),     Input::Key(';'),     Input::Key('<'),     Input::Key('='),
    Input::LeftClick(),  Input::RightClick(), Input::Key('d'),     Input::Key('x'),
    Input::Key(83),      Input::Key(32),      Input::Key(0xDB),    Input::Break(),
};
constexpr size_t kTableSize = sizeof kKeyTable / sizeof kKeyTable[0];

std::string DescribeKeys(const std::vector<Key>& keys) {
  std::string out;
  for (const Key& k : keys) {
    // A timed Y at 1800 ms reads "@1800:89 ", and the same key without a time reads "89 ".
    // Extended keys have "0," before the code.
    if (k.at_ms >= 0) out += "@" + std::to_string(k.at_ms) + ":";
    switch (k.input.kind) {
      case Input::Kind::kKey:
        out += (k.input.extended ? "0," : "") + std::to_string(k.input.code) + " ";
        break;
      case Input::Kind::kLeftClick: out += "left "; break;
      case Input::Kind::kRightClick: out += "right "; break;
      case Input::Kind::kBreak: out += "break "; break;
      case Input::Kind::kFileChanged: out += "changed "; break;
    }
  }
  return out;
}

std::vector<uint8_t> ReadFile(bool& exists) {
  struct stat st;
  // lstat does not follow links, so a symbolic link under this name counts as existing even if its
  // target is gone. The flag also tells a missing file from an empty one.
  exists = ::lstat(usagelog::kLogFileName, &st) == 0;
  return exists ? usagelog::ReadFileBytes(usagelog::kLogFileName) : std::vector<uint8_t>{};
}

}  // namespace

void CheckWholeRun(const uint8_t* data, size_t size) {
  // The log is opened by a relative name, so the process must be in the scratch directory before
  // any file is touched.
  EnterScratchDirectory();
  ByteReader in(data, size);
  RecordBytes record = in.Record();
  const FuzzDate date = ReadDate(in);
  if (date.log_start_today) {
    usagelog::UsageLog log = usagelog::DecodeUsageLog(record);
    usagelog::SetLogStartText(log, usagelog::DateTextOf(date.date.year, date.date.month, date.date.day));
    record = usagelog::EncodeUsageLog(log);
  }

  const uint8_t shape_byte = in.Byte();
  const uint8_t shape_arg = in.Byte();
  FileShape shape = FileShape::kRecord;
  // The remainders 0 to 11 keep the file as exactly one record, so three quarters of the byte
  // values give the plain case.
  switch (shape_byte % 16) {
    case 12: shape = FileShape::kLonger; break;
    case 13: shape = FileShape::kShorter; break;
    case 14: shape = FileShape::kMissing; break;
    case 15: shape = FileShape::kReadOnly; break;
    default: break;
  }
  std::vector<uint8_t> old_bytes(record.begin(), record.end());
  // Adds 1 to 256 bytes, each equal to shape_arg: the argument 29 adds 30 bytes to the 71 of the
  // record, 101 in all.
  if (shape == FileShape::kLonger) old_bytes.resize(old_bytes.size() + 1 + shape_arg, shape_arg);
  // The remainder is below the record size, so the file is short for any argument; it may be
  // empty.
  if (shape == FileShape::kShorter) old_bytes.resize(shape_arg % usagelog::kRecordSize);

  // At most one failing file operation.
  const uint8_t fault_byte = in.Byte();
  const uint8_t fault_nth = in.Byte();
  const bool faulty = fault_byte >= 0x80;
  static const FileCall kCalls[] = {FileCall::kOpenReadWrite, FileCall::kRead,  FileCall::kWriteAt,
                                    FileCall::kTruncate,      FileCall::kSync,  FileCall::kClose,
                                    FileCall::kIdentify,      FileCall::kCreateUnseen};
  // The low three bits choose the call, the next three the error, 0x40 a short result and 0x80
  // whether there is a fault at all. For example 0x92 fails WriteAt with EACCES and is not short.
  const FileCall fault_call = kCalls[fault_byte & 7];
  static const int kErrors[] = {EIO, ENOSPC, EACCES, EDQUOT, EBADF, EROFS, EFBIG};
  // Three bits reach 7 but there are seven errors, so 7 wraps to the first.
  const int fault_error = kErrors[((fault_byte >> 3) & 7) % 7];
  const bool fault_short = (fault_byte & 0x40) != 0;

  std::vector<Key> keys;
  long clock = 0;
  while (!in.empty() && keys.size() < kMaxKeys) {
    const uint8_t op = in.Byte();
    long at = -1;
    // The byte is a delay of 0 to 1020 ms after the previous timed key. The clock adds them up, so
    // timed keys never go back in time; keys without the high bit keep -1 and leave the clock
    // alone.
    if (op & 0x80) at = clock += 4 * in.Byte();
    const uint8_t kind = op & 0x7F;
    Input input;
    // Kinds 40 to 59 take the next byte as a plain key code and 60 to 79 as an extended one, which
    // reaches codes outside the table. The rest pick from the table: with its 36 entries, kind 80
    // is entry 8, Esc.
    if (kind < 40)
      input = kKeyTable[kind % kTableSize];
    else if (kind < 60)
      input = Input::Key(in.Byte());
    else if (kind < 80)
      input = Input::Extended(in.Byte());
    else
      input = kKeyTable[kind % kTableSize];
    keys.push_back({at, input});
  }

  std::string where = "record " + Hex(record.data(), record.size()) + ", date " +
                      DescribeDate(date.date) + ", file of " + std::to_string(old_bytes.size()) +
                      " bytes" + (shape == FileShape::kMissing ? " (missing)" : "") +
                      (shape == FileShape::kReadOnly ? " (read-only)" : "");
  if (faulty)
    where += ", call " + std::string(usagelog::FileCallName(fault_call)) + " #" +
             std::to_string(fault_nth % 4 + 1) + " fails " +
             (fault_short ? "short, then errno " : "with errno ") + std::to_string(fault_error);
  where += ", keys " + DescribeKeys(keys);

  // The file as the run finds it.
  std::error_code no_file;
  // The run before may have left a file, perhaps a read-only one. Removing it first lets the new
  // one be written; a missing file is no error here.
  std::filesystem::remove(usagelog::kLogFileName, no_file);
  if (shape != FileShape::kMissing) {
    // The bytes are written before the mode is set, since a file already read-only could refuse
    // them.
    usagelog::WriteFileBytes(usagelog::kLogFileName, old_bytes);
    ::chmod(usagelog::kLogFileName, shape == FileShape::kReadOnly ? 0444 : 0644);
  }

  FuzzConsole con;
  con.SetToday(date.date);
  for (const Key& k : keys) con.PressAt(k.at_ms, k.input);
  WatchedFileOps files;
  // The count runs from the first to the fourth call of the chosen kind. If the run makes fewer,
  // nothing fails.
  if (faulty) files.FailCall(fault_call, fault_nth % 4 + 1, fault_error, fault_short);

  // Taken before the run and compared after it, this also finds a descriptor opened without going
  // through WatchedFileOps.
  const int free_fd = posix::LowestFreeDescriptor();
  bool ended = true;
  int exit_code = -1;
  try {
    exit_code = app::RunProgram(con, files);
  } catch (const console::ScriptExhausted&) {
    // The descriptor and file checks below hold for this end too; only the checks of the exit code
    // and the screen are left out.
    ended = false;  // the input ran out before the run ended
  }
  FUZZ_REQUIRE(files.open == 0, where + ": " + std::to_string(files.open) + " descriptor(s) of TIMELOG.BBS left open");
  FUZZ_REQUIRE(posix::LowestFreeDescriptor() == free_fd, where + ": a descriptor left open");

  // What the program would hold after start-up.
  MemoryConsole mirror_console;
  // Start-up is computed a second time on a console of its own, from the same date and file bytes,
  // to learn which LogStart, tail and hours the run should have started from.
  mirror_console.SetToday(date.date);
  posix::PosixFileOps unused;
  app::Run mirror_run(mirror_console, unused);
  RecordBytes loaded{};
  // A short file leaves the rest of the record zero, and bytes beyond the record are dropped.
  std::copy_n(old_bytes.begin(), std::min(old_bytes.size(), loaded.size()), loaded.begin());
  ComputeStartUp(mirror_run, loaded);
  const usagelog::LogData& mirror = mirror_run.data;

  // The file: its old bytes, its old record alone, or a whole record of
  // this run with the run's LogStart and TailWords.
  bool exists = false;
  const std::vector<uint8_t> now = ReadFile(exists);
  where += ", exit " + std::to_string(exit_code) + (ended ? "" : " (input ran out)");
  if (shape == FileShape::kMissing) {
    FUZZ_REQUIRE(!exists, where + ": TIMELOG.BBS made at start-up");
  } else {
    FUZZ_REQUIRE(exists, where + ": TIMELOG.BBS gone");
    // For a file no longer than a record this equals old_bytes, so it is a separate outcome only
    // for a longer file that was cut back to its record.
    const std::vector<uint8_t> old_record(old_bytes.begin(),
                                          old_bytes.begin() + std::min<size_t>(old_bytes.size(), 71));
    bool written_record = false;
    for (const auto& w : files.written) written_record = written_record || now == w;
    // Anything else, such as a half-written record or a new record followed by old extra bytes, is
    // a finding.
    FUZZ_REQUIRE(now == old_bytes || (old_bytes.size() > 71 && now == old_record) || written_record,
            where + ": TIMELOG.BBS holds " + Hex(now.data(), now.size()));
    // Here the file equals one of the kept writes, so it is exactly one record long and the copy
    // fits into b.
    if (now != old_bytes && now != old_record) {
      RecordBytes b{};
      std::copy(now.begin(), now.end(), b.begin());
      const usagelog::UsageLog saved = usagelog::DecodeUsageLog(b);
      FUZZ_REQUIRE(saved.log_start_length == mirror.log.log_start_length &&
                  saved.log_start_chars == mirror.log.log_start_chars &&
                  saved.tail_words == mirror.log.tail_words,
              where + ": the saved record's LogStart or TailWords are not the run's");
      for (int h = 0; h < usagelog::kHours; ++h) {
        const uint32_t v = saved.hour_minutes[h];
        // An hour that was edited must hold a whole number of levels, at most 20. With 14 days 462
        // is 11 * 42 and passes, while 450 passes only if start-up left that value. has_scale is
        // tested first, so there is no division by the unit without a scale.
        const bool level_value = mirror.has_scale && v % mirror.level_unit == 0 &&
                                 v / mirror.level_unit <= 20;
        FUZZ_REQUIRE(v == mirror.log.hour_minutes[h] || level_value,
                where + ": saved hour " + std::to_string(h) + " holds " + std::to_string(v));
      }
    }
    // Without a failure the last whole record written is what the file holds.
    if (!faulty && !files.written.empty())
      FUZZ_REQUIRE(now == files.written.back(), where + ": the last save is not in the file");
  }
  if (!ended) return;

  // The exit code and its line.
  const auto lines = con.EventsOf(MemoryConsole::Event::Kind::kLine);
  // A missing or read-only log must end in failure whatever fault was set. For a short log the
  // code is compared only without a fault, because a failing call could end the run with another
  // code.
  if (shape == FileShape::kMissing || shape == FileShape::kReadOnly)
    FUZZ_REQUIRE(exit_code == console::kExitFailure, where + ": a log that cannot be opened");
  else if (shape == FileShape::kShorter && !faulty)
    FUZZ_REQUIRE(exit_code == usagelog::kErrorShortRead, where + ": a short log");
  // This leaves the plain and the longer file, where the run can end only by quitting or by
  // Ctrl-Break.
  if (!faulty && shape != FileShape::kShorter && shape != FileShape::kMissing &&
      shape != FileShape::kReadOnly)
    FUZZ_REQUIRE(exit_code == console::kExitNormal || exit_code == console::kExitBreak, where + ": exit without a failure");
  if (exit_code == console::kExitNormal || exit_code == console::kExitFailure) {
    FUZZ_REQUIRE(lines.empty(), where + ": a line written at the end");
  } else if (exit_code == console::kExitBreak) {
    FUZZ_REQUIRE(lines.size() == 1 && lines[0].text == "^C", where + ": Ctrl-Break without ^C");
  } else {
    char prefix[32];
    // The prefix is 24 characters, such as "Runtime error 005 at 000". The whole line must be 31,
    // so six more characters and the closing period follow it.
    std::snprintf(prefix, sizeof prefix, "Runtime error %03d at 000", exit_code);
    FUZZ_REQUIRE(exit_code > 0 && exit_code < console::kExitBreak, where + ": exit code out of range");
    FUZZ_REQUIRE(lines.size() == 1 && lines[0].text.rfind(prefix, 0) == 0 &&
                lines[0].text.size() == 31 && lines[0].text.back() == '.',
            where + ": " + (lines.empty() ? "no line" : "line \"" + lines.back().text + "\""));
  }
  if (exit_code == console::kExitNormal) {
    const console::Cell blank{' ', console::kNormalAttribute};
    // After a normal end the whole screen must be blank in the normal attribute, whichever windows
    // the keys opened.
    bool cleared = true;
    for (const console::Cell& c : con.cells()) cleared = cleared && c == blank;
    FUZZ_REQUIRE(cleared, where + ": the screen is not cleared at the end\n" + con.Dump());
    FUZZ_REQUIRE(con.cursor().shape == console::CursorShape::kUnderline && con.cursor().column == 1 &&
                con.cursor().row == 1,
            where + ": the cursor is not shown at the top left at the end");
  }
}

}  // namespace fuzz
