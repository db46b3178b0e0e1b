/*
 * Keeps, per box-table record, the tree handles of its box, CPU and element nodes, and maps a
 * handle back to its record; the table is cleared before a rebuild, filled one record at a time,
 * then searched.
 */
#include "app/tree_items.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace ostrix {

namespace {

std::array<TreeItems, kBoxTableSize> g_items;

}  // namespace

void BoxTableClearTreeItems() { g_items.fill(TreeItems{}); }

void BoxTableFindTreeItem(TreeItemHandle item, int& index, int& element, bool& cpuNode) {
  index = -1;
  element = -1;
  cpuNode = false;
  // Empty slots hold nullptr, so without this a null handle would match the first unused record.
  if (item == nullptr) return;
  for (int i = 0; i < kBoxTableSize; ++i) {
    const TreeItems& nodes = g_items[i];
    if (nodes.boxItem == item) {
      index = i;
      return;
    }
    if (nodes.cpuItem == item) {
      index = i;
      cpuNode = true;
      return;
    }
    for (int j = 0; j < kMaxElements; ++j) {
      if (nodes.elementItems[j] == item) {
        index = i;
        element = j;
        return;
      }
    }
  }
}

void BoxTableSetTreeItems(int index, TreeItemHandle boxItem, TreeItemHandle cpuItem,
                          const TreeItemHandle (&elements)[kMaxElements]) {
  if (index < 0 || index >= kBoxTableSize) return;
  TreeItems& nodes = g_items[index];
  nodes.boxItem = boxItem;
  nodes.cpuItem = cpuItem;
  std::copy(std::begin(elements), std::end(elements), std::begin(nodes.elementItems));
}

}  // namespace ostrix
