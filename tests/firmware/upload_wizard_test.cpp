// The upload wizard window driven through its buttons, its file dialog and
// its transfer step, against the emulated boot loader.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <wx/checkbox.h>
#include <wx/config.h>
#include <wx/filedlg.h>
#include <wx/filefn.h>
#include <wx/utils.h>

#include "firmware/upload_wizard.h"
#include "protocol/net/transport.h"
#include "sim/box_emulator.h"
#include "tests/firmware/boot_loader_fixture.h"
#include "tests/firmware/test_files.h"
#include "tests/support/bytes.h"
#include "tests/support/gui_test.h"
#include "ui/settings_store.h"

using namespace ostrix;
using ostrix::test::Bytes;
using ostrix::test::Click;
using ostrix::test::ExpectMessage;
using ostrix::test::Loopback;

namespace {

// The emulated boot loader every test here starts on; each wizard is built for this address and
// port.
constexpr uint32_t kBootAddress = Loopback(232);
constexpr uint16_t kBootPort = 61170;

// Page texts compared whole or by their beginning, so any change to the wizard's wording must be
// made here too.
const char* const kWelcome =
    "Welcome to the Ostrix firmware upload wizard !\n"
    "Please click on the 'Next' button to proceed...\n\n"
    "Note that you can close this Wizard at any moment.\n";
const char* const kNetworkStart = "First verify that your computer has a network interface";
const char* const kBootStart = "1 - Take the Ostrix you want to reprogram, but DO NOT CONNECT";
const char* const kFileChoice =
    "Please choose the firmware file you want to upload in the Ostrix\n\n"
    "WARNING : DO NOT UPLOAD A V4 FIRMWARE (*.ox4) INTO A V5 OSTRIX!\nThis would brick the "
    "Ostrix which must be returned to factory to be reformatted completely!\n";
const char* const kClosing =
    "The firmware has been updated successfully. Starting new firmware...\n"
    "New firmware may require different configuration settings.\n"
    "We highly recommend to make now a 'Factory Reset' of the Ostrix:\n"
    "  - Hold the Reset button until blue LED stops blinking\n"
    "  - Do not forget to set new parameters using the Editor\n";

// When head is longer than text, compare looks only at what text has and returns nonzero, so the
// result is false rather than out of range.
bool StartsWith(const std::string& text, const std::string& head) {
  return text.compare(0, head.size(), head) == 0;
}
// Gives false when tail is longer than text, so compare is never handed a start before 0.
bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// A message box as ExpectMessage checks it, with `during` run while it is
// open (as the main window's timer runs while a message box waits).
class ExpectMessageDuring : public wxExpectModalBase<wxMessageDialog, ExpectMessageDuring> {
 public:
  // The icon is kept as the style bits MessageStyle gives, so OnInvoked can compare them with the
  // dialog's style masked to wxOK and the icon bits.
  ExpectMessageDuring(const wxString& text, const wxString& caption, MessageIcon icon,
                      std::function<void()> during)
      : text_(text), caption_(caption), style_(MessageStyle(icon)), during_(std::move(during)) {}

 protected:
  int OnInvoked(wxMessageDialog* dialog) const override {
    // during_ runs first, while the box is still modal, so a tick inside it sees the wizard as it
    // stands while the message waits. The checks follow.
    during_();
    EXPECT_EQ(dialog->GetMessage(), text_);
    EXPECT_EQ(dialog->GetCaption(), caption_);
    EXPECT_EQ(dialog->GetMessageDialogStyle() & (wxOK | wxICON_MASK), style_);
    // Answers as if OK had been pressed.
    return wxID_OK;
  }

 private:
  wxString text_, caption_;
  long style_;
  std::function<void()> during_;
};

// Each test starts with one shown wizard. NewWizard adds more; `wizard` always points at the
// newest, and wizards_ keeps all of them for TearDown.
class Wizard : public ::testing::Test {
 protected:
  void SetUp() override { NewWizard(); }
  // Each transfer is closed before its window is destroyed, so no socket outlives the test. The
  // pump lets wx carry out the deferred destroys.
  void TearDown() override {
    for (auto* w : wizards_) {
      w->Link().CloseTransfer();
      w->Destroy();
    }
    test::Pump(5);
  }

