#include "protocol/boot/firmware_image.h"

#include <cstdio>
#include <cstring>

#include <sys/stat.h>

namespace ostrix {

void FirmwareImage::Clear() { std::memset(bytes, 0, sizeof bytes); }

const uint8_t* FirmwareImage::BlockAt(int32_t offset) const {
  if (offset < 0 || offset % kFirmwareBlockSize != 0 ||
      offset > kFirmwareCapacity - kFirmwareBlockSize)
    return nullptr;
  return bytes + offset;
}

int32_t FirmwareImage::BlockCount() const {
  if (length <= 0) return 0;
  return (length + kFirmwareBlockSize - 1) / kFirmwareBlockSize;
}

int32_t LoadFirmwareFile(const char* path, uint8_t* buffer, int32_t capacity) {
  if (path == nullptr || buffer == nullptr || capacity < 0) return kLoadNotFound;
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return kLoadNotFound;
  // Only a plain file has a size worth reading: a folder opens on this
  // system but reports a meaningless one.
  struct stat info {};
  if (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode)) {
    std::fclose(file);
    return kLoadNotFound;
  }
  long size = -1;
  if (std::fseek(file, 0, SEEK_END) == 0) size = std::ftell(file);
  // A size that cannot be found counts as a file that cannot be read.
  if (size < 0 || std::fseek(file, 0, SEEK_SET) != 0) {
    std::fclose(file);
    return kLoadNotFound;
  }
  if (size > capacity) {
    std::fclose(file);
    return kLoadTooLarge;
  }
  if (size == 0) {
    std::fclose(file);
    return kLoadEmpty;
  }
  const size_t got = std::fread(buffer, 1, static_cast<size_t>(size), file);
  std::fclose(file);
  // A short read (the file shrank, a read error) would leave part of the
  // image unread: refuse it rather than send the zero fill as firmware.
  if (got != static_cast<size_t>(size)) return kLoadNotFound;
  return static_cast<int32_t>(size);
}

int32_t LoadFirmwareImage(FirmwareImage& image, const std::string& narrowPath) {
  image.Clear();
  if (!FitsPathBuffer(narrowPath)) {
    image.length = 0;
    image.nextOffset = 0;
    return kLoadPathTooLong;
  }
  const int32_t result = LoadFirmwareFile(narrowPath.c_str(), image.bytes, kFirmwareCapacity);
  // On failure the image holds only zeros and no length, so nothing stale
  // can be sent.
  image.length = result > 0 ? result : 0;
  image.nextOffset = 0;
  return result;
}

std::string NarrowAsciiPath(const std::u32string& path) {
  std::string out;
  out.reserve(path.size());
  for (char32_t c : path) out += (c == 0 || c > 0x7F) ? '_' : static_cast<char>(c);
  return out;
}

bool FitsPathBuffer(const std::string& narrowPath) {
  return narrowPath.size() < kFirmwarePathBuffer;
}

}  // namespace ostrix
