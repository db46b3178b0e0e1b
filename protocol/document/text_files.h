// Reading and writing the documents' files.
#pragma once

#include <string>
#include <vector>

#include "protocol/wire/results.h"

namespace ostrix {

// The whole file, or standard input for "-".  Cause::FileUnreadable, the
// text naming the file, when it cannot be read.
Outcome ReadTextFile(const std::string& path, std::string& text);

// Writes `text` to `path` through a temporary file, flushed to the disk and
// then renamed over it (replacing an existing file on Windows too), so that
// after a crash or a power cut the file is either the old or the new one.
// Cause::FileUnwritable, the text naming the file, when it cannot be written.
Outcome WriteTextFile(const std::string& path, const std::string& text);

struct TextFile {
  std::string path;
  std::string text;
};

// Writes every file as WriteTextFile does, their temporary files side by side, and syncs
// each folder once after the renames.  When a temporary file cannot be written nothing is
// renamed; a rename that fails stops there.  Cause::FileUnwritable with the first failed
// file's text.
Outcome WriteTextFiles(const std::vector<TextFile>& files);

// Creates the directory (and its parents) when missing; Cause::FileUnwritable when it
// cannot.
Outcome MakeDirectory(const std::string& path);

std::string JoinPath(const std::string& directory, const std::string& name);

// The text of a multi-line message on one line (" - " between lines).
std::string OneLine(const std::string& text);

}  // namespace ostrix
