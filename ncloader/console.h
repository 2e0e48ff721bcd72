// The loader's console: every message is a colour, its text, a line break and the reset sequence.
// Green is progress and unchanged values, yellow warnings and changed values, red errors; the red
// messages are counted, so the program can end with a status that tells a clean run from one that
// reported errors.
#ifndef NCLOADER_CONSOLE_H
#define NCLOADER_CONSOLE_H

#include <cstdio>

enum class Colour { Green, Yellow, Red };

// ESC [1;32m, ESC [1;33m, ESC [1;31m and the reset ESC [0m.
const char *ColourSequence(Colour c);
extern const char *const kResetSequence;

class Console {
 public:
  explicit Console(std::FILE *out) : out_(out) {}

  // One message: colour, the formatted text, line break, reset.
  void Print(Colour c, const char *fmt, ...) __attribute__((format(printf, 3, 4)));
  // An empty line (after a message that is followed by one).
  void Blank();
  // Pieces of a line of several colours (the help): no line break, nothing counted.
  void SetColour(Colour c);
  void Text(const char *fmt, ...) __attribute__((format(printf, 2, 3)));
  void Reset();

  int RedLines() const { return red_lines_; }
  // The red messages since RedLines() gave `count` reported on work that was thrown away: they no
  // longer count.
  void Discard(int count) { red_lines_ = count < red_lines_ ? count : red_lines_; }
  std::FILE *Stream() const { return out_; }

 private:
  std::FILE *out_;
  int red_lines_ = 0;
};

// Which reports a run prints. InfoPrint: 0 none, 1 values read, 2 missing-key warnings, 3 both.
// InfoType: 0 all, 1 axis and channel reports only, 2 cam reports only, 3 no value reports.
struct ReportOptions {
  int InfoPrint = 0;
  int InfoType = 0;

  bool ShowValues() const { return InfoPrint == 1 || InfoPrint == 3; }
  bool ShowWarnings() const { return InfoPrint == 2 || InfoPrint == 3; }
  bool AxisReports() const { return InfoType == 0 || InfoType == 1; }
  bool CamReports() const { return InfoType == 0 || InfoType == 2; }
  bool ShowAxisValues() const { return ShowValues() && AxisReports(); }
  bool ShowAxisWarnings() const { return ShowWarnings() && AxisReports(); }
  bool ShowCamInfo() const { return ShowValues() && CamReports(); }
};

#endif  // NCLOADER_CONSOLE_H
