// Every program and HAL component of the build has its manual page, with the sections a reader
// looks for, and every page is roff that formats without a warning.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "man/tests/support/man_page.h"

namespace {

// Reads the list file, one page path relative to MAN_DIR on each line; a list that cannot be
// opened comes back empty and fails the caller's size check.
std::vector<std::string> ExpectedPages() {
  std::vector<std::string> pages;
  std::ifstream list(EXPECTED_PAGES);
  for (std::string line; std::getline(list, line);)
    if (!line.empty()) pages.push_back(line);
  return pages;
}

TEST(ManualPages, EveryProgramAndComponentHasOneWithItsSections) {
  const std::vector<std::string> pages = ExpectedPages();
  ASSERT_GE(pages.size(), 18u) << EXPECTED_PAGES;
  for (const std::string& relative : pages) {
    SCOPED_TRACE(relative);
    const manpage::Page page = manpage::Read(std::string(MAN_DIR) + "/" + relative);
    ASSERT_TRUE(page.read) << "no page " << relative << " in " << MAN_DIR;
    const std::filesystem::path path(relative);
    const std::string name = path.stem().string();
    // For man9/motcore.9 the name is motcore and the extension .9, which gives section 9. A listed
    // path needs an extension, as substr(1) throws on an empty string.
    const std::string section = path.extension().string().substr(1);
    // The search runs on the raw roff source, where the dash after the name is written as a
    // backslash and a hyphen.
    EXPECT_NE(page.text.find(".SH NAME\n" + name + " \\- "), std::string::npos) << "NAME line of " << relative;
    EXPECT_NE(page.text.find(" " + section + " \"\" \"lasercnc\""), std::string::npos) << ".TH line of " << relative;
    const std::vector<std::string> wanted =
        section == "1" ? std::vector<std::string>{"SYNOPSIS", "DESCRIPTION", "OPTIONS", "ENVIRONMENT", "EXIT STATUS",
                                                  "FILES", "SEE ALSO"}
                       : std::vector<std::string>{"SYNOPSIS", "DESCRIPTION", "PINS", "FILES", "SEE ALSO"};
    for (const std::string& s : wanted) EXPECT_TRUE(page.has_section(s)) << relative << " has no section " << s;
  }
}

TEST(ManualPages, FormatWithoutWarnings) {
  if (std::system("command -v groff >/dev/null 2>&1") != 0) GTEST_SKIP() << "groff is not installed";
  int checked = 0;
  for (const char* dir : {"/man1", "/man9"}) {
    for (const auto& f : std::filesystem::directory_iterator(std::string(MAN_DIR) + dir)) {
      // The process id keeps concurrent runs apart; within a run each page overwrites the same
      // file.
      const std::string out = std::filesystem::temp_directory_path() / ("man_pages_groff." + std::to_string(getpid()));
      // With -z groff prints no formatted page and -ww turns on all its warnings, so the file
      // holds only diagnostics.
      const std::string cmd = "groff -man -ww -z '" + f.path().string() + "' >'" + out + "' 2>&1";
      const int status = std::system(cmd.c_str());
      std::ifstream in(out);
      const std::string warnings((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      // groff can warn and still exit with 0, so the status and the captured text are checked
      // separately.
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << f.path();
      EXPECT_EQ(warnings, "") << f.path();
      ++checked;
    }
  }
  // Without this count, empty page directories would pass, since the loop would check nothing.
  EXPECT_GE(checked, 18);
}

}  // namespace
