/*
 * Reads and writes whole text files for the commands, putting a failure into `error` as a message
 * and returning false instead of throwing. Reading treats "-" as standard input. Writing goes
 * through a ".part" file that is renamed to the target only after it was written without error.
 * Directories are created together with their missing parents.
 */
#include "cli/files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <system_error>

namespace ostrix::cli {

// "-" reads standard input to its end, and this branch returns true without checking the stream.
bool ReadTextFile(const std::string& path, std::string& text, std::string& error) {
  if (path == "-") {
    std::ostringstream in;
    in << std::cin.rdbuf();
    text = in.str();
    return true;
  }
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    error = "can not read " + path + ": " + std::strerror(errno);
    return false;
  }
  // Binary mode keeps the bytes as they are. Only bad() counts as a failure, because reading to
  // the end always sets eof and fail.
  text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  if (file.bad()) {
    error = "can not read " + path;
    return false;
  }
  return true;
}

bool WriteTextFile(const std::string& path, const std::string& text, std::string& error) {
  // The target is only touched by the rename, after the flush succeeded, so a failed write leaves
  // any earlier file at `path` as it was and removes the ".part" file.
  const std::string temporary = path + ".part";
  {
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    if (!file) {
      error = "can not write " + temporary + ": " + std::strerror(errno);
      return false;
    }
    file << text;
    file.flush();
    if (!file) {
      error = "can not write " + temporary;
      std::remove(temporary.c_str());
      return false;
    }
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    error = "can not write " + path + ": " + std::strerror(errno);
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

bool MakeDirectory(const std::string& path, std::string& error) {
  std::error_code code;
  std::filesystem::create_directories(path, code);
  // An existing directory is no error here; is_directory also refuses a path that exists as a
  // file.
  if (code || !std::filesystem::is_directory(path)) {
    error = "can not create the directory " + path + (code ? ": " + code.message() : "");
    return false;
  }
  return true;
}

std::string JoinPath(const std::string& directory, const std::string& name) {
  return (std::filesystem::path(directory) / name).string();
}

}  // namespace ostrix::cli
