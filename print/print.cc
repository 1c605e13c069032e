// Each format of --print, by its function.
#include "print/print.h"

#include "print/hour_figures.h"
#include "print/json_print.h"
#include "print/sauce.h"
#include "print/text_print.h"
#include "print/web_print.h"

namespace print {
namespace {

// The graph's title, as the screen's first row shows it: the log's period.
std::string TitleOf(const console::Screen& screen) {
  // The screen is stored row by row, so its first kColumns cells are the top row. Their characters
  // are taken as raw bytes, not converted to UTF-8.
  std::string row;
  for (int column = 0; column < console::kColumns; ++column)
    row += static_cast<char>(screen[column].character);
  const size_t first = row.find_first_not_of(' ');
  const size_t last = row.find_last_not_of(' ');
  // A row of blanks gives npos for both ends and so an empty title; blanks inside the title stay.
  return first == std::string::npos ? "" : row.substr(first, last - first + 1);
}

}  // namespace

std::string FormatGraph(Format format, const console::Screen& screen, const usagelog::LogData& data,
                        const console::Date& today, terminal::Charset charset) {
  switch (format) {
    case Format::kText:
      return PrintScreen(screen, TextForm::kText, charset);
    case Format::kAnsi:
      return PrintScreen(screen, TextForm::kAnsi, charset);
    // `charset` is not passed on: a bulletin has its own. The record goes on last because it holds
    // the finished print's size.
    case Format::kAns:
      return WithSauce(PrintScreen(screen, TextForm::kAns), today);
    case Format::kJson:
      return GraphJson(data, today);
    case Format::kHtml:
      return PrintHtml(screen, TitleOf(screen), FiguresOf(data));
    case Format::kSvg:
      return PrintSvg(screen, TitleOf(screen));
  }
  // Reached only by a value that is none of the enumerators.
  return "";
}

}  // namespace print
