// The names a user knows for the document's groups and fields: the ones the
// editors and the main window show ("DMX", "Universe OUT", "Serial port 2",
// "Inter-character time"), for the tables and texts that list changed values
// (the restore preview, the comparison table, 'ostrixctl diff').  The JSON
// documents keep their keys.  One table, keyed by the document's group key
// (parameter_groups.h; "box" and "network" for the identity) and field key.
#pragma once

#include <functional>
#include <string>

namespace ostrix {

// A window's catalog lookup of a name marked for its catalogs (a pattern such
// as "Slot %d" is looked up before its number goes in); none: the English
// name itself, as 'ostrixctl' prints it.
using LabelLookup = std::function<std::string(const std::string&)>;

// The field's name as its editor shows it; null when the table has none.
const char* FieldLabel(const std::string& groupKey, const std::string& fieldKey);

// The group's name as the tree or the editor shows it: "DMX", "Slot 2",
// "Serial port 1"; `index` (0-based) numbers the elements of a list group.
// Empty when the table has none.
std::string GroupLabel(const std::string& groupKey, int index, const LabelLookup& lookup = {});

// A changed value's path (as backup_folder.h's comparison names it:
// "dmx.universeOut", "serial port 2.interCharacterTime", "midi.midiIn[1]",
// "network.ip") as a group and a field name: {"DMX", "Universe OUT"},
// {"Serial port 2", "Inter-character time"}, {"MIDI/UDP device", "MIDI IN 2"},
// {"Network", "Ostrix Address"}.  A part the table does not know is kept as
// it is.  `lookup` gives the names in a window's language.
struct ShownPath {
  std::string group, field;
};
ShownPath ShowPath(const std::string& path, const LabelLookup& lookup = {});

// A group's place as a line names it ("dmx", "slot 2", "serial port 1",
// "network"): as it is without `lookup`; through it, under its editor's name
// in a window's language ("DMX", "Slot 2").  A text that names no group is
// kept as it is.
std::string WhereShown(const std::string& where, const LabelLookup& lookup);

}  // namespace ostrix
