// The editors and the group table, for every application type and every
// editor it has: what an editor's Read sends is what `ostrixctl get` sends
// for that group (ReadBoxSettings), and what its Upload sends right after,
// with the form as the read filled it, is what `ostrixctl set` sends for the
// same settings (WriteBoxSettings).  Boxes on 127.0.25.x.

#include <algorithm>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/frame.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>

#include "app/dispatch.h"
#include "app/editor_table.h"
#include "protocol/commands/box_settings_io.h"
#include "protocol/commands/box_table.h"
#include "protocol/model/app_types.h"
#include "sim/box_emulator.h"
#include "tests/editors/no_history.h"
#include "tests/support/bytes.h"
#include "tests/support/gui_test.h"

namespace ostrix::test {
namespace {

constexpr unsigned kReplyTime = 250;

using Sent = std::vector<std::vector<uint8_t>>;

// Any message box, answered with OK (the texts are the editor tests' part).
class AnyMessage : public wxExpectModalBase<wxMessageDialog, AnyMessage> {
 protected:
  int OnInvoked(wxMessageDialog*) const override { return wxID_OK; }
};

// `part` appears in `whole` as a run of consecutive requests.
bool Within(const Sent& part, const Sent& whole) {
  if (part.empty()) return false;
  return std::search(whole.begin(), whole.end(), part.begin(), part.end()) != whole.end();
}

class EditorTableTest : public ::testing::Test {
 protected:
  void TearDown() override {
    if (parent) parent->Destroy();
    Pump(20);
    emulator.Stop();
  }

  Sent Taken(uint32_t address) {
    Sent sent;
    for (const sim::Request& r : emulator.RequestsTo(address)) sent.push_back(r.bytes);
    emulator.ClearRequests();
    return sent;
  }

  // The button labelled "Upload" of an editor, clicked.
  static void ClickUpload(wxFrame* editor) {
    auto* button = dynamic_cast<wxButton*>(wxWindow::FindWindowByLabel("Upload", editor));
    ASSERT_NE(button, nullptr);
    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    click.SetEventObject(button);
    wxTEST_DIALOG(button->GetEventHandler()->ProcessEvent(click), AnyMessage());
  }

  sim::Emulator emulator;
  wxFrame* parent = nullptr;
};

struct Opened {
  int type;
  EditorChoice choice;
};

TEST_F(EditorTableTest, EveryEditorReadsAndWritesAsGetAndSet) {
  NoHistory();  // the requests of the group exchanges alone, on both sides
  std::vector<Opened> cases;
  std::vector<BoxRecord> records;
  int n = 10;
  for (const AppTypeView& view : AllAppTypeViews()) {
    bool added = false;
    for (EditorChoice choice : {view.cpuEditor, view.elementEditor}) {
      if (EditorFactoryOf(choice) == nullptr) continue;
      if (!added) {
        sim::BoxState box = sim::MakeBox(Loopback(0, 25, static_cast<uint8_t>(n++)),
                                         static_cast<uint8_t>(view.type));
        ASSERT_TRUE(emulator.AddBox(box));
        BoxRecord r;
        r.appType = box.appType;
        r.probedAddress = box.address;
        r.portCount = box.portCount;
        records.push_back(r);
        added = true;
      }
      cases.push_back({view.type, choice});
    }
  }
  ASSERT_TRUE(emulator.Start());
  parent = new wxFrame(nullptr, wxID_ANY, "editors");
  EditorTable editors(parent);
  int checked = 0;
  for (const Opened& c : cases) {
    SCOPED_TRACE("type " + std::to_string(c.type) + ", editor " + EditorFactoryOf(c.choice)->name);
    const BoxRecord& record = *std::find_if(
        records.begin(), records.end(), [&](const BoxRecord& r) { return r.appType == c.type; });
    const uint32_t address = record.probedAddress;
    BoxSettings settings;
    std::vector<std::string> warnings;
    emulator.ClearRequests();
    ASSERT_TRUE(ReadBoxSettings(record, kReplyTime, settings, warnings).Ok());
    const Sent get = Taken(address);
    std::vector<std::string> written;
    ASSERT_TRUE(WriteBoxSettings(record, kReplyTime, settings, written).Ok());
    const Sent set = Taken(address);

    wxFrame* editor = editors.Make(c.choice);
    ASSERT_NE(editor, nullptr);
    EditorFactoryOf(c.choice)->readFromBox(editor, address, 0, kReplyTime);
    const Sent read = Taken(address);
    EXPECT_TRUE(Within(read, get)) << read.size() << " requests of the editor's read";
    ClickUpload(editor);
    const Sent upload = Taken(address);
    EXPECT_TRUE(Within(upload, set)) << upload.size() << " requests of the editor's upload";
    ++checked;
  }
  // Every editor the table makes was opened on some type.
  for (const EditorFactory& f : AllEditorFactories()) {
    EXPECT_TRUE(std::any_of(cases.begin(), cases.end(), [&](const Opened& c) {
      return c.choice == f.choice;
    })) << f.name;
  }
  EXPECT_EQ(checked, static_cast<int>(cases.size()));
}

}  // namespace
}  // namespace ostrix::test
