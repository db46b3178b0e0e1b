#include "protocol/boot/firmware_texts.h"

#include "protocol/boot/firmware_image.h"

namespace ostrix {

const char* LoadResultText(int32_t result) {
  switch (result) {
    case kLoadEmpty: return "File is empty. No data to load in the Ostrix";
    case kLoadTooLarge: return "File size exceeds Editor capabilities";
    // Ours: a path that does not fit the 1024-byte path buffer is refused
    // before any file is opened.
    case kLoadPathTooLong: return "File path is too long (more than 1023 characters)";
    default: return result > 0 ? nullptr : "File not found";
  }
}

const char* const kNoBootLoaderLines[2] = {
    "No Ostrix found in 'Bootloader' mode on the network.\n",
    "Please consult User's Manual to check if an ARP command would be required.\n",
};
const char* const kOldBootLoaderText =
    "Ostrix V1 / V2 found\nThis version of Ostrix Editor only supports V4 or V5 models\n"
    "Firmware can not be updated with this version of Ostrix Editor";
const char* const kV4IntoV5WarningText =
    "WARNING : DO NOT UPLOAD A V4 FIRMWARE (*.ox4) INTO A V5 OSTRIX!\nThis would brick the "
    "Ostrix which must be returned to factory to be reformatted completely!\n";
const char* const kAnnounceFailedText =
    "Communication occured with the Ostrix while trying to upload the firmware";
const char* const kTransferAbortedText = "Communication error during transfer";
const char* const kFirmwareUpdatedText =
    "The firmware has been updated successfully. Starting new firmware...\n";
const char* const kStartFailedText = "Can not start the new firmware";
const char* const kAfterUpdateLines[4] = {
    "New firmware may require different configuration settings.\n",
    "We highly recommend to make now a 'Factory Reset' of the Ostrix:\n",
    "  - Hold the Reset button until blue LED stops blinking\n",
    "  - Do not forget to set new parameters using the Editor\n",
};

}  // namespace ostrix