  CUploadWizardFrame* NewWizard() {
    wizard = new CUploadWizardFrame(nullptr, kBootAddress, kBootPort);
    wizard->Link().SetTiming(250, 20);
    wizard->Show();
    wizards_.push_back(wizard);
    return wizard;
  }
  // adjust, when given, changes the emulated boot loader's settings before it starts.
  void StartBootLoader(const std::function<void(sim::BootLoaderConfig&)>& adjust = nullptr) {
    ASSERT_TRUE(test::StartBootLoader(emulator, kBootAddress, kBootPort, adjust));
  }
  std::string Text() const { return std::string(wizard->TextArea()->GetValue().utf8_str()); }
  void Next() { Click(wizard->NextButton()); }
  void Back() { Click(wizard->BackButton()); }
  // Welcome -> network -> boot-loader page -> discovery.
  void ToFileStep() {
    Next();
    Next();
    Next();
    // Step 3 is the file page, reached only when discovery found a boot loader; without one the
    // wizard stays at step 2.
    ASSERT_EQ(wizard->WizardStep(), 3) << Text();
  }
  void ChooseFile(const std::string& path) {
    // The dialog is answered with path, so whatever the wizard does with the file, including
    // starting the transfer, happens inside this click.
    wxTEST_DIALOG(Next(), wxExpectModal<wxFileDialog>(wxString::FromUTF8(path)));
  }
  // Checks or clears "Fast transfer" as a click does.
  void SetFastTransfer(bool on) {
    // SetValue alone sends no event, so the checkbox event is built and processed by hand to reach
    // the wizard's handler as a click would.
    wxCheckBox* box = wizard->FastTransferBox();
    box->SetValue(on);
    wxCommandEvent event(wxEVT_CHECKBOX, box->GetId());
    event.SetEventObject(box);
    event.SetInt(on ? 1 : 0);
    box->GetEventHandler()->ProcessEvent(event);
  }
  // Ticks as the main window's timer does until the transfer has ended.
  bool TickUntilEnded(int ms) {
    // Calls TransferStep as the timer would and stops once the step leaves 4, the transfer page.
    // It returns false if ms pass first.
    return test::PumpUntil(
        [&] {
          wizard->TransferStep();
          return wizard->WizardStep() != 4;
        },
        ms);
  }
  // Codes of the requests the boot loader got since the last clear.
  std::vector<uint8_t> Codes() {
    // First byte of each request since the emulator's requests were last cleared.
    std::vector<uint8_t> codes;
    for (const Bytes& r : test::BootRequests(emulator, kBootAddress)) codes.push_back(r[0]);
    return codes;
  }

  sim::Emulator emulator;
  test::ScratchFolder folder;
  CUploadWizardFrame* wizard = nullptr;

