/*
 * Builds a venue's box list either from a backup or from a live read. BoxRecordOfDocument rebuilds
 * a BoxRecord from a document's "box" object, checking each member in turn and stopping at the
 * first bad one. VenueOfBackup applies it to every saved box that has a document. ReadVenue pairs
 * each found box with the settings read from it.
 */
#include "protocol/backup/venue_boxes.h"

#include <cstdio>

#include "protocol/document/text_files.h"
#include "protocol/model/parameter_rules.h"
#include "protocol/wire/address_text.h"

namespace ostrix {

namespace {

using Json = nlohmann::ordered_json;

bool AddressMember(const Json& object, const char* key, uint32_t& out) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return false;
  const std::string text = it->get<std::string>();
  out = 0;
  return text == "0.0.0.0" || ParseDottedAddress(text, out);
}

// Expects six dot-separated hex bytes such as "00.1a.2b.3c.4d.5e", with at most two digits each.
// The trailing %c makes sscanf return 7 when anything follows, so trailing text is refused.
bool MacOfText(const std::string& text, uint8_t (&mac)[6]) {
  unsigned b[6];
  char end = 0;
  if (std::sscanf(text.c_str(), "%2x.%2x.%2x.%2x.%2x.%2x%c", &b[0], &b[1], &b[2], &b[3], &b[4],
                  &b[5], &end) != 6)
    return false;
  for (int i = 0; i < 6; ++i) mac[i] = static_cast<uint8_t>(b[i]);
  return true;
}

// "1.12" gives major 1 and minor 12. Trailing text or a part above 255 is refused.
bool FirmwareOfText(const std::string& text, BoxRecord& record) {
  unsigned major = 0, minor = 0;
  char end = 0;
  if (std::sscanf(text.c_str(), "%u.%u%c", &major, &minor, &end) != 2 || major > 255 || minor > 255)
    return false;
  record.fwMajor = static_cast<uint8_t>(major);
  record.fwMinor = static_cast<uint8_t>(minor);
  return true;
}

}  // namespace

// The record is reset and marked as answered. Checks run in a fixed order, so the first bad member
// is the one named. A "transport" other than "udp" means TCP, "ports" and "name" are optional, and
// the name is copied up to kDeviceNameSize - 1 characters.
Outcome BoxRecordOfDocument(const Json& box, BoxRecord& record) {
  record = BoxRecord{};
  record.answered = 1;
  const Json network = box.value("network", Json::object());
  const auto fail = [](const std::string& where) {
    return Failure(Cause::NotADocument, "box." + where + ": missing or not understood");
  };
  if (!box.is_object() || !network.is_object()) return fail("network");
  if (!AddressMember(box, "address", record.probedAddress)) return fail("address");
  if (!box.contains("type") || !box["type"].is_number_integer()) return fail("type");
  const int type = box["type"].get<int>();
  if (type < 0 || type > 255) return fail("type");
  record.appType = static_cast<uint8_t>(type);
  if (!MacOfText(box.value("mac", ""), record.mac)) return fail("mac");
  if (!FirmwareOfText(box.value("firmware", ""), record)) return fail("firmware");
  if (!AddressMember(network, "ip", record.ipAddress)) return fail("network.ip");
  if (!AddressMember(network, "mask", record.subnetMask)) return fail("network.mask");
  if (!AddressMember(network, "gateway", record.gatewayAddress)) return fail("network.gateway");
  record.viaUdp = box.value("transport", "tcp") == "udp";
  if (box.contains("ports") && box["ports"].is_number_integer())
    record.portCount = static_cast<uint8_t>(box["ports"].get<int>());
  const std::string name = box.contains("name") && box["name"].is_string() ? box["name"] : "";
  name.copy(record.deviceName, kDeviceNameSize - 1);
  return {};
}

// Appends to `venue` and `notes`. A saved box with a failure text becomes a note and is skipped.
// The first document whose "box" cannot be read stops the loop with the file's name, and the boxes
// pushed before it remain in `venue`.
Outcome VenueOfBackup(const Backup& backup, std::vector<VenueBox>& venue,
                      std::vector<std::string>& notes) {
  for (const SavedBox& saved : backup.boxes) {
    if (!saved.failed.empty()) {
      notes.push_back(NoBackupText(saved));
      continue;
    }
    VenueBox v;
    const Outcome read = BoxRecordOfDocument(saved.document.value("box", Json::object()), v.box);
    if (!read.Ok()) return Failure(read.cause, saved.file + ": " + read.text);
    v.read = true;
    v.settings = saved.settings;
    venue.push_back(std::move(v));
  }
  return {};
}

// Yields one entry per box, in the same order; `read` is true only when the read reported no
// failure.
std::vector<VenueBox> ReadVenue(const std::vector<BoxRecord>& boxes, unsigned replyTime,
                                const LoopControl& control, std::vector<std::string>& notes) {
  std::vector<SettingsRead> reads = ReadSettingsOfBoxes(boxes, replyTime, control);
  std::vector<VenueBox> venue(boxes.size());
  for (size_t i = 0; i < boxes.size(); ++i) {
    venue[i].box = boxes[i];
    venue[i].read = reads[i].failed.empty();
    venue[i].settings = std::move(reads[i].settings);
    if (!venue[i].read)
      notes.push_back(AddressText(boxes[i].probedAddress) + ": " + OneLine(reads[i].failed));
  }
  return venue;
}

}  // namespace ostrix
