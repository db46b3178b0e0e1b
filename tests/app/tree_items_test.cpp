/*
 * Checks that BoxTableFindTreeItem maps a tree handle back to the record index, element and CPU
 * flag that BoxTableSetTreeItems stored, and that it finds nothing (index -1) once
 * BoxTableClearTreeItems has run.
 */
#include "app/tree_items.h"

#include <gtest/gtest.h>

using namespace ostrix;

TEST(TreeItems, FindTheRecordElementAndCpuFlagOfANode) {
  int items[4];
  TreeItemHandle elements[kMaxElements] = {};
  elements[3] = &items[3];
  BoxTableSetTreeItems(5, &items[0], &items[1], elements);
  struct {
    TreeItemHandle item;
    int index, element;
    bool cpu;
  } cases[] = {
      {&items[0], 5, -1, false}, {&items[1], 5, -1, true},
      {&items[3], 5, 3, false},  {&items[2], -1, -1, false},  // the root, or any node of no box
      {nullptr, -1, -1, false},
  };
  for (const auto& c : cases) {
    // The outputs start at 99 and true, so each check shows that the lookup wrote every output,
    // including the -1 and false of a miss.
    int index = 99, element = 99;
    bool cpu = true;
    BoxTableFindTreeItem(c.item, index, element, cpu);
    EXPECT_EQ(index, c.index);
    EXPECT_EQ(element, c.element);
    EXPECT_EQ(cpu, c.cpu);
  }
  BoxTableClearTreeItems();
  int index, element;
  bool cpu;
  BoxTableFindTreeItem(&items[0], index, element, cpu);
  EXPECT_EQ(index, -1);
}
