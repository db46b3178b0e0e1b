/*
 * Turns firmware load results into user-facing texts and holds the upload's fixed messages, so the
 * wizard and the command line can print identical strings.
 */
#include "protocol/boot/firmware_texts.h"

#include "protocol/boot/firmware_image.h"
#include "protocol/wire/window_text.h"

namespace ostrix {

// A positive result is a file size and maps to nullptr, so nothing is shown for a loaded file; the
// named codes get their own text.
const char* LoadResultText(int32_t result) {
  switch (result) {
    case kLoadEmpty: return OSTRIX_TEXT("File is empty. No data to load in the Ostrix");
    case kLoadTooLarge: return OSTRIX_TEXT("File size exceeds Editor capabilities");
    // Ours: a path that does not fit the 1024-byte path buffer is refused
    // before any file is opened.
    case kLoadPathTooLong: return OSTRIX_TEXT("File path is too long (more than 1023 characters)");
    // Every other value that is not positive lands here: 4096 gives nullptr, while -1, or an
    // unlisted code such as -2, gives the not-found text.
    default: return result > 0 ? nullptr : OSTRIX_TEXT("File not found");
  }
}

// Both entries end in a line break, so a caller can print them one after the other without adding
// separators.
const char* const kNoBootLoaderLines[2] = {
    OSTRIX_TEXT("No Ostrix found in 'Bootloader' mode on the network.\n"),
    OSTRIX_TEXT("Please consult User's Manual to check if an ARP command would be required.\n"),
};
const char* const kOldBootLoaderText = OSTRIX_TEXT(
    "Ostrix V1 / V2 found\nThis version of Ostrix Editor only supports V4 or V5 models\n"
    "Firmware can not be updated with this version of Ostrix Editor");
const char* const kV4IntoV5WarningText = OSTRIX_TEXT(
    "WARNING : DO NOT UPLOAD A V4 FIRMWARE (*.ox4) INTO A V5 OSTRIX!\nThis would brick the "
    "Ostrix which must be returned to factory to be reformatted completely!\n");
const char* const kAnnounceFailedText =
    OSTRIX_TEXT("Communication occured with the Ostrix while trying to upload the firmware");
const char* const kTransferAbortedText = OSTRIX_TEXT("Communication error during transfer");
const char* const kFirmwareUpdatedText =
    OSTRIX_TEXT("The firmware has been updated successfully. Starting new firmware...\n");
const char* const kStartFailedText = OSTRIX_TEXT("Can not start the new firmware");
// Printed in array order, two lines of advice come first, then two indented steps.
const char* const kAfterUpdateLines[4] = {
    OSTRIX_TEXT("New firmware may require different configuration settings.\n"),
    OSTRIX_TEXT("We highly recommend to make now a 'Factory Reset' of the Ostrix:\n"),
    OSTRIX_TEXT("  - Hold the Reset button until blue LED stops blinking\n"),
    OSTRIX_TEXT("  - Do not forget to set new parameters using the Editor\n"),
};

}  // namespace ostrix
