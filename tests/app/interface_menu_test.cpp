// "Network" -> "Interface" of the main window: where it sits, what choosing
// an interface fills in, the choice kept by name between sessions, and the
// message when the chosen interface has gone.  Every test has an empty
// configuration folder of its own (tests/support).
#include <sched.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include <wx/config.h>
#include <wx/menu.h>

#include "app/main_frame.h"
#include "protocol/commands/box_table.h"
#include "protocol/net/local_interface.h"
#include "protocol/wire/address_text.h"
#include "tests/app/main_window_session.h"
#include "tests/support/gui_test.h"
#include "tests/support/isolation.h"
#include "ui/settings_store.h"

using namespace ostrix;
using namespace ostrix::test;

namespace {

bool Shell(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// Restart(): the interfaces are listed and the configuration read again.
class InterfaceMenu : public MainWindowSession {
 protected:
  void TearDown() override {
    CloseFrame();
    ChooseLocalInterface(LocalInterface{});
    MainWindowSession::TearDown();
  }
  // The menu index of the interface with this label, or 0 (Automatic) when none.
  size_t Index(const std::string& label) {
    for (size_t i = 0; i < frame->MenuInterfaces().size(); ++i)
      if (InterfaceLabel(frame->MenuInterfaces()[i]) == label) return i + 1;
    return 0;
  }
  bool Checked(size_t index) {
    return frame->GetMenuBar()->IsChecked(frame->InterfaceMenuId(index));
  }
};

TEST_F(InterfaceMenu, SitsAboveExitWithAutomaticCheckedFirst) {
  Restart();
  wxMenuBar* bar = frame->GetMenuBar();
  wxMenu* network = bar->GetMenu(bar->FindMenu("Network"));
  const size_t count = network->GetMenuItemCount();
  ASSERT_GE(count, 3u);
  EXPECT_EQ(network->FindItemByPosition(0)->GetItemLabelText(), "Max Reply Time");
  EXPECT_EQ(network->FindItemByPosition(count - 2)->GetItemLabelText(), "Interface");
  EXPECT_EQ(network->FindItemByPosition(count - 1)->GetItemLabelText(), "Exit");
  wxMenu* interfaces = network->FindItemByPosition(count - 2)->GetSubMenu();
  ASSERT_NE(interfaces, nullptr);
  EXPECT_EQ(interfaces->FindItemByPosition(0)->GetItemLabelText(), "Automatic");
  EXPECT_TRUE(Checked(0));
  EXPECT_TRUE(ChosenLocalInterface().Automatic());
  // One radio item per interface that is up, loopback among them.
  EXPECT_EQ(interfaces->GetMenuItemCount(), frame->MenuInterfaces().size() + 1);
  for (size_t i = 0; i < interfaces->GetMenuItemCount(); ++i)
    EXPECT_TRUE(interfaces->FindItemByPosition(i)->IsRadio());
  const size_t lo = Index("lo \xE2\x80\x94 127.0.0.1/8");
  ASSERT_NE(lo, 0u);
  EXPECT_EQ(std::string(interfaces->FindItemByPosition(lo)->GetItemLabelText().utf8_str()),
            "lo \xE2\x80\x94 127.0.0.1/8");
}

TEST_F(InterfaceMenu, ChoosingFillsTheRangeAndTheAddBoxNetwork) {
  Restart();
  const size_t lo = Index("lo \xE2\x80\x94 127.0.0.1/8");
  ASSERT_NE(lo, 0u);
  frame->m_manual[3]->SetValue("42");
  Menu(frame->InterfaceMenuId(lo));
  EXPECT_TRUE(Checked(lo));
  EXPECT_EQ(Address(frame->m_start), "127.0.0.1");
  EXPECT_EQ(Address(frame->m_end), "127.0.0.254");
  EXPECT_EQ(Address(frame->m_manual), "127.0.0.42");  // its last octet is the user's
  EXPECT_EQ(ChosenLocalInterface().name, "lo");
  EXPECT_EQ(AddressText(ChosenLocalInterface().address), "127.0.0.1");

  Menu(frame->InterfaceMenuId(0));
  EXPECT_TRUE(Checked(0));
  EXPECT_TRUE(ChosenLocalInterface().Automatic());
  EXPECT_EQ(Address(frame->m_start), "127.0.0.1");  // Automatic leaves the boxes as they are
}

TEST_F(InterfaceMenu, ChoiceKeptByNameAndAGoneOneGivesAutomaticAndALogLine) {
  Restart();
  const size_t lo = Index("lo \xE2\x80\x94 127.0.0.1/8");
  ASSERT_NE(lo, 0u);
  Menu(frame->InterfaceMenuId(lo));
  Restart();
  EXPECT_TRUE(Checked(Index("lo \xE2\x80\x94 127.0.0.1/8")));
  EXPECT_EQ(ChosenLocalInterface().name, "lo");

  CloseFrame();
  ProgramSettings().Write(kKeyInterface, "gone0");
  SaveProgramSettings();
  Restart();
  EXPECT_TRUE(Checked(0));
  EXPECT_TRUE(ChosenLocalInterface().Automatic());
  EXPECT_EQ(Value(frame->m_log),
            "The network interface gone0 chosen last time is not there; Automatic is used.\n");
}

// A link of the test's own, in a network namespace of its own: it goes while
// chosen, and "Scan network" and "Add Box" say so instead of using another.
TEST_F(InterfaceMenu, RemovedWhileChosenIsAMessageBox) {
  std::string refusal = test::EnterOwnNetwork();
  if (refusal.empty()) refusal = test::MakeVeth("oxg", "oxg-peer");
  OSTRIX_NEEDS(refusal);
  ASSERT_TRUE(Shell("ip addr add 192.0.2.1/24 dev oxg && ip link set oxg up"));
  Restart();
  const size_t oxg = Index("oxg \xE2\x80\x94 192.0.2.1/24");
  ASSERT_NE(oxg, 0u);
  Menu(frame->InterfaceMenuId(oxg));
  EXPECT_EQ(Address(frame->m_start), "192.0.2.1");
  EXPECT_EQ(Address(frame->m_end), "192.0.2.254");
  ASSERT_TRUE(Shell("ip link del oxg"));
  const wxString text =
      "The network interface oxg is not there any more.\nChoose another one in Network > "
      "Interface.";
  {
    wxTEST_DIALOG(Click(frame->m_scanButton),
                  ExpectMessage(text, "Network interface", MessageIcon::Error));
  }
  {
    wxTEST_DIALOG(Click(frame->m_addBoxButton),
                  ExpectMessage(text, "Network interface", MessageIcon::Error));
  }
  EXPECT_FALSE(frame->ProbeRunning());
  EXPECT_EQ(ChosenLocalInterface().name, "oxg");  // never another one behind the user's back
}

}  // namespace
