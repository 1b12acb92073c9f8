// The README's table of the labels a thumbnail or the preview may show
// (section "When a tree cannot be shown") against the program's own: a
// label the program gains without its row in the README, or one the README
// keeps after the program dropped it, fails here.
#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "app/treereasons.h"

namespace readme_labels_test {

namespace {

constexpr const char* kSection = "## When a tree cannot be shown";

struct Row
{
  std::string label;
  std::string meaning;
  std::string triedAgain;
};

std::string trimmed(const std::string& text)
{
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos)
    return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The cells between the bars of a table row.
std::vector<std::string> cellsOf(const std::string& line)
{
  std::vector<std::string> cells;
  size_t start = 1;
  for (size_t bar = line.find('|', start); bar != std::string::npos; bar = line.find('|', start)) {
    cells.push_back(trimmed(line.substr(start, bar - start)));
    start = bar + 1;
  }
  return cells;
}

// The rows of the first table of the README's section, without its header
// and the rule under it.
std::vector<Row> readmeRows()
{
  std::ifstream readme(std::string(KV_SOURCE_DIR) + "/README.md");
  std::vector<Row> rows;
  bool inSection = false;
  int tableLine = 0;
  std::string line;
  while (std::getline(readme, line)) {
    if (line.rfind("## ", 0) == 0) {
      if (inSection)
        break;
      inSection = line == kSection;
      continue;
    }
    if (!inSection || line.empty() || line[0] != '|')
      continue;
    if (tableLine++ < 2)
      continue;
    std::vector<std::string> cells = cellsOf(line);
    cells.resize(3);
    rows.push_back(Row{cells[0], cells[1], cells[2]});
  }
  return rows;
}

// The labels of `from` that `in` lacks.
std::vector<std::string> missing(const std::vector<std::string>& from,
                                 const std::vector<std::string>& in)
{
  std::vector<std::string> out;
  for (const std::string& label : from)
    if (std::find(in.begin(), in.end(), label) == in.end())
      out.push_back(label);
  return out;
}

std::string joined(const std::vector<std::string>& labels)
{
  std::string out;
  for (const std::string& label : labels)
    out += (out.empty() ? "\"" : ", \"") + label + "\"";
  return out;
}

TEST(ReadmeLabels, TheTableHoldsEveryLabelOfTheProgramOnceAndNoOther)
{
  const std::vector<Row> rows = readmeRows();
  ASSERT_FALSE(rows.empty()) << "no table under \"" << kSection << "\" in README.md";
  std::vector<std::string> listed;
  for (const Row& row : rows)
    listed.push_back(row.label);
  const std::vector<std::string> program = Browser_AllLabels();
  EXPECT_EQ(missing(program, listed), std::vector<std::string>{})
      << "labels the program shows that README.md does not list: "
      << joined(missing(program, listed));
  EXPECT_EQ(missing(listed, program), std::vector<std::string>{})
      << "labels README.md lists that the program never shows: "
      << joined(missing(listed, program));
  std::vector<std::string> sorted = listed;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end())
      << "a label listed twice in README.md";
}

TEST(ReadmeLabels, EveryRowSaysWhatItMeansAndWhenItIsTriedAgain)
{
  for (const Row& row : readmeRows()) {
    SCOPED_TRACE(row.label);
    EXPECT_FALSE(row.meaning.empty());
    EXPECT_FALSE(row.triedAgain.empty());
  }
}

}  // namespace

}  // namespace readme_labels_test
