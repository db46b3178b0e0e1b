/*
 * Prints in two passes: first finds each column's widest cell over all rows, then pads every cell
 * but a row's last to that width plus two spaces.
 */
#include "cli/text_table.h"

#include <algorithm>

namespace ostrix::cli {

void TextTable::Print(std::ostream& out) const {
  std::vector<size_t> width;
  for (const auto& row : rows_) {
    // Rows may differ in length; a longer row widens the vector, and its new columns start at
    // width zero.
    if (width.size() < row.size()) width.resize(row.size(), 0);
    for (size_t c = 0; c < row.size(); ++c) width[c] = std::max(width[c], row[c].size());
  }
  for (const auto& row : rows_) {
    std::string line;
    for (size_t c = 0; c < row.size(); ++c) {
      line += row[c];
      if (c + 1 < row.size()) line += std::string(width[c] - row[c].size() + 2, ' ');
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out << line << "\n";
  }
}

}  // namespace ostrix::cli
