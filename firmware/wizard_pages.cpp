#include "firmware/wizard_pages.h"

#include <cstdio>
#include <iterator>

#include "protocol/boot/firmware_image.h"
#include "protocol/boot/firmware_texts.h"
#include "protocol/commands/box_table.h"

namespace ostrix {

namespace {
const char* const kLoaderCaption = "Firmware file loader";
}

bool operator==(const WizardMessage& a, const WizardMessage& b) {
  return a.text == b.text && a.caption == b.caption && a.icon == b.icon;
}

const std::vector<std::string>& WelcomePageLines() {
  static const std::vector<std::string> lines = {
      "Welcome to the Ostrix firmware upload wizard !\n",
      "Please click on the 'Next' button to proceed...\n\n",
      "Note that you can close this Wizard at any moment.\n",
  };
  return lines;
}

const std::vector<std::string>& NetworkPageLines() {
  static const std::vector<std::string> lines = {
      "First verify that your computer has a network interface configured with the following "
      "parameters:\n",
      "  - IP address = 192.168.0.xx (where xx is between 1 and 254)\n",
      "  - Subnet mask = 255.255.255.0\n",
      "Make sure that your computer is NOT at 192.168.0.253 address (used by Ostrixes internal "
      "uploader)\n",
      "\n",
      "If necessary, you can find these informations in 'Network connections' applet of Control "
      "Panel\n",
  };
  return lines;
}

const std::vector<std::string>& BootLoaderPageLines() {
  static const std::vector<std::string> lines = {
      "1 - Take the Ostrix you want to reprogram, but DO NOT CONNECT IT TO THE NETWORK!\n",
      "2 - Press the button in the small hole of the Ostrix (e.g:using a pen tip)\n",
      "3 - Maintain the button depressed and connect the Ostrix to the MIDSPAN/POE.\n",
      "4 - Maintain button depressed until the blue LED blinks fast. Wait one second then release "
      "the button.\n\n",
      "WARNING: do not keep the button depressed more than 4 seconds when the LED blinks fast.\n\n",
      "If the blue LED stops blinking or blinks slower when the button is released, just "
      "disconnect the Ostrix from the MIDSPAN/POE and restart from step 1\n\n",
      "The Wizard will now try to establish contact with the Ostrix you want to reprogram\n",
      "Click on 'Next' button",
  };
  return lines;
}

const std::vector<std::string>& NotFoundLines() {
  static const std::vector<std::string> lines = {kNoBootLoaderLines[0], kNoBootLoaderLines[1]};
  return lines;
}

const std::vector<std::string>& FileChoiceLines() {
  static const std::vector<std::string> lines = {
      "Please choose the firmware file you want to upload in the Ostrix\n\n",
      kV4IntoV5WarningText,
  };
  return lines;
}

std::vector<std::string> FoundBoxLines(const BootLoaderInfo& info) {
  char text[96];
  std::vector<std::string> lines;
  lines.push_back("The following Ostrix has been found by the Wizard:\n");
  lines.push_back(std::string(AppTypeName(info.AppType())) + "\n");
  std::snprintf(text, sizeof text, "Bootloader V%d.%d\n", info.BootMajor(), info.BootMinor());
  lines.push_back(text);
  std::snprintf(text, sizeof text, "Application firmware V%d.%d\n", info.FirmwareMajor(),
                info.FirmwareMinor());
  lines.push_back(text);
  if (info.VendorId() == 1) {
    lines.push_back("Vendor ID:1 (Ostrix)\n");
  } else {
    std::snprintf(text, sizeof text, "Vendor ID:%d", info.VendorId());
    lines.push_back(text);
    lines.push_back("\n");
  }
  if (info.HasMac()) {
    const uint8_t* m = info.Mac();
    std::snprintf(text, sizeof text, "MAC address %2.2X.%2.2X.%2.2X.%2.2X.%2.2X.%2.2X\n", m[0],
                  m[1], m[2], m[3], m[4], m[5]);
    lines.push_back(text);
  }
  lines.push_back("\n");
  lines.push_back("Click 'Next' to start upload procedure");
  return lines;
}

std::string BlockLine(int32_t offset) {
  char text[48];
  std::snprintf(text, sizeof text, "Transferring block #%d\n", static_cast<int>(offset));
  return text;
}

const char* const kStartingTransferLine = "Starting file transfer...\n\n";
const char* const kSuccessLine = kFirmwareUpdatedText;
// Left to us: a wizard replaced while it transfers stops there; this line
// tells the user why its transfer ended.
const char* const kReplacedLine =
    "\nFile transfer aborted: a new firmware upload wizard was opened.\n";

const std::vector<std::string>& ClosingLines() {
  static const std::vector<std::string> lines(std::begin(kAfterUpdateLines),
                                              std::end(kAfterUpdateLines));
  return lines;
}

int32_t BackTarget(int32_t step) {
  switch (step) {
    case kStepBootLoader: return kStepNetwork;
    case kStepFile: return kStepBootLoader;
    default: return -1;
  }
}

WizardMessage CannotGoBackMessage() {
  return {"Can not go back", "Action not allowed", MessageIcon::Information};
}
WizardMessage DiscoverySendFailedMessage() {
  return {"Communication error with the Ostrix", "Network error", MessageIcon::Warning};
}
WizardMessage OldBootLoaderMessage() {
  return {kOldBootLoaderText, kLoaderCaption, MessageIcon::Error};
}
WizardMessage AnnounceFailedMessage() {
  return {kAnnounceFailedText, kLoaderCaption, MessageIcon::Error};
}
WizardMessage TransferAbortedMessage() {
  return {kTransferAbortedText, "File transfer aborted", MessageIcon::Warning};
}
WizardMessage StartFailedMessage() {
  return {kStartFailedText, "Communication error", MessageIcon::Warning};
}

bool LoadResultMessage(int32_t result, WizardMessage& message) {
  const char* text = LoadResultText(result);
  if (text == nullptr) return false;
  message = {text, kLoaderCaption,
             result == kLoadEmpty ? MessageIcon::Information : MessageIcon::Error};
  return true;
}

const char* const kFirmwareFileFilter = "Ostrix V4/V5 firmware files (*.ox4 / *.ox5)|*.ox?";

}  // namespace ostrix
