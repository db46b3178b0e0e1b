// Aligned columns for people: a header row, then one row per entry.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace ostrix::cli {

class TextTable {
 public:
  explicit TextTable(std::vector<std::string> header) { rows_.push_back(std::move(header)); }
  void Add(std::vector<std::string> row) { rows_.push_back(std::move(row)); }
  // Columns two spaces apart; the last column is not padded.
  void Print(std::ostream& out) const;

 private:
  std::vector<std::vector<std::string>> rows_;
};

}  // namespace ostrix::cli
