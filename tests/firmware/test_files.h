// Scratch firmware files for the firmware tests: a private folder that is
// removed with the fixture.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace ostrix::test {

class ScratchFolder {
 public:
  // A new folder of a random name (create_directory is false for one that
  // is there already), on every system alike.
  ScratchFolder() {
    std::random_device random;
    std::error_code error;
    const auto temp = std::filesystem::temp_directory_path(error);
    for (int attempt = 0; attempt < 100 && path_.empty() && !error; ++attempt) {
      const auto candidate = temp / ("ostrix-fw-" + std::to_string(random()));
      if (std::filesystem::create_directory(candidate, error)) path_ = candidate.string();
    }
  }
  ~ScratchFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  const std::string& Path() const { return path_; }

  // Writes `bytes` to a file of that name and returns its full path.
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    const std::string full = path_ + "/" + name;
    std::ofstream out(full, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return full;
  }

 private:
  std::string path_;
};

// `size` bytes that differ from their neighbours and are never all zero,
// so a lost or shifted byte shows.
inline std::vector<uint8_t> Pattern(size_t size, uint8_t seed = 1) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>((i * 7 + seed) % 251 + 1);
  return bytes;
}

}  // namespace ostrix::test
