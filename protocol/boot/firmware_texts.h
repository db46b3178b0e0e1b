// The firmware upload's own texts, shared by the upload wizard and the
// command line so that both say the same thing.
#pragma once

#include <cstdint>

namespace ostrix {

// The loader's result as text: nullptr for a size (a file that loaded).
const char* LoadResultText(int32_t result);

// Discovery found no boot loader: two lines, each ending in a line break.
extern const char* const kNoBootLoaderLines[2];
extern const char* const kOldBootLoaderText;    // versions 1 and 2: no upload
extern const char* const kV4IntoV5WarningText;  // ends in a line break
extern const char* const kAnnounceFailedText;
extern const char* const kTransferAbortedText;
extern const char* const kFirmwareUpdatedText;  // ends in a line break
extern const char* const kStartFailedText;
// The advice given once the new firmware was started: four lines, each
// ending in a line break.
extern const char* const kAfterUpdateLines[4];

}  // namespace ostrix
