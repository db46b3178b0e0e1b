// A main window on the screen, emulated boxes on loopback, and ways to
// look into the device tree.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/menu.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>

#include "app/main_frame.h"
#include "protocol/commands/box_table.h"
#include "sim/box_emulator.h"
#include "tests/support/bytes.h"
#include "tests/support/gui_test.h"

namespace ostrix::test {

// 127.0.10.n: the addresses of the tests that scan and probe through the
// window's own address boxes (`subnet` 10).
constexpr uint32_t Loopback10(uint8_t n) { return Loopback(0, 10, n); }

struct Node {
  std::string label;
  int image;
  std::vector<Node> children;
};

class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    BoxTableCreate();
    frame = new COXEditorBaseFrame(nullptr);
    frame->Show();
    Menu(frame->m_replyTimeItems[0]->GetId());  // 0.25 s
    Pump(50);
  }
  void TearDown() override {
    if (frame) frame->Close(true);
    Pump(50);
    emulator.Stop();
    BoxTableDestroy();
  }

  // A box on 127.0.<subnet>.n.
  sim::BoxState& Add(int n, uint8_t type) {
    boxes.push_back(sim::MakeBox(Loopback(n) | static_cast<uint32_t>(subnet) << 8, type));
    return boxes.back();
  }
  void StartBoxes() {
    for (const auto& b : boxes) ASSERT_TRUE(emulator.AddBox(b));
    ASSERT_TRUE(emulator.Start());
  }

  void Menu(int id) {
    wxCommandEvent event(wxEVT_MENU, id);
    frame->GetEventHandler()->ProcessEvent(event);
  }
  static void SetOctets(wxTextCtrl* const (&boxes)[4], const char* a, const char* b, const char* c,
                        const char* d) {
    const char* v[4] = {a, b, c, d};
    for (int i = 0; i < 4; ++i) boxes[i]->SetValue(v[i]);
  }
  // Puts 127.0.<subnet>.first .. last into the scan boxes.
  void SetScanRange(int first, int last) {
    SetOctets(frame->m_start, "127", "0", std::to_string(subnet).c_str(),
              std::to_string(first).c_str());
    frame->m_end[3]->SetValue(std::to_string(last));
  }
  // Scans 127.0.<subnet>.first .. last and waits for the rebuilt tree.
  void Scan(int first, int last, int ms = 60000) {
    SetScanRange(first, last);
    Click(frame->m_scanButton);
    ASSERT_TRUE(frame->Scanning());
    ASSERT_TRUE(PumpUntil([&] { return !frame->Scanning() && !frame->TreeRefreshPending(); }, ms));
  }
  void AddBox(int n) {
    SetOctets(frame->m_manual, "127", "0", std::to_string(subnet).c_str(),
              std::to_string(n).c_str());
    Click(frame->m_addBoxButton);
  }

  Node Tree(const wxTreeItemId& item) {
    wxTreeCtrl* tree = frame->m_tree;
    Node node{std::string(tree->GetItemText(item).utf8_str()), tree->GetItemImage(item), {}};
    wxTreeItemIdValue cookie;
    for (wxTreeItemId c = tree->GetFirstChild(item, cookie); c.IsOk();
         c = tree->GetNextChild(item, cookie)) {
      node.children.push_back(Tree(c));
    }
    return node;
  }
  Node Tree() { return Tree(frame->m_tree->GetRootItem()); }
  wxTreeItemId Find(const std::string& label, const wxTreeItemId& from = wxTreeItemId()) {
    wxTreeCtrl* tree = frame->m_tree;
    wxTreeItemId item = from.IsOk() ? from : tree->GetRootItem();
    if (std::string(tree->GetItemText(item).utf8_str()) == label) return item;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId c = tree->GetFirstChild(item, cookie); c.IsOk();
         c = tree->GetNextChild(item, cookie)) {
      wxTreeItemId found = Find(label, c);
      if (found.IsOk()) return found;
    }
    return wxTreeItemId();
  }
  // The n-th child (0-based) of a node.
  wxTreeItemId Child(const wxTreeItemId& item, int n) {
    wxTreeItemIdValue cookie;
    wxTreeItemId c = frame->m_tree->GetFirstChild(item, cookie);
    while (c.IsOk() && n-- > 0) c = frame->m_tree->GetNextChild(item, cookie);
    return c;
  }
  void TreeEvent(wxEventType type, const wxTreeItemId& item) {
    ASSERT_TRUE(item.IsOk());
    wxTreeEvent event(type, frame->m_tree, item);
    frame->m_tree->GetEventHandler()->ProcessEvent(event);
  }
  void Select(const wxTreeItemId& item) { TreeEvent(wxEVT_TREE_SEL_CHANGED, item); }
  void Activate(const wxTreeItemId& item) { TreeEvent(wxEVT_TREE_ITEM_ACTIVATED, item); }
  std::string Log() { return std::string(frame->m_log->GetValue().utf8_str()); }

  COXEditorBaseFrame* frame = nullptr;
  int subnet = 0;  // third octet of the addresses Scan and AddBox use
  std::deque<sim::BoxState> boxes;
  sim::Emulator emulator;
};

// The lines of a text, each ended by a line feed (a last unended one left out).
inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

}  // namespace ostrix::test
