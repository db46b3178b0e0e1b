// Every box the program or ostrixctl has identified, kept by MAC address in
// one JSON file of the user's data folder, so that a box missing from a scan
// can still be listed (offline, with the time it was last seen).
//
// The file is shared by the window and ostrixctl, which may run at once:
// Save() reads the file again and merges it with what this process learnt
// before it writes (by MAC address, the newer sighting wins), through a
// temporary file renamed over the old one.  A file that is damaged or written
// by a newer version is read as far as it can be; what cannot be read is
// left out and Load() says so once.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "protocol/model/identity_codec.h"
#include "protocol/wire/results.h"

namespace ostrix {

// Seconds since 1970-01-01 UTC.
using WallSeconds = int64_t;
WallSeconds WallNow();

struct RememberedBox {
  std::string mac;  // as MacText gives it: "00.50.C2.12.34.56"
  uint32_t address = 0;
  std::string name;  // "" for types without a device name
  int appType = 0;
  std::string firmware;       // "major.minor"
  std::string interfaceName;  // "" under Automatic
  WallSeconds firstSeen = 0;
  WallSeconds lastSeen = 0;
  // Keys of an entry this version does not know (a newer version's file),
  // written back unchanged.
  nlohmann::json unknown = nlohmann::json::object();
};

// The remembered record of a box just identified, seen at `now`.
RememberedBox SeenBox(const BoxRecord& box, const std::string& interfaceName, WallSeconds now);

// The store's file: UserDataFolder() / "boxes.json".
std::filesystem::path RememberedBoxesFile();

// What the file holds: the boxes, and the MAC addresses forgotten with the
// time they were, so that a writer still holding an older copy of a box
// does not bring it back.
struct RememberedContent {
  std::map<std::string, RememberedBox> boxes;    // by MAC address
  std::map<std::string, WallSeconds> forgotten;  // MAC -> when it was forgotten
};

class RememberedBoxes {
 public:
  explicit RememberedBoxes(std::filesystem::path file = RememberedBoxesFile());

  // Reads the file (a missing one is an empty store).  Ok when all was
  // read, else one sentence saying what was left out and why:
  // Cause::FileUnreadable (nothing was read) or Cause::NotADocument (what
  // could not be read was left out).
  Outcome Load();
  // Records a sighting (merged with an earlier one of the same MAC address:
  // first seen kept, the rest from the newer sighting).
  void Remember(const RememberedBox& seen);
  // Removes the boxes for good: Save() drops them from the file too, and any
  // writer's copy of them, unless it saw them again after this call.
  void Forget(const std::vector<std::string>& macs);
  // Merges with the file as it is now and writes it; Cause::FileUnwritable
  // when it cannot.
  Outcome Save();

  const std::map<std::string, RememberedBox>& Boxes() const { return content_.boxes; }
  const std::filesystem::path& File() const { return file_; }

 private:
  std::filesystem::path file_;
  RememberedContent content_;
};

// The file's text, and the content of a file's text.  Parse adds to `out`
// what it can read; Cause::NotADocument with the sentence Load() gives when
// it left something out.
std::string RememberedBoxesJson(const RememberedContent& content);
Outcome ParseRememberedBoxes(const std::string& text, RememberedContent& out);

}  // namespace ostrix
