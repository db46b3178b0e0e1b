// The firmware image of one upload: the file's bytes copied into a fixed
// 128 KiB buffer, and the 256-byte blocks cut from it for the boot loader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace ostrix {

constexpr int32_t kFirmwareCapacity = 131072;  // largest image: 512 blocks
constexpr int32_t kFirmwareBlockSize = 256;
// The narrow path is kept in a buffer of this many bytes, terminator included.
constexpr size_t kFirmwarePathBuffer = 1024;

// Results of LoadFirmwareFile / LoadFirmwareImage besides a positive size.
constexpr int32_t kLoadEmpty = 0;
constexpr int32_t kLoadNotFound = -1;
constexpr int32_t kLoadTooLarge = -4;
// The path does not fit the 1024-byte path buffer; no file is opened.
constexpr int32_t kLoadPathTooLong = -5;

struct FirmwareImage {
  uint8_t bytes[kFirmwareCapacity] = {};
  int32_t length = 0;      // the file's size once a load succeeded
  int32_t nextOffset = 0;  // offset of the next block to send

  // Zero fill of the whole image.
  void Clear();
  // True while blocks remain to be sent.
  bool HasNextBlock() const { return nextOffset < length; }
  // The 256 bytes of the block at `offset`, or nullptr when the offset is
  // negative, not a whole block or past the buffer.
  const uint8_t* BlockAt(int32_t offset) const;
  // Number of blocks of the loaded file (length / 256, rounded up).
  int32_t BlockCount() const;
};

// Copies the whole file at `path` to the start of `buffer`.  Returns the
// file's size (> 0), 0 for an empty file, -1 when the file cannot be opened
// or read, -4 when it is larger than `capacity` (nothing is copied then).
int32_t LoadFirmwareFile(const char* path, uint8_t* buffer, int32_t capacity);

// Clears the image, loads the file into it and, on a positive result, sets
// the length and puts the next offset back to 0.  A path longer than the
// path buffer gives kLoadPathTooLong without touching the file system.
int32_t LoadFirmwareImage(FirmwareImage& image, const std::string& narrowPath);

// The path as the loader takes it: every character outside 7-bit ASCII
// (and a NUL, which would cut the name short) becomes '_'.  `path` holds
// the characters as code points.
std::string NarrowAsciiPath(const std::u32string& path);
// True when the narrow path fits the path buffer with its terminator.
bool FitsPathBuffer(const std::string& narrowPath);

}  // namespace ostrix
