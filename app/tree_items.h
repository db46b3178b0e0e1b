// The device tree's nodes of each record of the box table.  The window keeps
// them beside the table, which holds only what the boxes said; a record's
// nodes live as long as the tree that FillTree built, whatever the scan
// thread publishes into the record meanwhile.  Used on the window's thread
// only.
#pragma once

#include "protocol/commands/box_table.h"

namespace ostrix {

// Opaque handle of a node in the device tree (the GUI's item id); 0 = none.
using TreeItemHandle = void*;

struct TreeItems {
  TreeItemHandle boxItem = nullptr;
  TreeItemHandle cpuItem = nullptr;
  TreeItemHandle elementItems[kMaxElements] = {};  // in display order
};

// Forgets every record's nodes (the tree is about to be rebuilt).
void BoxTableClearTreeItems();
// The record, element and CPU flag of a node: index -1, element -1, flag
// false for a node of no record (the root).
void BoxTableFindTreeItem(TreeItemHandle item, int& index, int& element, bool& cpuNode);
// Stores the nodes of record `index`.
void BoxTableSetTreeItems(int index, TreeItemHandle boxItem, TreeItemHandle cpuItem,
                          const TreeItemHandle (&elements)[kMaxElements]);

}  // namespace ostrix
