// Reading and writing the documents' files.
#pragma once

#include <string>
#include <vector>

namespace ostrix {

// The whole file, or standard input for "-".  False with `error` set.
bool ReadTextFile(const std::string& path, std::string& text, std::string& error);

// Writes `text` to `path` through a temporary file, flushed to the disk and
// then renamed over it (replacing an existing file on Windows too), so that
// after a crash or a power cut the file is either the old or the new one.
// False with `error` set.
bool WriteTextFile(const std::string& path, const std::string& text, std::string& error);

struct TextFile {
  std::string path;
  std::string text;
};

// Writes every file as WriteTextFile does, their temporary files side by side, and syncs
// each folder once after the renames.  When a temporary file cannot be written nothing is
// renamed; a rename that fails stops there.  False with `error` set (the first file's).
bool WriteTextFiles(const std::vector<TextFile>& files, std::string& error);

// Creates the directory (and its parents) when missing.
bool MakeDirectory(const std::string& path, std::string& error);

std::string JoinPath(const std::string& directory, const std::string& name);

// The text of a multi-line message on one line (" - " between lines).
std::string OneLine(const std::string& text);

}  // namespace ostrix
