// Every pin, parameter and function that a loaded component of the machine creates is named in the
// component's manual page, with the direction and type the HAL gives it; every one the page names
// exists; so do the threads it names. The simulated machine's HAL file loads them all (six axes,
// three channels: every family of pins is there).
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "hal_harness.h"
#include "man/tests/support/man_page.h"

using halharness::HalSession;

namespace {

const char* const kComponents[] = {"motcore", "plc_Q7MVersion2_0", "segmod", "pinprobe",
                                   "cia402sim", "sheetsim", "axisfbsim"};

std::vector<std::vector<std::string>> Rows(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::vector<std::string> row;
    for (std::string w; words >> w;) row.push_back(w);
    if (!row.empty()) rows.push_back(row);
  }
  return rows;
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// A HAL object of a component: its name and, for pins and parameters, direction and type.
struct Object {
  std::string name, dir, type;
};

// What `halcmd -s show KIND` lists, by owner's name. Pins and parameters: owner type dir value name;
// functions: owner codeaddr arg fp users name.
std::map<std::string, std::vector<Object>> ByOwner(HalSession& hal, const std::string& kind) {
  std::map<std::string, std::vector<Object>> owned;
  for (const auto& row : Rows(hal.halcmd("-s show " + kind).output)) {
    if (kind == "funct" && row.size() >= 6) owned[row[0]].push_back({row[5], "", ""});
    if (kind != "funct" && row.size() >= 5) owned[row[0]].push_back({row[4], Upper(row[2]), Upper(row[1])});
  }
  return owned;
}

bool Named(const manpage::Entry& e, const std::string& name) { return std::regex_match(name, e.pattern); }

void CheckSection(const manpage::Page& page, const std::string& component, const std::string& section,
                  const std::vector<Object>& objects) {
  std::vector<const manpage::Entry*> entries;
  for (const manpage::Entry& e : page.entries)
    if (e.section == section) entries.push_back(&e);
  for (const Object& o : objects) {
    const manpage::Entry* found = nullptr;
    for (const manpage::Entry* e : entries)
      if (Named(*e, o.name)) found = e;
    if (found == nullptr) {
      ADD_FAILURE() << component << ": " << section << " names no " << o.name;
      continue;
    }
    if (o.dir.empty()) continue;
    ASSERT_FALSE(found->words.empty()) << component << ": " << found->name << " has no direction";
    EXPECT_EQ(found->words[0], o.dir) << component << ": " << o.name << " (" << found->name << ")";
    bool type_named = false;
    for (size_t i = 1; i < found->words.size(); ++i) type_named = type_named || found->words[i] == o.type;
    EXPECT_TRUE(type_named) << component << ": " << o.name << " is " << o.type << ", the page says "
                            << found->name << " " << ::testing::PrintToString(found->words);
  }
  for (const manpage::Entry* e : entries) {
    bool exists = false;
    for (const Object& o : objects) exists = exists || Named(*e, o.name);
    EXPECT_TRUE(exists) << component << ": " << section << " names " << e->name << ", which the component does not create";
  }
}

TEST(ManualPages, NameEveryPinParameterAndFunctionOfEachComponent) {
  HalSession hal;
  hal.must("-f " SIM_DIR "/machine.hal");

  std::set<std::string> loaded;  // halcmd -s shows components, and owners, by name
  for (const auto& row : Rows(hal.halcmd("-s show comp").output))
    if (row.size() >= 3) loaded.insert(row[2]);
  const auto pins = ByOwner(hal, "pin");
  const auto params = ByOwner(hal, "param");
  const auto functs = ByOwner(hal, "funct");
  std::set<std::string> threads;
  for (const auto& row : Rows(hal.halcmd("-s show thread").output))
    for (const std::string& w : row) threads.insert(w);

  for (const char* component : kComponents) {
    SCOPED_TRACE(component);
    const manpage::Page page = manpage::Read(std::string(MAN_DIR) + "/man9/" + component + ".9");
    ASSERT_TRUE(page.read) << "no page man9/" << component << ".9";
    ASSERT_EQ(loaded.count(component), 1u) << hal.halcmd("-s show comp").output;
    auto of = [&](const std::map<std::string, std::vector<Object>>& m) {
      const auto it = m.find(component);
      return it == m.end() ? std::vector<Object>{} : it->second;
    };
    ASSERT_FALSE(of(pins).empty() && of(functs).empty())
        << component << " owns nothing\n" << hal.halcmd("-s show funct").output.substr(0, 600);
    CheckSection(page, component, "PINS", of(pins));
    CheckSection(page, component, "PARAMETERS", of(params));
    CheckSection(page, component, "FUNCTIONS", of(functs));
    for (const manpage::Entry& e : page.entries) {
      if (e.section == "THREADS") {
        EXPECT_EQ(threads.count(e.name), 1u) << component << ": no thread " << e.name;
      }
    }
  }
}

}  // namespace