 private:
  // Every wizard made in the test, so TearDown also destroys the ones that were replaced.
  std::vector<CUploadWizardFrame*> wizards_;
};

TEST_F(Wizard, PagesAndWhereBackIsRefused) {
  EXPECT_EQ(wizard->GetTitle(), "Firmware upload wizard");
  EXPECT_EQ(Text(), kWelcome);
  // On the welcome page Back opens an information box and the step stays 0; the network page below
  // behaves the same.
  wxTEST_DIALOG(Back(),
                ExpectMessage("Can not go back", "Action not allowed", MessageIcon::Information));
  EXPECT_EQ(wizard->WizardStep(), 0);

  Next();
  EXPECT_EQ(wizard->WizardStep(), 1);
  EXPECT_TRUE(StartsWith(Text(), kNetworkStart)) << Text();
  EXPECT_TRUE(EndsWith(Text(), "'Network connections' applet of Control Panel\n")) << Text();
  wxTEST_DIALOG(Back(),
                ExpectMessage("Can not go back", "Action not allowed", MessageIcon::Information));
  EXPECT_EQ(wizard->WizardStep(), 1);

  // Focus is put on the text area first, so that reaching the next page proves the wizard moves it
  // to Next.
  wizard->TextArea()->SetFocus();
  Next();
  EXPECT_EQ(wizard->WizardStep(), 2);
  EXPECT_TRUE(StartsWith(Text(), kBootStart)) << Text();
  // Focus changes only after pending events run, so this waits up to 500 ms for it.
  test::PumpUntil([&] { return wxWindow::FindFocus() == wizard->NextButton(); }, 500);
  EXPECT_EQ(wxWindow::FindFocus(), wizard->NextButton());
  EXPECT_TRUE(EndsWith(Text(), "reprogram\nClick on 'Next' button")) << Text();
  Back();
  EXPECT_EQ(wizard->WizardStep(), 1);
  EXPECT_TRUE(StartsWith(Text(), kNetworkStart));
  Next();

  // The boot loader starts only now: the earlier pages need none, and discovery runs on the next
  // click.
  StartBootLoader();
  Next();
  ASSERT_EQ(wizard->WizardStep(), 3);
  // Back is allowed from the file page and returns to the boot loader page.
  Back();
  EXPECT_EQ(wizard->WizardStep(), 2);
  EXPECT_TRUE(StartsWith(Text(), kBootStart));
}

TEST_F(Wizard, DiscoveryDescribesTheBootLoader) {
  struct Case {
    const char* name;
    std::function<void(sim::BootLoaderConfig&)> adjust;
    const char* text;
    // clang-format off
  } cases[] = {
      {"udp, own vendor", nullptr,
       "The following Ostrix has been found by the Wizard:\nDMX Node\nBootloader V4.1\n"
       "Application firmware V4.2\nVendor ID:1 (Ostrix)\nMAC address 00.50.C2.12.34.56\n\n"
       "Click 'Next' to start upload procedure"},
      {"vendor 7",
       [](sim::BootLoaderConfig& b) {
         // The expected text gives vendor 7 with no name after it and the MAC's last byte as AB.
         b.vendorId = 7;
         b.appType = 20;
         b.mac[5] = 0xAB;
       },
       "The following Ostrix has been found by the Wizard:\nRUD-AZER Izor\nBootloader V4.1\n"
       "Application firmware V4.2\nVendor ID:7\nMAC address 00.50.C2.12.34.AB\n\n"
       "Click 'Next' to start upload procedure"},
      {"tcp, 10-byte record",
       [](sim::BootLoaderConfig& b) {
         // Over TCP with a 10-byte record, the expected text has no MAC address line.
         b.udp = false;
         b.recordLength = 10;
         b.versionMajor = 5;
         b.versionMinor = 0;
         b.fwMajor = 5;
         b.fwMinor = 12;
       },
       "The following Ostrix has been found by the Wizard:\nDMX Node\nBootloader V5.0\n"
       "Application firmware V5.12\nVendor ID:1 (Ostrix)\n\n"
       "Click 'Next' to start upload procedure"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The running emulator is stopped so that one with the case's settings can start at the same
    // address and port. A new wizard is made because the previous one has already passed
    // discovery.
    emulator.Stop();
    StartBootLoader(c.adjust);
    NewWizard();
    ToFileStep();
    EXPECT_EQ(Text(), c.text);
  }
}

TEST_F(Wizard, NothingFoundStaysOnDiscovery) {
  // No boot loader is running, so the third click's discovery finds nothing and the wizard stays
  // at step 2 with the not-found text.
  Next();
  Next();
  Next();
  EXPECT_EQ(wizard->WizardStep(), 2);
  const std::string notFound =
      "No Ostrix found in 'Bootloader' mode on the network.\n"
      "Please consult User's Manual to check if an ARP command would be required.\n";
  EXPECT_EQ(Text(), notFound);
  StartBootLoader();  // the box is now in boot-loader mode: "Next" tries again
  Next();
  EXPECT_EQ(wizard->WizardStep(), 3);
}

TEST_F(Wizard, CancelledFileDialogCanBeReopened) {
  StartBootLoader();
  ToFileStep();
  // A cancelled dialog leaves the file page and its text unchanged, and the next click opens the
  // dialog again.
  wxTEST_DIALOG(Next(), wxExpectModal<wxFileDialog>(wxString(), wxID_CANCEL));
  EXPECT_EQ(wizard->WizardStep(), 3);
  EXPECT_EQ(Text(), kFileChoice);
  wxTEST_DIALOG(Next(), wxExpectModal<wxFileDialog>(wxString(), wxID_CANCEL));
  EXPECT_EQ(wizard->WizardStep(), 3);
}

TEST_F(Wizard, FilesThatCannotBeSentAreRefused) {
  StartBootLoader();
  ToFileStep();
  emulator.ClearRequests();
  folder.Write("fw_.ox5", test::Pattern(10));  // what a non-ASCII name turns into...
  // clang-format off
  struct Case { std::string path; const char* text; MessageIcon icon; } cases[] = {
      {folder.Write("empty.ox5", {}), "File is empty. No data to load in the Ostrix", MessageIcon::Information},
      {folder.Write("big.ox5", test::Pattern(131073)), "File size exceeds Editor capabilities", MessageIcon::Error},
      {folder.Write("fw\xC3\xA9\xC3\xA9.ox5", test::Pattern(10)), "File not found", MessageIcon::Error},  // ...not this one
  };
  // clang-format on
  for (const auto& c : cases) {
    // 131073 is one byte over the 131072 of the full-size test. The accented file exists under its
    // own name yet is reported not found, because the wizard looks for the name with underscores,
    // and no file of that name was written.
    SCOPED_TRACE(c.path);
    wxTEST_DIALOG(Next(), wxExpectModal<wxFileDialog>(wxString::FromUTF8(c.path)),
                  ExpectMessage(c.text, "Firmware file loader", c.icon));
    EXPECT_EQ(wizard->WizardStep(), 3);
    EXPECT_EQ(Text(), kFileChoice);
  }
  // The name with underscores in place of the accents is the file loaded.
  ChooseFile(folder.Path() + "/fw\xC3\xA9.ox5");
  EXPECT_EQ(wizard->WizardStep(), 4);
  // Length 10 is the size of fw_.ox5, which shows that file was the one read.
  EXPECT_EQ(wizard->Image().length, 10);
}

TEST_F(Wizard, BootLoaderVersion2IsFoundButRefused) {
  // A major version of 2 is still found and described, but the file choice is refused before the
  // file is read.
  StartBootLoader([](sim::BootLoaderConfig& b) { b.versionMajor = 2; });
  ToFileStep();
  EXPECT_TRUE(StartsWith(
      Text(), "The following Ostrix has been found by the Wizard:\nDMX Node\nBootloader V2.1\n"));
  emulator.ClearRequests();
  wxTEST_DIALOG(
      Next(),
      wxExpectModal<wxFileDialog>(wxString::FromUTF8(folder.Write("fw.ox4", test::Pattern(300)))),
      ExpectMessage("Ostrix V1 / V2 found\nThis version of Ostrix Editor only supports V4 or V5 "
                    "models\nFirmware can not be updated with this version of Ostrix Editor",
                    "Firmware file loader", MessageIcon::Error));
  EXPECT_EQ(wizard->WizardStep(), 3);
  EXPECT_EQ(wizard->Image().length, 0) << "no file is read";
  // Empty since the clear: the refusal sends no request to the boot loader.
  EXPECT_TRUE(Codes().empty());
}

TEST_F(Wizard, UploadOfThreeHundredBytes) {
  // 300 bytes take blocks at 0 and 256, the second partial. Three ticks send both, and the third
  // ends the transfer with the closing text.
  const auto file = test::Pattern(300, 4);
  const std::string path = folder.Write("fw.ox5", file);
  for (bool udp : {true, false}) {
    SCOPED_TRACE(udp ? "udp" : "tcp");
    emulator.Stop();
    StartBootLoader([&](sim::BootLoaderConfig& b) { b.udp = udp; });
    NewWizard();
    ToFileStep();
    ASSERT_EQ(wizard->Link().ViaUdp(), udp);
    emulator.ClearRequests();
    ChooseFile(path);
    ASSERT_EQ(wizard->WizardStep(), 4);
    EXPECT_EQ(Text(), std::string(kFileChoice) + "Starting file transfer...\n\n");

    Next();  // does nothing during a transfer
    wxTEST_DIALOG(Back(),
                  ExpectMessage("Can not go back", "Action not allowed", MessageIcon::Information));
    EXPECT_EQ(wizard->WizardStep(), 4);
    wizard->Close();  // only hides; the transfer goes on
    EXPECT_FALSE(wizard->IsShown());

    // Ticks are called directly on the hidden window: the transfer goes on whether the wizard is
    // shown or not.
    for (int tick = 0; tick < 3; ++tick) wizard->TransferStep();
    EXPECT_EQ(wizard->WizardStep(), 0);
    EXPECT_EQ(Text(), std::string(kFileChoice) + "Starting file transfer...\n\n" +
                          "Transferring block #0\nTransferring block #256\n\n" + kClosing);
    EXPECT_FALSE(wizard->Link().TransferOpen());
    // The last request may still be in flight when the ticks return, so this waits for all four
    // before checking the image.
    ASSERT_TRUE(emulator.WaitForRequests(4, 1000));
    EXPECT_EQ(emulator.BootLoader().Image(), file);
    EXPECT_TRUE(emulator.BootLoader().started);
    EXPECT_EQ(Codes(), (Bytes{0x20, 0x22, 0x22, 0x08}));

    wizard->TransferStep();  // a finished transfer sends nothing more
    // A fifth request within 150 ms would mean the finished transfer sent something again.
    EXPECT_FALSE(emulator.WaitForRequests(5, 150));
    // After the end, Next from the welcome page leads to the network page as usual.
    Next();
    EXPECT_EQ(wizard->WizardStep(), 1);
    EXPECT_TRUE(StartsWith(Text(), kNetworkStart));
  }
}

TEST_F(Wizard, ThirdBlockUnansweredAbortsOnTheNextTick) {
  // The emulator never answers the third block. Three ticks still send the blocks at 0, 256 and
  // 512, and nextOffset stays 512 because the last one is unacknowledged.
  StartBootLoader([](sim::BootLoaderConfig& b) { b.silentAtBlock = 2; });
  ToFileStep();
  ChooseFile(folder.Write("fw.ox5", test::Pattern(1000)));
  ASSERT_EQ(wizard->WizardStep(), 4);
  emulator.ClearRequests();
  for (int tick = 0; tick < 3; ++tick) wizard->TransferStep();
  EXPECT_TRUE(EndsWith(
      Text(), "Transferring block #0\nTransferring block #256\nTransferring block #512\n"));
  EXPECT_EQ(wizard->Image().nextOffset, 512);

  int stepDuringMessage = -1;
  // The fourth tick finds the acknowledgement missing and shows the box. The tick run inside it
  // stands for the timer firing while the box waits: it must already see step 0 and send nothing.
  wxTEST_DIALOG(wizard->TransferStep(),
                ExpectMessageDuring("Communication error during transfer", "File transfer aborted",
                                    MessageIcon::Warning, [&] {
                                      stepDuringMessage = wizard->WizardStep();
                                      wizard->TransferStep();  // a timer tick behind the box
                                    }));
  EXPECT_EQ(stepDuringMessage, 0);
  EXPECT_TRUE(EndsWith(Text(), "Transferring block #512\n")) << "no success text";
  // No fourth request arrives within 150 ms: after the abort no further block and no start command
  // went out.
  EXPECT_FALSE(emulator.WaitForRequests(4, 150));
  EXPECT_EQ(Codes(), (Bytes{0x22, 0x22, 0x22}));
  EXPECT_FALSE(emulator.BootLoader().started);
  Next();
  EXPECT_EQ(wizard->WizardStep(), 1);
  EXPECT_TRUE(StartsWith(Text(), kNetworkStart));
}

TEST_F(Wizard, UnansweredLengthLetsTheUserRetry) {
  // The length request goes when the file is chosen, so its missing answer shows as an error box
  // inside that click. The wizard stays on the file page with the link closed, and once the
  // emulator answers again the same file can be chosen.
  StartBootLoader([](sim::BootLoaderConfig& b) { b.answerLength = false; });
  ToFileStep();
  const std::string path = folder.Write("fw.ox5", test::Pattern(300));
  wxTEST_DIALOG(
      Next(), wxExpectModal<wxFileDialog>(wxString::FromUTF8(path)),
      ExpectMessage("Communication occured with the Ostrix while trying to upload the firmware",
                    "Firmware file loader", MessageIcon::Error));
  EXPECT_EQ(wizard->WizardStep(), 3);
  EXPECT_FALSE(wizard->Link().TransferOpen());
  // Changes the running emulator's settings without restarting it.
  emulator.WithBootLoader(
      [](sim::BootLoaderConfig& b, sim::BootLoaderState&) { b.answerLength = true; });
  ChooseFile(path);
  EXPECT_EQ(wizard->WizardStep(), 4);
}

TEST_F(Wizard, ReplacedWizardReleasesItsTransfer) {
  StartBootLoader();
  ToFileStep();
  ChooseFile(folder.Write("fw.ox5", test::Pattern(1000)));
  ASSERT_TRUE(wizard->Link().ViaUdp());
  wizard->TransferStep();
  CUploadWizardFrame* old = wizard;

  // Aborting as when another wizard opens: the old one hides, returns to step 0, closes its link
  // and says why in its text.
  old->AbortTransfer();
  EXPECT_EQ(old->WizardStep(), 0);
  EXPECT_FALSE(old->IsShown());
  EXPECT_FALSE(old->Link().TransferOpen());
  EXPECT_TRUE(EndsWith(Text(),
                       "Transferring block #0\n\nFile transfer aborted: a new firmware upload "
                       "wizard was opened.\n"));

  NewWizard();  // its UDP discovery needs the port the old transfer held
  ToFileStep();
  EXPECT_TRUE(wizard->Link().ViaUdp());
  emulator.ClearRequests();
  // A tick on the old wizard after the abort must send nothing, so the new wizard's exchange is
  // left alone.
  old->TransferStep();
  EXPECT_FALSE(emulator.WaitForRequests(1, 150));
}

// The largest image, once: 512 ticks and the start.
TEST_F(Wizard, FullSizeImage) {
  StartBootLoader();
  ToFileStep();
  const auto file = test::Pattern(131072, 21);
  ChooseFile(folder.Write("max.ox5", file));
  ASSERT_EQ(wizard->WizardStep(), 4);
  int ticks = 0;
  while (wizard->WizardStep() == 4 && ticks < 600) {
    wizard->TransferStep();
    ++ticks;
  }
  // 131072 bytes make 512 blocks of 256, one per tick, and one more tick ends the transfer: 513 in
  // all. The limit of 600 only stops a transfer that never ends.
  EXPECT_EQ(ticks, 513);
  EXPECT_TRUE(EndsWith(Text(), "Transferring block #130816\n\n" + std::string(kClosing)));
  ASSERT_TRUE(emulator.WaitForRequests(515, 2000));  // discovery, length, 512 blocks, start
  const auto state = emulator.BootLoader();
  EXPECT_EQ(state.announcedLength, 131072u);
  EXPECT_EQ(state.Image(), file);
  EXPECT_TRUE(state.started);
}

}  // namespace

namespace {

// The file dialog as wxExpectModal<wxFileDialog> answers it, noting the
// folder it starts in.
class ExpectFileDialogIn : public wxExpectModalBase<wxFileDialog, ExpectFileDialogIn> {
 public:
  // Holds a reference to the caller's string, which must outlive the wxTEST_DIALOG that uses it.
  // OnInvoked is const but writes through that reference.
  ExpectFileDialogIn(const wxString& path, wxString& startFolder)
      : path_(path), startFolder_(startFolder) {}

