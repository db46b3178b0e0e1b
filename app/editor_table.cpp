/*
 * Builds a fixed table of editor rows from each editor's class, one row per choice, and caches the
 * windows made from it. Each row binds an EditorChoice and a layout name to three functions made
 * for the same class: make the window, point it at a box, and report its box address.
 * EditorTable::Make finds a choice's row by linear search, makes the window once and keeps it in a
 * map, so later calls and Find return that same window.
 */
#include "app/editor_table.h"

#include <iterator>
#include <utility>

#include <wx/frame.h>

#include "editors/dmx_editor.h"
#include "editors/io_artnet_editor.h"
#include "editors/io_cpu_editor.h"
#include "editors/io_slot_editor.h"
#include "editors/midi_device_editor.h"
#include "editors/rtp_port_editor.h"
#include "editors/serial_device_editor.h"
#include "editors/serial_port_editor.h"
#include "editors/timecode_editor.h"
#include "editors/ump_endpoint_editor.h"

namespace ostrix {

namespace {

// The frame is made with `parent` as its wx parent, so it is destroyed along with the parent;
// nothing in this table deletes it.
template <class Editor>
wxFrame* Make(wxWindow* parent) {
  return new Editor(parent);
}

// An element editor's ReadFromBox takes the element; the others' do not.
template <class Editor>
auto ReadInto(Editor* editor, uint32_t address, int element, unsigned replyTime, int)
    -> decltype(editor->ReadFromBox(address, element, replyTime)) {
  editor->ReadFromBox(address, element, replyTime);
}
// This overload is used only when the three-argument ReadFromBox does not compile for Editor. The
// literal 0 matches the other overload's int exactly but needs a conversion to reach long, so the
// other overload wins whenever its return-type expression is valid.
template <class Editor>
void ReadInto(Editor* editor, uint32_t address, int, unsigned replyTime, long) {
  editor->ReadFromBox(address, replyTime);
}

// The static_cast back to Editor is right only for a window that the same row's Make created.
template <class Editor>
void ReadFromBox(wxFrame* editor, uint32_t address, int element, unsigned replyTime) {
  ReadInto(static_cast<Editor*>(editor), address, element, replyTime, 0);
}

template <class Editor>
uint32_t BoxAddressOf(const wxFrame* editor) {
  return static_cast<const Editor*>(editor)->BoxAddress();
}

// All three function pointers of a row are made for the same Editor, which keeps the casts in
// ReadFromBox and BoxAddressOf matched to the window's real type.
template <class Editor>
constexpr EditorFactory Row(EditorChoice choice, const char* name) {
  return {choice, name, &Make<Editor>, &ReadFromBox<Editor>, &BoxAddressOf<Editor>};
}

// clang-format off
const EditorFactory kFactories[] = {
    Row<CLTCEditorFrame>(EditorChoice::LTC, "ltc-editor"),
    Row<CDMXEditorFrame>(EditorChoice::DMX, "dmx-editor"),
    Row<CRTPMIDIEditorFrame>(EditorChoice::RTPMIDI, "rtp-midi-editor"),
    Row<CMIDIUDPEditorFrame>(EditorChoice::MIDIUDP, "midi-udp-editor"),
    Row<CIOCPUEditorFrame>(EditorChoice::IOCPU, "io-cpu-editor"),
    Row<CIOSlotEditorFrame>(EditorChoice::IOSlot, "io-slot-editor"),
    Row<CIOArtNetEditorFrame>(EditorChoice::IOArtNet, "io-artnet-editor"),
    Row<CSerialMasterEditorFrame>(EditorChoice::SerialMaster, "serial-master-editor"),
    Row<CSerialPortEditorFrame>(EditorChoice::SerialPort, "serial-port-editor"),
    Row<CLX60EditorFrame>(EditorChoice::UMP, "ump-editor"),
};
// clang-format on

}  // namespace

// A view over the whole static array, in its declared order.
EditorFactories AllEditorFactories() { return {std::begin(kFactories), std::end(kFactories)}; }

// Linear search over the rows; the first row with the choice wins, and a choice without a row
// gives null.
const EditorFactory* EditorFactoryOf(EditorChoice choice) {
  for (const EditorFactory& f : kFactories)
    if (f.choice == choice) return &f;
  return nullptr;
}

bool EditorShown(const wxFrame* editor) { return editor->IsShown(); }

// A second call returns the window already made. A choice without a row returns null before
// anything is stored, so made_ holds only real windows.
wxFrame* EditorTable::Make(EditorChoice choice) {
  if (wxFrame* made = Find(choice)) return made;
  const EditorFactory* factory = EditorFactoryOf(choice);
  if (factory == nullptr) return nullptr;
  wxFrame* editor = factory->make(parent_);
  made_[choice] = editor;
  return editor;
}

wxFrame* EditorTable::Find(EditorChoice choice) const {
  const auto found = made_.find(choice);
  return found == made_.end() ? nullptr : found->second;
}

}  // namespace ostrix
