// A minimal wxWidgets 3.2 program of the main window's kind (frame, menu,
// tree, text boxes, buttons), built with the same flags: the yardstick of
// scripts/measure-idle.sh for start-up time, memory and idle processor time.
#include <wx/app.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>

namespace {

class MinimalFrame : public wxFrame {
 public:
  MinimalFrame() : wxFrame(nullptr, wxID_ANY, "Minimal wx", wxDefaultPosition, wxSize(1000, 700)) {
    auto* bar = new wxMenuBar;
    auto* file = new wxMenu;
    file->Append(wxID_EXIT, "Exit");
    bar->Append(file, "File");
    auto* help = new wxMenu;
    help->Append(wxID_ABOUT, "About");
    bar->Append(help, "Help");
    SetMenuBar(bar);

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    auto* tree = new wxTreeCtrl(this, wxID_ANY, wxDefaultPosition, wxSize(300, 600));
    tree->AddRoot("Network");
    row->Add(tree, 1, wxEXPAND | wxALL, 5);
    auto* column = new wxBoxSizer(wxVERTICAL);
    for (int i = 0; i < 8; ++i) column->Add(new wxTextCtrl(this, wxID_ANY, "0"), 0, wxALL, 2);
    column->Add(new wxTextCtrl(this, wxID_ANY, "", wxDefaultPosition, wxSize(400, 200),
                               wxTE_MULTILINE | wxTE_READONLY),
                1, wxEXPAND | wxALL, 2);
    for (const char* label : {"Scan", "Abort", "Add"}) {
      column->Add(new wxButton(this, wxID_ANY, label), 0, wxALL, 2);
    }
    row->Add(column, 2, wxEXPAND);
    SetSizer(row);
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { Close(true); }, wxID_EXIT);
  }
};

class MinimalApp : public wxApp {
 public:
  bool OnInit() override {
    (new MinimalFrame)->Show();
    return true;
  }
};

}  // namespace

wxIMPLEMENT_APP(MinimalApp);
