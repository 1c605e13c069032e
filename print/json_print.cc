// The JSON print: one object, its fields in a fixed order.
#include "print/json_print.h"

#include <cstdio>
#include <optional>

#include "console/cp437.h"
#include "print/hour_figures.h"
#include "usagelog/calendar.h"
#include "usagelog/usage_log.h"

namespace print {

// Works byte by byte and copies bytes of 0x80 and up unchanged, so the result is valid UTF-8 only
// if `utf8` is.
std::string JsonString(const std::string& utf8) {
  std::string out = "\"";
  for (const char c : utf8) {
    // Where plain char is signed, 0xC3 would be -61, below 0x20, and each byte of a multi-byte
    // character would be escaped as a control.
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20 || u == 0x7F) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", u);
      out += escape;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string GraphJson(const usagelog::LogData& data, const console::Date& today) {
  const usagelog::UsageLog& stored = data.log_as_read;
  const std::string log_start = usagelog::LogStartText(stored);
  // The year of `today` goes in beside the log's own text; with no date to be had, the field is an
  // unquoted null.
  const std::optional<std::string> log_start_date = usagelog::IsoDateOfText(log_start, today.year);
  char today_date[32];
  std::snprintf(today_date, sizeof today_date, "%04d-%02d-%02d", today.year, today.month, today.day);
  std::string out = "{\n";
  // Converted before quoting, since JsonString passes high bytes through as they are.
  out += "  \"log_start\": " + JsonString(console::ToUtf8(log_start)) + ",\n";
  out += "  \"today\": " + JsonString(data.today) + ",\n";
  out += "  \"log_start_date\": " + (log_start_date ? JsonString(*log_start_date) : "null") + ",\n";
  out += "  \"today_date\": " + JsonString(today_date) + ",\n";
  out += "  \"days\": " + std::to_string(data.day_count) + ",\n";
  out += "  \"capped\": " + std::string(data.values_capped ? "true" : "false") + ",\n";
  out += "  \"hours\": [\n";
  const HourFigures hours = FiguresOf(data);
  for (int h = 0; h < usagelog::kHours; ++h) {
    out += "    {\"minutes\": " + std::to_string(hours[h].minutes) +
           ", \"percent\": " + std::to_string(hours[h].percent) + "}";
    // JSON allows no comma after the last element: hours 0 to 22 get one, hour 23 none.
    out += h + 1 < usagelog::kHours ? ",\n" : "\n";
  }
  out += "  ],\n";
  out += "  \"tail_words\": [";
  for (int i = 0; i < usagelog::kTailWords; ++i)
    out += (i ? ", " : "") + std::to_string(stored.tail_words[i]);
  out += "]\n}\n";
  return out;
}

}  // namespace print
