// What the upload wizard shows and decides, kept apart from its window so
// that each choice can be checked without clicking: the page texts, the
// text built from a found boot loader, the step tables of "Back" and
// "Next" and the messages of the file loader.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "protocol/boot/boot_loader.h"
#include "ui/message_box.h"

namespace ostrix {

// Steps of the wizard.
enum WizardSteps : int32_t {
  kStepWelcome = 0,     // welcome shown, or a transfer ended
  kStepNetwork = 1,     // network page shown
  kStepBootLoader = 2,  // boot-loader page shown, or discovery found nothing
  kStepFile = 3,        // boot loader found; file to be chosen
  kStepTransfer = 4,    // transfer running
};

struct WizardMessage {
  std::string text;
  std::string caption;
  MessageIcon icon = MessageIcon::Information;
};

bool operator==(const WizardMessage& a, const WizardMessage& b);

// Lines appended, in order, after the text area is cleared.
const std::vector<std::string>& WelcomePageLines();
const std::vector<std::string>& NetworkPageLines();
const std::vector<std::string>& BootLoaderPageLines();
const std::vector<std::string>& NotFoundLines();
const std::vector<std::string>& FileChoiceLines();
// The description of the boot loader discovery found.
std::vector<std::string> FoundBoxLines(const BootLoaderInfo& info);
// "Transferring block #<offset>\n"
std::string BlockLine(int32_t offset);
extern const char* const kStartingTransferLine;
extern const char* const kSuccessLine;
// The advice appended once the new firmware was started.
const std::vector<std::string>& ClosingLines();
// What AbortTransfer appends to a wizard that was replaced mid-transfer.
extern const char* const kReplacedLine;

// "Back": the step it leads to, or -1 where going back is not allowed.
int32_t BackTarget(int32_t step);
WizardMessage CannotGoBackMessage();
WizardMessage DiscoverySendFailedMessage();
WizardMessage OldBootLoaderMessage();
WizardMessage AnnounceFailedMessage();
WizardMessage TransferAbortedMessage();
WizardMessage StartFailedMessage();
// The message of a loader result; false for a size (no message).
bool LoadResultMessage(int32_t result, WizardMessage& message);

// The file dialog's wildcard.
extern const char* const kFirmwareFileFilter;

}  // namespace ostrix