 protected:
  int OnInvoked(wxFileDialog* dialog) const override {
    // The starting folder is read before SetPath changes it.
    startFolder_ = dialog->GetDirectory();
    dialog->SetPath(path_);
    return wxID_OK;
  }

 private:
  wxString path_;
  wxString& startFolder_;
};

// The window's rectangles of the text area and the two buttons.
std::vector<wxRect> ControlRects(CUploadWizardFrame* w) {
  // The order is text area, Back, Next; the tests index welcome[0] and welcome[2] by it.
  return {w->TextArea()->GetRect(), w->BackButton()->GetRect(), w->NextButton()->GetRect()};
}

TEST_F(Wizard, FastTransferBoxSitsBelowTheButtonsOnTheFilePage) {
  wxCheckBox* box = wizard->FastTransferBox();
  EXPECT_EQ(box->GetLabel(),
            "Fast transfer (send each block as soon as the boot loader acknowledges the previous "
            "one)");
  EXPECT_FALSE(box->GetValue()) << "off at first";
  // The box exists from the start, only hidden; its rectangle is read later from the same object.
  EXPECT_FALSE(box->IsShown()) << "not on the welcome page";
  const std::vector<wxRect> welcome = ControlRects(wizard);
  EXPECT_GE(welcome[0].height, 200);
  EXPECT_GE(welcome[0].width, 500);

  StartBootLoader();
  ToFileStep();
  EXPECT_TRUE(box->IsShown());
  EXPECT_TRUE(box->IsEnabled());
  // Showing the box must take only space that was already free, so no other control may move.
  EXPECT_EQ(ControlRects(wizard), welcome) << "showing the box moves nothing";
  const wxRect shown = box->GetRect();
  const wxSize client = wizard->GetClientSize();
  // welcome[2] is the Next button's rectangle.
  EXPECT_GE(shown.y, welcome[2].GetBottom()) << "below the buttons";
  EXPECT_GE(shown.width, box->GetBestSize().x) << "label not cut off";
  EXPECT_LE(shown.GetRight(), client.x);
  EXPECT_LE(shown.GetBottom(), client.y);
  test::ExpectSizeAtLeastAndContentFits(wizard, wxSize(707, 283));
}

TEST_F(Wizard, FastTransferAndFirmwareFolderAreRemembered) {
  StartBootLoader();
  ToFileStep();
  SetFastTransfer(true);
  // The setting is stored as soon as the box changes, before any transfer.
  EXPECT_TRUE(ReadFastTransfer(ProgramSettings()));
  const std::string path = folder.Write("fw.ox5", test::Pattern(300));
  // Starts as "unset" so a dialog that never opened would show in the comparison.
  wxString startFolder = "unset";
  wxTEST_DIALOG(Next(), ExpectFileDialogIn(wxString::FromUTF8(path), startFolder));
  // No folder stored yet: the chooser opens at Documents, else at home.
  const wxString documents = wxGetHomeDir() + "/Documents";
  EXPECT_EQ(startFolder, wxDirExists(documents) ? documents : wxGetHomeDir());
  ASSERT_TRUE(TickUntilEnded(10000));

  // A later wizard, even after the program restarted, starts checked and
  // in the folder of the last file.
  SaveProgramSettings();
  // Set(nullptr) hands back the current config object, which is deleted here. What follows must
  // therefore read the settings as saved, as after a restart.
  delete wxConfigBase::Set(nullptr);
  NewWizard();
  EXPECT_TRUE(wizard->FastTransferBox()->GetValue());
  ToFileStep();
  wxTEST_DIALOG(Next(), ExpectFileDialogIn(wxString::FromUTF8(path), startFolder));
  // The folder remembered is that of the file chosen last, here the scratch folder.
  EXPECT_EQ(startFolder, wxString::FromUTF8(folder.Path()));
  ASSERT_TRUE(TickUntilEnded(10000));
  // Clearing the box is stored at once as well.
  SetFastTransfer(false);
  EXPECT_FALSE(ReadFastTransfer(ProgramSettings()));
}

// Every block as soon as the one before it was acknowledged, on the
// wizard's thread; the ticks show the paced transfer's lines and its end.
TEST_F(Wizard, FastTransferWritesTheLargestImage) {
  const auto file = test::Pattern(131072, 33);
  const std::string path = folder.Write("max.ox5", file);
  std::string lines;
  // One line per block, offsets 0 to 130816 in steps of 256: 512 lines, all expected even though
  // the blocks go out on the wizard's thread.
  for (int32_t offset = 0; offset < 131072; offset += 256)
    lines += "Transferring block #" + std::to_string(offset) + "\n";
  for (bool udp : {true, false}) {
    SCOPED_TRACE(udp ? "udp" : "tcp");
    emulator.Stop();
    StartBootLoader([&](sim::BootLoaderConfig& b) { b.udp = udp; });
    NewWizard();
    ToFileStep();
    ASSERT_EQ(wizard->Link().ViaUdp(), udp);
    SetFastTransfer(true);
    emulator.ClearRequests();
    const auto start = std::chrono::steady_clock::now();
    ChooseFile(path);
    ASSERT_EQ(wizard->WizardStep(), 4);
    // The fast transfer is already running once the file is chosen, before any tick.
    EXPECT_TRUE(wizard->FastTransferRunning());
    EXPECT_FALSE(wizard->FastTransferBox()->IsEnabled()) << "not changed during a transfer";
    Next();  // does nothing during a transfer
    EXPECT_EQ(wizard->WizardStep(), 4);
    // Generous: far more than 512 acknowledgements on loopback take.
    ASSERT_TRUE(TickUntilEnded(40 * 250));
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("fast transfer of 131072 bytes over %s: %.3f s (with the 20 ms start pause)\n",
                udp ? "UDP" : "TCP", seconds);
    EXPECT_FALSE(wizard->FastTransferRunning());
    EXPECT_EQ(Text(),
              std::string(kFileChoice) + "Starting file transfer...\n\n" + lines + "\n" + kClosing);
    EXPECT_FALSE(wizard->Link().TransferOpen());
    const auto state = emulator.BootLoader();
    EXPECT_EQ(state.announcedLength, 131072u);
    EXPECT_EQ(state.Image(), file);
    EXPECT_TRUE(state.started);
    // Discovery came before the clear, so 514 requests are counted here, not 515 as in
    // FullSizeImage.
    ASSERT_TRUE(emulator.WaitForRequests(514, 2000));  // length, 512 blocks, start
    // The same first and last codes as the paced transfer in UploadOfThreeHundredBytes.
    EXPECT_EQ(Codes().front(), 0x20);
    EXPECT_EQ(Codes().back(), 0x08);
  }
}

TEST_F(Wizard, FastTransferAbortsAtAnUnacknowledgedBlock) {
  // Blocks at 0 and 256 are acknowledged; the one at 512 never is.
  StartBootLoader([](sim::BootLoaderConfig& b) { b.silentAtOffset = 512; });
  ToFileStep();
  SetFastTransfer(true);
  emulator.ClearRequests();
  ChooseFile(folder.Write("fw.ox5", test::Pattern(1000)));
  ASSERT_EQ(wizard->WizardStep(), 4);

  int stepDuringMessage = -1;
  // The resends of the silent block take at most six reply times of 250 ms.
  wxTEST_DIALOG(ASSERT_TRUE(TickUntilEnded(6 * 250 * 4)),
                ExpectMessageDuring("Communication error during transfer", "File transfer aborted",
                                    MessageIcon::Warning, [&] {
                                      stepDuringMessage = wizard->WizardStep();
                                      wizard->TransferStep();  // a timer tick behind the box
                                    }));
  EXPECT_EQ(stepDuringMessage, 0);
  EXPECT_EQ(Text(), std::string(kFileChoice) + "Starting file transfer...\n\n" +
                        "Transferring block #0\nTransferring block #256\nTransferring block #512\n")
      << "no success text";
  EXPECT_FALSE(wizard->FastTransferRunning());
  EXPECT_FALSE(wizard->Link().TransferOpen());
  EXPECT_FALSE(emulator.BootLoader().started);
  // Requests coded 0x22 carry an offset, big-endian, in bytes 1 to 4. None may pass 512, so the
  // block at 768 never went out while 512 waited.
  for (const Bytes& r : test::BootRequests(emulator, kBootAddress)) {
    if (r[0] != 0x22) continue;
    EXPECT_LE((uint32_t(r[1]) << 24) | (uint32_t(r[2]) << 16) | (uint32_t(r[3]) << 8) | r[4], 512u)
        << "nothing is sent past the unacknowledged block";
  }
  EXPECT_EQ(Codes().front(), 0x20);
  // Unlike a finished fast transfer, whose requests end with 0x08.
  EXPECT_NE(Codes().back(), 0x08);
  Next();
  EXPECT_EQ(wizard->WizardStep(), 1);
}

TEST_F(Wizard, FastTransferWithAnUnansweredLengthLetsTheUserRetry) {
  // In fast mode the missing length answer shows on a tick rather than in the file click. The
  // wizard still returns to the file page and enables the box again, so the user can retry.
  StartBootLoader([](sim::BootLoaderConfig& b) { b.answerLength = false; });
  ToFileStep();
  SetFastTransfer(true);
  const std::string path = folder.Write("fw.ox5", test::Pattern(300));
  ChooseFile(path);
  wxTEST_DIALOG(
      ASSERT_TRUE(TickUntilEnded(6 * 250 * 4)),
      ExpectMessage("Communication occured with the Ostrix while trying to upload the firmware",
                    "Firmware file loader", MessageIcon::Error));
  EXPECT_EQ(wizard->WizardStep(), 3);
  EXPECT_TRUE(wizard->FastTransferBox()->IsEnabled());
  emulator.WithBootLoader(
      [](sim::BootLoaderConfig& b, sim::BootLoaderState&) { b.answerLength = true; });
  ChooseFile(path);
  ASSERT_TRUE(TickUntilEnded(10000));
  EXPECT_EQ(emulator.BootLoader().Image(), test::Pattern(300));
}

TEST_F(Wizard, ReplacedWizardStopsItsFastTransfer) {
  StartBootLoader();
  ToFileStep();
  SetFastTransfer(true);
  ChooseFile(folder.Write("max.ox5", test::Pattern(131072)));
  // Aborted right after the file is chosen, while the 512-block transfer is still running.
  // FastTransferRunning being false just after the call shows the abort waits for the transfer to
  // stop.
  wizard->AbortTransfer();
  EXPECT_FALSE(wizard->FastTransferRunning());
  EXPECT_EQ(wizard->WizardStep(), 0);
  EXPECT_FALSE(wizard->Link().TransferOpen());
  EXPECT_TRUE(
      EndsWith(Text(), "\nFile transfer aborted: a new firmware upload wizard was opened.\n"))
      << Text();
}

}  // namespace
