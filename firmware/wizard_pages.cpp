/*
 * Supplies the firmware wizard's page lines, messages and step rule as English UTF-8 strings,
 * which the wizard translates as it shows them. Fixed pages are function-local statics that are
 * built on the first call and returned by reference. FoundBoxLines and BlockLine fill in a format
 * that is already translated. BackTarget decides which page Back returns to, and each message
 * function pairs a text with a caption and an icon.
 */
#include "firmware/wizard_pages.h"

#include <iterator>

#include <wx/string.h>
#include <wx/translation.h>
#include "protocol/boot/firmware_image.h"
#include "protocol/boot/firmware_texts.h"
#include "protocol/commands/box_table.h"

namespace ostrix {

namespace {
// Caption shared by the messages about loading and announcing the firmware file.
const char* const kLoaderCaption = wxTRANSLATE("Firmware file loader");

// A format of the sources in the window's language (its English with no
// catalog), filled in, as UTF-8.
template <class... Args>
std::string Formatted(const char* format, Args... args) {
  // Translates the format before filling it in, so the result is already in the window's language.
  // Converting it to UTF-8 lets it sit among the untranslated std::string lines.
  return std::string(wxString::Format(wxGetTranslation(format), args...).utf8_str());
}
}  // namespace

// Two messages are equal only when text, caption and icon all match.
bool operator==(const WizardMessage& a, const WizardMessage& b) {
  return a.text == b.text && a.caption == b.caption && a.icon == b.icon;
}

const std::vector<std::string>& WelcomePageLines() {
  // Built once on the first call. Every caller gets the same vector, so the reference stays valid
  // for the whole program.
  static const std::vector<std::string> lines = {
      wxTRANSLATE("Welcome to the Ostrix firmware upload wizard !\n"),
      wxTRANSLATE("Please click on the 'Next' button to proceed...\n\n"),
      wxTRANSLATE("Note that you can close this Wizard at any moment.\n"),
  };
  return lines;
}

const std::vector<std::string>& NetworkPageLines() {
  static const std::vector<std::string> lines = {
      wxTRANSLATE(
          "First verify that your computer has a network interface configured with the following "
          "parameters:\n"),
      wxTRANSLATE("  - IP address = 192.168.0.xx (where xx is between 1 and 254)\n"),
      wxTRANSLATE("  - Subnet mask = 255.255.255.0\n"),
      wxTRANSLATE(
          "Make sure that your computer is NOT at 192.168.0.253 address (used by Ostrixes internal "
          "uploader)\n"),
      "\n",
      wxTRANSLATE("If necessary, you can find these informations in 'Network connections' applet "
                  "of Control Panel\n"),
  };
  return lines;
}

const std::vector<std::string>& BootLoaderPageLines() {
  static const std::vector<std::string> lines = {
      wxTRANSLATE(
          "1 - Take the Ostrix you want to reprogram, but DO NOT CONNECT IT TO THE NETWORK!\n"),
      wxTRANSLATE("2 - Press the button in the small hole of the Ostrix (e.g:using a pen tip)\n"),
      wxTRANSLATE("3 - Maintain the button depressed and connect the Ostrix to the MIDSPAN/POE.\n"),
      wxTRANSLATE("4 - Maintain button depressed until the blue LED blinks fast. Wait one second "
                  "then release the button.\n\n"),
      wxTRANSLATE("WARNING: do not keep the button depressed more than 4 seconds when the LED "
                  "blinks fast.\n\n"),
      wxTRANSLATE(
          "If the blue LED stops blinking or blinks slower when the button is released, just "
          "disconnect the Ostrix from the MIDSPAN/POE and restart from step 1\n\n"),
      wxTRANSLATE(
          "The Wizard will now try to establish contact with the Ostrix you want to reprogram\n"),
      wxTRANSLATE("Click on 'Next' button"),
  };
  return lines;
}

const std::vector<std::string>& NotFoundLines() {
  // Takes just the first two entries of the shared no-boot-loader texts.
  static const std::vector<std::string> lines = {kNoBootLoaderLines[0], kNoBootLoaderLines[1]};
  return lines;
}

const std::vector<std::string>& FileChoiceLines() {
  static const std::vector<std::string> lines = {
      wxTRANSLATE("Please choose the firmware file you want to upload in the Ostrix\n\n"),
      kV4IntoV5WarningText,
  };
  return lines;
}

// The lines follow a fixed order: heading, box type, boot-loader version, firmware version,
// vendor, the MAC address when known, a blank line and the prompt.
std::vector<std::string> FoundBoxLines(const BootLoaderInfo& info) {
  std::vector<std::string> lines;
  lines.push_back(wxTRANSLATE("The following Ostrix has been found by the Wizard:\n"));
  // The box type's name goes in as it stands; the wizard looks each line up in the catalog as it
  // shows it.
  lines.push_back(std::string(AppTypeName(info.AppType())) + "\n");
  lines.push_back(
      Formatted(wxTRANSLATE("Bootloader V%d.%d\n"), info.BootMajor(), info.BootMinor()));
  lines.push_back(Formatted(wxTRANSLATE("Application firmware V%d.%d\n"), info.FirmwareMajor(),
                            info.FirmwareMinor()));
  // Vendor 1 gets a fixed line with its name. Any other id is formatted as a number, and its line
  // break is pushed as a separate line.
  if (info.VendorId() == 1) {
    lines.push_back(wxTRANSLATE("Vendor ID:1 (Ostrix)\n"));
  } else {
    lines.push_back(Formatted(wxTRANSLATE("Vendor ID:%d"), info.VendorId()));
    lines.push_back("\n");
  }
  if (info.HasMac()) {
    const uint8_t* m = info.Mac();
    // Each byte prints as two upper-case hex digits separated by dots: a byte of 10 shows as 0A.
    lines.push_back(Formatted(wxTRANSLATE("MAC address %2.2X.%2.2X.%2.2X.%2.2X.%2.2X.%2.2X\n"),
                              m[0], m[1], m[2], m[3], m[4], m[5]));
  }
  lines.push_back("\n");
  lines.push_back(wxTRANSLATE("Click 'Next' to start upload procedure"));
  return lines;
}

std::string BlockLine(int32_t offset) {
  // Shows the number it is given. The wizard passes byte offsets, so the second block shows as
  // kFirmwareBlockSize rather than 1.
  return Formatted(wxTRANSLATE("Transferring block #%d\n"), static_cast<int>(offset));
}

const char* const kStartingTransferLine = wxTRANSLATE("Starting file transfer...\n\n");
const char* const kSuccessLine = kFirmwareUpdatedText;
// Left to us: a wizard replaced while it transfers stops there; this line
// tells the user why its transfer ended.
const char* const kReplacedLine =
    wxTRANSLATE("\nFile transfer aborted: a new firmware upload wizard was opened.\n");

const std::vector<std::string>& ClosingLines() {
  // Copies every entry of kAfterUpdateLines once, on the first call.
  static const std::vector<std::string> lines(std::begin(kAfterUpdateLines),
                                              std::end(kAfterUpdateLines));
  return lines;
}

// Back only works from the boot-loader page, which returns to the network page, and from the file
// page, which returns to the boot-loader page. Every other step gets -1, and the wizard answers
// that with CannotGoBackMessage.
int32_t BackTarget(int32_t step) {
  switch (step) {
    case kStepBootLoader: return kStepNetwork;
    case kStepFile: return kStepBootLoader;
    default: return -1;
  }
}

WizardMessage CannotGoBackMessage() {
  return {wxTRANSLATE("Can not go back"), wxTRANSLATE("Action not allowed"),
          MessageIcon::Information};
}
WizardMessage DiscoverySendFailedMessage() {
  return {wxTRANSLATE("Communication error with the Ostrix"), wxTRANSLATE("Network error"),
          MessageIcon::Warning};
}
WizardMessage OldBootLoaderMessage() {
  return {kOldBootLoaderText, kLoaderCaption, MessageIcon::Error};
}
WizardMessage AnnounceFailedMessage() {
  return {kAnnounceFailedText, kLoaderCaption, MessageIcon::Error};
}
WizardMessage TransferAbortedMessage() {
  return {kTransferAbortedText, wxTRANSLATE("File transfer aborted"), MessageIcon::Warning};
}
WizardMessage StartFailedMessage() {
  return {kStartFailedText, wxTRANSLATE("Communication error"), MessageIcon::Warning};
}

// Returns false when LoadResultText has no text for the result, and then the caller goes on with
// the transfer. kLoadEmpty is shown as information and every other text as an error.
bool LoadResultMessage(int32_t result, WizardMessage& message) {
  const char* text = LoadResultText(result);
  if (text == nullptr) return false;
  message = {text, kLoaderCaption,
             result == kLoadEmpty ? MessageIcon::Information : MessageIcon::Error};
  return true;
}

const char* const kFirmwareFileFilter =
    wxTRANSLATE("Ostrix V4/V5 firmware files (*.ox4 / *.ox5)|*.ox?");

}  // namespace ostrix
