// A tree node's context menu, opened and answered as a user does.
#pragma once

#include <dlfcn.h>

#include <utility>

#include <gtest/gtest.h>
#include <wx/menu.h>
#include <wx/timer.h>
#include <wx/treectrl.h>

namespace ostrix::test {

// Opens a tree node's context menu as the keyboard's menu key (or a right
// click) does, and once GTK shows it, activates the item labelled `label` as
// a click does.  False when no menu showed or it had no such item.
class ContextMenuChoice : public wxTimer {
 public:
  ContextMenuChoice(wxTreeCtrl* tree, wxString label) : tree_(tree), label_(std::move(label)) {
    tree_->Bind(wxEVT_MENU_OPEN, &ContextMenuChoice::OnOpen, this);
  }
  ~ContextMenuChoice() override {
    tree_->Unbind(wxEVT_MENU_OPEN, &ContextMenuChoice::OnOpen, this);
  }
  bool Choose(const wxTreeItemId& node) {
    tree_->SelectItem(node);
    tree_->SetFocus();
    wxKeyEvent key(wxEVT_CHAR);
    key.m_keyCode = WXK_MENU;
    key.SetEventObject(tree_);
    tree_->GetEventHandler()->ProcessEvent(key);
    return chosen_;
  }
  // The same, opened by a right click on the node's text.
  bool ChooseByRightClick(const wxTreeItemId& node) {
    wxRect text;
    if (!tree_->GetBoundingRect(node, text, true)) return false;
    wxMouseEvent click(wxEVT_RIGHT_DOWN);
    click.SetPosition(text.GetPosition() + text.GetSize() / 2);
    click.m_rightDown = true;
    click.SetEventObject(tree_);
    tree_->GetEventHandler()->ProcessEvent(click);
    return chosen_;
  }
  void Notify() override {
    using Activate = void (*)(void*, void*, int);
    using Deactivate = void (*)(void*);
    const auto activate =
        reinterpret_cast<Activate>(dlsym(RTLD_DEFAULT, "gtk_menu_shell_activate_item"));
    const auto close =
        reinterpret_cast<Deactivate>(dlsym(RTLD_DEFAULT, "gtk_menu_shell_deactivate"));
    wxMenuItem* item = menu_ ? menu_->FindItem(menu_->FindItem(label_)) : nullptr;
    if (!activate || !close || !item) {
      if (++ticks_ < 100) return;
      ADD_FAILURE() << "no item " << label_.utf8_str() << " in the context menu";
      Stop();
      if (close && menu_) close(menu_->m_menu);
      return;
    }
    Stop();
    chosen_ = true;
    activate(menu_->m_menu, item->GetMenuItem(), 1);  // and the menu closes
  }

 private:
  void OnOpen(wxMenuEvent& event) {
    menu_ = event.GetMenu();
    if (menu_ && !IsRunning()) Start(20);
    event.Skip();
  }
  wxTreeCtrl* tree_;
  wxString label_;
  wxMenu* menu_ = nullptr;
  int ticks_ = 0;
  bool chosen_ = false;
};

}  // namespace ostrix::test
