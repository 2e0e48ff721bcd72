// A manual page as its readers and the tests see it: the sections, and each entry of a tagged list
// (.TP or .TQ, then a line that starts in bold) with its name and what follows it. Italic parts of a
// name are placeholders (nc.axis.\fIN\fB.motor-pos-cmd names the pin of every axis).
#pragma once

#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace manpage {

struct Entry {
  std::string section;  // the .SH heading the entry stands under
  std::string name;     // as printed, placeholders in angle brackets: nc.axis.<N>.motor-pos-cmd
  std::regex pattern;   // the whole name, a placeholder standing for letters, digits and '_'
  std::vector<std::string> words;  // what follows the name on its line: IN FLOAT, RW S32, ...
};

struct Page {
  bool read = false;
  std::string text;
  std::vector<std::string> sections;
  std::vector<Entry> entries;

  bool has_section(const std::string& s) const {
    for (const std::string& x : sections)
      if (x == s) return true;
    return false;
  }
};

inline std::string Unquote(std::string s) {
  if (s.size() >= 2 && s.front() == '"' && s.back() == '"') s = s.substr(1, s.size() - 2);
  return s;
}

// One line of roff in its fonts: characters with a flag for italic, up to the first roman character
// after the start (the name), then the rest as plain text.
inline Entry ParseEntry(const std::string& line, const std::string& section) {
  Entry e;
  e.section = section;
  std::string regex, rest;
  char font = 'R';
  bool in_name = true, in_placeholder = false;
  for (size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (c == '\\' && i + 1 < line.size()) {
      const char n = line[i + 1];
      if (n == 'f' && i + 2 < line.size()) {
        font = line[i + 2];
        i += 2;
        continue;
      }
      ++i;
      if (n == '&') continue;
      c = n == '-' ? '-' : n;
    }
    if (in_name) {
      if (font != 'B' && font != 'I') in_name = e.name.empty();
      if (c == ' ') in_name = in_name && e.name.empty();
    }
    if (!in_name) {
      rest += c;
      continue;
    }
    if (c == ' ' || (font != 'B' && font != 'I')) continue;
    const bool italic = font == 'I';
    if (italic && !in_placeholder) {
      regex += "[0-9A-Za-z_]+";
      e.name += '<';
    } else if (!italic && in_placeholder) {
      e.name += '>';
    }
    in_placeholder = italic;
    e.name += c;
    if (!italic) regex += std::string(std::strchr(".^$|()[]{}*+?\\", c) ? "\\" : "") + c;
  }
  if (in_placeholder) e.name += '>';
  e.pattern = std::regex(regex);
  std::istringstream words(rest);
  for (std::string w; words >> w;) {
    while (!w.empty() && (w.back() == ',' || w.back() == '.')) w.pop_back();
    if (!w.empty() && w != "or") e.words.push_back(w);
  }
  return e;
}

inline Page Read(const std::string& path) {
  Page p;
  std::ifstream in(path);
  if (!in) return p;
  p.read = true;
  std::string section, line;
  bool tagged = false;
  std::ostringstream all;
  while (std::getline(in, line)) {
    all << line << '\n';
    if (line.rfind(".SH ", 0) == 0) {
      section = Unquote(line.substr(4));
      p.sections.push_back(section);
      tagged = false;
    } else if (line == ".TP" || line == ".TQ") {
      tagged = true;
    } else if (tagged) {
      tagged = false;
      if (line.rfind("\\fB", 0) == 0) p.entries.push_back(ParseEntry(line, section));
    }
  }
  p.text = all.str();
  return p;
}

}  // namespace manpage
