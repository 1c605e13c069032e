// The log followed as it changes on disk: settled reads and the merge of the
// run's changes with the file's record.
#include "usagelog/log_follow.h"

#include <cerrno>

#include "usagelog/calendar.h"
#include "usagelog/scale.h"

namespace usagelog {
namespace {

struct RawRead {
  FileState state = FileState::kGone;
  RecordBytes bytes{};
  long length = 0;
  friend bool operator==(const RawRead&, const RawRead&) = default;
};

// One read of the log's first record: opened, read and closed again, so
// that a file put in the name's place since the last read is the one read.
RawRead ReadOnce(FileOps& files, const LogPlace& place) {
  RawRead read;
  // A save writes through a link only where start-up found one.
  if (!place.via_link && files.IsSymbolicLink(place.name)) {
    read.state = FileState::kNotTheLog;
    return read;
  }
  errno = 0;
  const int fd = files.OpenReadOnly(place.name);
  if (fd < 0) {
    read.state = errno == ENOENT && !place.via_link ? FileState::kGone : FileState::kNotTheLog;
    return read;
  }
  FileIdentity identity;
  if (place.via_link && (files.Identify(fd, identity) != 0 || !(identity == place.identity))) {
    files.Close(fd);
    read.state = FileState::kNotTheLog;
    return read;
  }
  while (read.length < kRecordSize) {
    const ssize_t n = files.Read(fd, read.bytes.data() + read.length,
                                 static_cast<size_t>(kRecordSize - read.length));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    read.length += n;
  }
  files.Close(fd);
  read.state = read.length == kRecordSize ? FileState::kWhole : FileState::kShort;
  return read;
}

bool SameView(const LogData& a, const LogData& b) {
  return a.log == b.log && a.day_count == b.day_count && a.values_capped == b.values_capped &&
         a.has_scale == b.has_scale;
}

}  // namespace

FileRead ReadSettled(FileOps& files, const LogPlace& place) {
  RawRead last = ReadOnce(files, place);
  for (int reads = 1; reads < kSettleReads; ++reads) {
    const RawRead next = ReadOnce(files, place);
    if (next == last) {
      FileRead settled{next.state, {}};
      if (next.state == FileState::kWhole) settled.record = DecodeUsageLog(next.bytes);
      return settled;
    }
    last = next;
  }
  return FileRead{FileState::kUnsettled, {}};
}

bool TakeFileRecord(LogData& data, const UsageLog& on_disk) {
  const LogData before = data;
  UsageLog merged = on_disk;
  for (int hour = 0; hour < kHours; ++hour)
    if (data.hours_changed.test(hour)) merged.hour_minutes[hour] = data.log.hour_minutes[hour];
  data.log = merged;
  StepBackLogStart(data);
  data.day_count = CountDays(data.today, LogStartText(data.log));
  SetUpScale(data);
  data.values_capped = false;
  CapHourValues(data);
  return !SameView(before, data);
}

}  // namespace usagelog
