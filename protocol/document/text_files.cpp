#include "protocol/document/text_files.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <set>
#include <sstream>
#include <system_error>
#include <thread>

namespace ostrix {

namespace {
constexpr size_t kFileWriters = 8;
}  // namespace

Outcome ReadTextFile(const std::string& path, std::string& text) {
  if (path == "-") {
    std::ostringstream in;
    in << std::cin.rdbuf();
    text = in.str();
    return {};
  }
  std::error_code ignored;
  if (std::filesystem::is_directory(path, ignored)) {
    return Failure(Cause::FileUnreadable, "can not read " + path + ": it is a folder, not a file");
  }
  std::ifstream file(path, std::ios::binary);
  if (!file)
    return Failure(Cause::FileUnreadable, "can not read " + path + ": " + std::strerror(errno));
  text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  if (file.bad()) return Failure(Cause::FileUnreadable, "can not read " + path);
  return {};
}

namespace {

Outcome Unwritable(const std::string& path, const std::string& why) {
  return Failure(Cause::FileUnwritable, "can not write " + path + ": " + why);
}

#ifdef _WIN32

std::string LastErrorText() {
  return std::system_category().message(static_cast<int>(GetLastError()));
}

// The bytes, then FlushFileBuffers: on the disk before the file is renamed.
Outcome WriteDurably(const std::string& path, const std::string& text) {
  const HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return Unwritable(path, LastErrorText());
  size_t done = 0;
  bool ok = true;
  while (ok && done < text.size()) {
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(text.size() - done, 1 << 20));
    ok = WriteFile(file, text.data() + done, chunk, &written, nullptr) != 0;
    done += written;
  }
  ok = ok && FlushFileBuffers(file) != 0;
  Outcome outcome = ok ? Outcome{} : Unwritable(path, LastErrorText());
  CloseHandle(file);
  return outcome;
}

// MoveFileEx replaces an existing file, which rename() of the C run-time
// refuses to do; write-through returns once the move is on the disk.
Outcome Rename(const std::string& from, const std::string& to) {
  if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return {};
  return Unwritable(to, LastErrorText());
}

// MOVEFILE_WRITE_THROUGH has put the new name on the disk already.
Outcome SyncFolderOf(const std::string&) { return {}; }

#else

// The bytes, then fsync: on the disk before the file is renamed.
Outcome WriteDurably(const std::string& path, const std::string& text) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return Unwritable(path, std::strerror(errno));
  size_t done = 0;
  bool ok = true;
  while (ok && done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n > 0) done += static_cast<size_t>(n);
    ok = n > 0 || (n < 0 && errno == EINTR);
  }
  ok = ok && fsync(fd) == 0;
  Outcome outcome = ok ? Outcome{} : Unwritable(path, std::strerror(errno));
  if (close(fd) != 0 && ok) outcome = Unwritable(path, std::strerror(errno));
  return outcome;
}

// rename() replaces the file in one step.
Outcome Rename(const std::string& from, const std::string& to) {
  if (std::rename(from.c_str(), to.c_str()) == 0) return {};
  return Unwritable(to, std::strerror(errno));
}

// The folder of `path` is synced after a rename so that the new name survives a power cut
// too.  A file system that cannot sync a folder (EINVAL) is left at that.
Outcome SyncFolderOf(const std::string& path) {
  std::string folder = std::filesystem::path(path).parent_path().string();
  if (folder.empty()) folder = ".";
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return {};  // the file is in place; only its folder could not be synced
  Outcome outcome;
  if (fsync(fd) != 0 && errno != EINVAL) outcome = Unwritable(path, std::strerror(errno));
  close(fd);
  return outcome;
}

#endif

}  // namespace

Outcome WriteTextFile(const std::string& path, const std::string& text) {
  const std::string temporary = path + ".part";
  Outcome written = WriteDurably(temporary, text);
  if (written.Ok()) written = Rename(temporary, path);
  if (!written.Ok()) {
    std::remove(temporary.c_str());
    return written;
  }
  return SyncFolderOf(path);
}

namespace {

// Each file's bytes into its temporary file, flushed, on up to eight threads: a flush waits on
// the disk, and flushes side by side share the file system's journal commits.
Outcome WriteTemporaries(const std::vector<TextFile>& files) {
  std::vector<Outcome> outcomes(files.size());
  std::atomic<size_t> next{0};
  const auto work = [&] {
    for (size_t i = next++; i < files.size(); i = next++) {
      outcomes[i] = WriteDurably(files[i].path + ".part", files[i].text);
    }
  };
  std::vector<std::thread> workers;
  const size_t count = std::min<size_t>(kFileWriters, files.size());
  for (size_t i = 1; i < count; ++i) workers.emplace_back(work);
  work();
  for (std::thread& worker : workers) worker.join();
  for (const Outcome& outcome : outcomes) {
    if (outcome.Ok()) continue;
    for (const TextFile& file : files) std::remove((file.path + ".part").c_str());
    return outcome;
  }
  return {};
}

}  // namespace

Outcome WriteTextFiles(const std::vector<TextFile>& files) {
  if (Outcome written = WriteTemporaries(files); !written.Ok()) return written;
  std::set<std::string> folders;
  for (const TextFile& file : files) {
    if (Outcome renamed = Rename(file.path + ".part", file.path); !renamed.Ok()) {
      std::remove((file.path + ".part").c_str());
      return renamed;
    }
    const std::string folder = std::filesystem::path(file.path).parent_path().string();
    folders.insert(folder);
  }
  for (const TextFile& file : files) {
    const std::string folder = std::filesystem::path(file.path).parent_path().string();
    if (!folders.erase(folder)) continue;
    if (Outcome synced = SyncFolderOf(file.path); !synced.Ok()) return synced;
  }
  return {};
}

Outcome MakeDirectory(const std::string& path) {
  std::error_code code;
  std::filesystem::create_directories(path, code);
  if (code || !std::filesystem::is_directory(path)) {
    return Failure(Cause::FileUnwritable,
                   "can not create the directory " + path + (code ? ": " + code.message() : ""));
  }
  return {};
}

std::string JoinPath(const std::string& directory, const std::string& name) {
  return (std::filesystem::path(directory) / name).string();
}

std::string OneLine(const std::string& text) {
  std::string line;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      while (i + 1 < text.size() && (text[i + 1] == '\r' || text[i + 1] == '\n')) ++i;
      line += " - ";
    } else {
      line += text[i];
    }
  }
  return line;
}

}  // namespace ostrix
