/* The yardstick of the start-up figures: writes one full 80 x 25 screen of
   coloured cells in one write, then waits for a key. */
#include <stdio.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

int main(void) {
  static char buf[80 * 25 * 16];
  size_t n = 0;
  struct termios saved, raw;
  tcgetattr(0, &saved);
  raw = saved;
  cfmakeraw(&raw);
  tcsetattr(0, TCSAFLUSH, &raw);
  n += (size_t)sprintf(buf + n, "\033[?25l\033[H\033[2J");
  for (int r = 0; r < 25; ++r) {
    n += (size_t)sprintf(buf + n, "\033[%d;1H\033[%d;%dm", r + 1, 30 + r % 8, 40 + (r + 4) % 8);
    for (int c = 0; c < 80; ++c) {
      memcpy(buf + n, "\xe2\x96\x88", 3);
      n += 3;
    }
  }
  n += (size_t)sprintf(buf + n, "\033[0m");
  if (write(1, buf, n) < 0) return 1;
  char key;
  if (read(0, &key, 1) < 0) return 1;
  tcsetattr(0, TCSAFLUSH, &saved);
  printf("\033[?25h");
  return 0;
}
