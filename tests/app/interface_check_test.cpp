// The check of the chosen network interface before every action of the main
// window that talks to boxes.  The test moves itself into a network namespace
// of its own with a veth link, oxh, chosen in Network > Interface; a box on
// 127.0.24.1 (found under Automatic first) sits in the tree.  With oxh down,
// and then removed, every action says so in a message box and sends nothing.
// Where the namespace or the link is refused, the test is skipped (failed with
// OSTRIX_REQUIRE_ISOLATION=1) and says what was refused.
#include <functional>
#include <string>
#include <vector>

#include "protocol/net/local_interface.h"
#include "tests/app/context_menu.h"
#include "tests/app/main_window_fixture.h"
#include "tests/support/isolation.h"

using namespace ostrix;
using namespace ostrix::test;

namespace {

class InterfaceCheck : public MainWindowTest {
 protected:
  void TearDown() override {
    MainWindowTest::TearDown();
    ChooseLocalInterface(LocalInterface{});
  }
  // A new window: it lists the interfaces of the namespace it starts in.
  void Reopen() {
    frame->Close(true);
    Pump(50);
    frame = new COXEditorBaseFrame(nullptr);
    frame->Show();
    Menu(frame->m_replyTimeItems[0]->GetId());  // 0.25 s
    Pump(50);
  }
  size_t Index(const std::string& label) {
    for (size_t i = 0; i < frame->MenuInterfaces().size(); ++i)
      if (InterfaceLabel(frame->MenuInterfaces()[i]) == label) return i + 1;
    return 0;
  }
};

struct Action {
  const char* name;
  std::function<void()> run;
};

TEST_F(InterfaceCheck, EveryActionThatTalksToBoxesChecksTheInterfaceFirst) {
  std::string refusal = EnterOwnNetwork();
  if (refusal.empty()) refusal = MakeVeth("oxh", "oxh-peer");
  if (refusal.empty())
    refusal = SetUpStep("an address on the veth link",
                        "ip addr add 198.51.100.1/24 dev oxh && ip link set oxh up");
  OSTRIX_NEEDS(refusal);
  subnet = 24;
  Add(1, 1);  // a DMX node: its editor and monitor open from the tree
  StartBoxes();
  Reopen();
  Scan(1, 1);
  const wxTreeItemId box = Find("DMX Node @127.0.24.1");
  ASSERT_TRUE(box.IsOk()) << Log();
  Select(box);
  const size_t oxh = Index("oxh \xE2\x80\x94 198.51.100.1/24");
  ASSERT_NE(oxh, 0u);
  Menu(frame->InterfaceMenuId(oxh));
  SetScanRange(1, 1);
  SetOctets(frame->m_manual, "127", "0", "24", "1");
  const auto FromBoxMenu = [&](const wchar_t* item) {
    return ContextMenuChoice(frame->m_tree, item).Choose(box);
  };

  // clang-format off
  const std::vector<Action> actions = {
      {"Scan network",          [&] { Click(frame->m_scanButton); }},
      {"Fast scan",             [&] { Menu(frame->FastScanMenuId()); }},
      {"Add Box",               [&] { Click(frame->m_addBoxButton); }},
      {"Firmware uploader",     [&] { Menu(ID_MENU_FIRMWARE_UPLOADER); }},
      {"Back up boxes",         [&] { Menu(frame->BackupMenuId()); }},
      {"Restore boxes",         [&] { Menu(frame->RestoreMenuId()); }},
      {"Compare with backup",   [&] { Menu(frame->CompareMenuId()); }},
      {"Upload (network)",      [&] { Click(frame->m_uploadButton); }},
      {"Restart",               [&] { Click(frame->m_restartButton); }},
      {"Monitor",               [&] { Click(frame->m_monitorButton); }},
      {"editor from the tree",  [&] { Activate(Find("DMX Node Setup", box)); }},
      {"Watch boxes",           [&] { Menu(frame->WatchMenuId()); }},
      {"Check venue",           [&] { Menu(frame->CheckVenueMenuId()); }},
      {"Apply settings",        [&] { Menu(frame->ApplyMenuId()); }},
      {"Save settings (box's menu)", [&] { EXPECT_TRUE(FromBoxMenu(L"Save settings\u2026")); }},
      {"Load settings (box's menu)", [&] { EXPECT_TRUE(FromBoxMenu(L"Load settings\u2026")); }},
  };
  // clang-format on
  struct State {
    const char* step;  // what is done to oxh
    const char* text;  // the message's first line
  };
  const State states[] = {
      {"ip link set oxh down", "The network interface oxh is down."},
      {"ip link del oxh", "The network interface oxh is not there any more."},
  };
  for (const State& state : states) {
    SCOPED_TRACE(state.step);
    ASSERT_EQ(SetUpStep(state.step, state.step), "");
    const wxString text =
        wxString::FromUTF8(state.text) + "\nChoose another one in Network > Interface.";
    for (const Action& action : actions) {
      SCOPED_TRACE(action.name);
      emulator.ClearRequests();
      wxTEST_DIALOG(action.run(), ExpectMessage(text, "Network interface", MessageIcon::Error));
      Pump(20);
      EXPECT_TRUE(emulator.Requests().empty());
      EXPECT_FALSE(frame->Scanning());
      EXPECT_FALSE(frame->FastScanning());
      EXPECT_EQ(frame->Wizard(), nullptr);
      EXPECT_FALSE(frame->Watching());
      EXPECT_FALSE(frame->GetMenuBar()->IsChecked(frame->WatchMenuId()));
    }
  }
  EXPECT_EQ(ChosenLocalInterface().name, "oxh");  // never another one behind the user's back
}

}  // namespace
