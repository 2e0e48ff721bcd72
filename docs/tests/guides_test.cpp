// README.md and the guides in docs/: every relative link leads to a file that exists and, with a
// fragment, to a heading of that file; every guide opens with its title, a three-line summary and a
// table that links each of its sections in order.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Reads README.md and the guides as plain lines and checks their links and layout with regular
// expressions. `documents` picks the files, `lines_of` loads one, and `anchors_of` gathers the
// anchors its headings get by way of `anchor`. The first test resolves link targets against files
// and those anchors; the second compares each guide's opening table with its sections, using the
// same `anchor` rule. A file that cannot be opened comes back as an empty list, not as an error.
std::vector<std::string> lines_of(const fs::path& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The anchor a heading gets where the guides are read: lower case, blanks become hyphens, every
// other character but letters, digits, hyphens and underscores is dropped.
std::string anchor(const std::string& heading) {
  std::string a;
  // Unsigned, because `isalnum` and `tolower` are undefined for negative values, which the bytes
  // of non-ASCII text could otherwise be.
  for (unsigned char c : heading) {
    if (std::isalnum(c) || c == '-' || c == '_')
      a += static_cast<char>(std::tolower(c));
    else if (c == ' ')
      a += '-';
  }
  return a;
}

std::set<std::string> anchors_of(const fs::path& path) {
  std::set<std::string> anchors;
  bool in_code = false;
  for (const auto& line : lines_of(path)) {
    // A `#` line inside a fenced block, such as a shell comment, must not count as a heading.
    if (line.rfind("```", 0) == 0) in_code = !in_code;
    if (in_code) continue;
    const auto level = line.find_first_not_of('#');
    // `level` is the number of leading `#`. "## Setup" gives 2 and the heading "Setup"; plain text
    // gives 0, an empty line gives `npos`, and "#include" fails for want of the blank.
    if (level > 0 && level != std::string::npos && line[level] == ' ') anchors.insert(anchor(line.substr(level + 1)));
  }
  return anchors;
}

std::vector<fs::path> documents() {
  std::vector<fs::path> docs{fs::path(SOURCE_DIR) / "README.md"};
  // Does not go down into subdirectories, so only guides directly in docs/ are found.
  for (const auto& e : fs::directory_iterator(fs::path(SOURCE_DIR) / "docs"))
    if (e.path().extension() == ".md") docs.push_back(e.path());
  return docs;
}

TEST(Guides, EveryLinkLeadsToAFileAndHeadingThatExist) {
  const std::regex link(R"(\]\(([^)\s]+)\))");
  int links = 0;
  for (const auto& doc : documents()) {
    int number = 0;
    for (const auto& line : lines_of(doc)) {
      ++number;
      for (std::sregex_iterator m(line.begin(), line.end(), link), end; m != end; ++m) {
        const std::string target = (*m)[1];
        if (target.find("://") != std::string::npos) continue;
        ++links;
        const auto hash = target.find('#');
        // Without a `#`, `hash` is `npos` and the whole target is the file. "#setup" leaves the
        // file empty and so means the document itself.
        const std::string file = target.substr(0, hash);
        const fs::path path = file.empty() ? doc : doc.parent_path() / file;
        const std::string where = doc.filename().string() + ":" + std::to_string(number) + ": " + target;
        if (!fs::exists(path)) {
          ADD_FAILURE() << where << " leads to no file";
          continue;
        }
        if (hash != std::string::npos) {
          EXPECT_EQ(anchors_of(path).count(target.substr(hash + 1)), 1u) << where << " names no heading there";
        }
      }
    }
  }
  // Keeps the test from passing with nothing checked, should the pattern stop matching.
  EXPECT_GT(links, 0);
}

TEST(Guides, EachOpensWithItsSummaryAndATableOfItsSections) {
  for (const auto& doc : documents()) {
    if (doc.filename() == "README.md") continue;
    const auto lines = lines_of(doc);
    const std::string name = doc.filename().string();
    // Stops the test here, since the fixed line numbers below would otherwise reach past the end
    // of a short file.
    ASSERT_GE(lines.size(), 9u) << name;
    EXPECT_EQ(lines[0].rfind("# ", 0), 0u) << name << ": a title first";
    EXPECT_TRUE(lines[1].empty() && !lines[2].empty() && !lines[3].empty() && !lines[4].empty() && lines[5].empty())
        << name << ": a summary of three lines after the title";
    std::vector<std::string> listed, sections;
    const std::regex row(R"(^\| \[([^\]]+)\]\(#([^)]+)\) \|)");
    // Title, blank, three summary lines and blank take up 0 to 5, the table's head and rule 6 and
    // 7, so the rows start at 8.
    for (size_t i = 8; i < lines.size() && lines[i].rfind("|", 0) == 0; ++i) {
      std::smatch m;
      if (std::regex_search(lines[i], m, row)) {
        EXPECT_EQ(anchor(m[1]), m[2].str()) << name << ": the table row of " << m[1];
        listed.push_back(m[1]);
      }
    }
    bool in_code = false;
    for (const auto& line : lines) {
      if (line.rfind("```", 0) == 0) in_code = !in_code;
      // Takes second-level headings only; "### " fails at its third character.
      if (!in_code && line.rfind("## ", 0) == 0) sections.push_back(line.substr(3));
    }
    // Comparing whole lists catches a missing, extra or misplaced row alike.
    EXPECT_EQ(listed, sections) << name << ": the table lists the sections in order";
  }
}

}  // namespace
