// "Tools" -> "Box table...": every box of the tree and every box remembered
// from earlier sessions in one sortable, filterable table, with a status
// line, "Export..." and "Forget".  Non-modal; the main window keeps it up to
// date.  The rows, their texts, the sort, the filter and the export are the
// model's (protocol/inventory/inventory_table.h); this class only shows them.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <wx/frame.h>
#include <wx/listctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "protocol/inventory/inventory_table.h"

namespace ostrix {

class BoxTableList;

class BoxTableFrame : public wxFrame {
 public:
  // `select(mac)`: a double-clicked row of a box in the tree; `forget(macs)`:
  // "Forget" on the selected rows.
  BoxTableFrame(wxWindow* parent, std::function<void(const std::string&)> select,
                std::function<void(const std::vector<std::string>&)> forget);

  // New rows (the sort, the filter and the selected MAC addresses stay).
  void SetRows(std::vector<InventoryRow> rows);
  const InventoryTable& Table() const { return table_; }

  // The controls, for tests.
  wxListCtrl* List() const;
  wxTextCtrl* Filter() const { return filter_; }
  wxStaticText* StatusLine() const { return status_; }
  // The texts of the rows shown, as the list shows them.
  std::vector<std::vector<std::string>> ShownTexts() const;
  // Writes the rows shown to `path` (.csv or .json); a message box on failure.
  bool ExportTo(const wxString& path);
  // "Forget" on the rows shown at these positions.
  void ForgetShown(const std::vector<long>& positions);

 private:
  void Refill();
  void OnExport();

  InventoryTable table_;
  BoxTableList* list_ = nullptr;
  wxTextCtrl* filter_ = nullptr;
  wxStaticText* status_ = nullptr;
  std::function<void(const std::string&)> select_;
  std::function<void(const std::vector<std::string>&)> forget_;
};

}  // namespace ostrix
