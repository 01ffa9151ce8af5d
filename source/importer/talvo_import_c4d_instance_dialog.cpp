/*
 * Runs the dialog that lets the user choose, per library group of the index tables, whether it is
 * imported as objects, as instances, and with locked sources. initValues builds one host node per
 * group under a root node, whose container holds the row's values, and mirrors them into AcObjNode
 * items linked through ListObj lists and kept in items_ sorted by node address for findItem.
 * FunctionObj answers the tree view's callbacks from those items, hands toggle clicks to the
 * dialog's toggle and posts kEventSortRows, which coreMessage answers with sortRows and a redraw.
 * confirm writes the toggles back into the library groups and counts the chosen ones.
 */
#include "talvo_import_c4d_instance_dialog.h"

#include <algorithm>

#include "host/memory.h"
#include "host/plugins.h"
#include "host/resource.h"
#include "host/scene.h"
#include "host/ui.h"
#include "host/userarea.h"
#include "talvo_import_c4d_command.h"
#include "talvo_import_c4d_dialog.h"
#include "talvo_import_c4d_guard.h"
#include "talvo_import_c4d_message.h"
#include "talvo_import_c4d_tables.h"
#include "talvo_import_c4d_tag_noupdate.h"

namespace talvo {
namespace {

// The class type whose rows show the left type icon.
constexpr int32_t kLampClassType = 6;

// Columns in display order with their kind, width and header text.
struct ColumnSpec {
  int32_t id;
  int32_t kind;
  int32_t width;
  // A string resource id: both createLayout and drawHeaderCell load it with host::loadString.
  int32_t headerString;
};
// createLayout lays the columns out in this array's order; the tree name column is the only one of
// the tree kind.
constexpr ColumnSpec kColumns[] = {
    {kColumnObjects, host::kTreeColumnUser, 20, 20101},   {kColumnInstances, host::kTreeColumnUser, 20, 20102},
    {kColumnLocked, host::kTreeColumnUser, 20, 20103},    {kColumnTreeName, host::kTreeColumnTree, 170, 20104},
    {kColumnType, host::kTreeColumnUser, 20, 20105},      {kColumnCount, host::kTreeColumnUser, 50, 20106},
};

// The row key a column sorts by; 0 for the name.
int32_t sortKey(int32_t column) {
  // The key read from each row's container by sortRows; 0 makes it compare the item names only.
  // The type column sorts by the row's class value.
  switch (column) {
    case kColumnObjects: return kRowObjects;
    case kColumnInstances: return kRowInstances;
    case kColumnLocked: return kRowLocked;
    case kColumnType: return kRowClass;
    case kColumnCount: return kRowCount;
    default: return 0;
  }
}

// The width of "8888" in the host's font: the smallest name and count columns, and the
// line height less 4.
int32_t digitsWidth() { return host::TreeDrawInfo::textWidth("8888"); }

// The tree view hands items over as void*; they are the AcObjNode items made by buildRows and
// mirror. Row values live in the node's container, so setValue writes through getDataInstance
// while value only reads.
AcObjNode* itemOf(void* p) { return static_cast<AcObjNode*>(p); }
int32_t value(const AcObjNode* item, int32_t key) { return item->node->getData().getInt32(key); }
void setValue(AcObjNode* item, int32_t key, int32_t v) { item->node->getDataInstance().setInt32(key, v); }
bool isOn(const AcObjNode* item, int32_t key) { return value(item, key) == kToggleOn; }
bool isSelectedRow(const AcObjNode* item) { return item->node->getBit(host::kBitTreeViewSelected); }

}  // namespace

// Links the item in at the tail and records this list as its owner. first changes only when the
// list was empty, so an empty list has both first and last null.
void ListObj::append(AcObjNode* item) {
  item->list = this;
  item->prev = last;
  item->next = nullptr;
  if (last) {
    last->next = item;
  } else {
    first = item;
  }
  last = item;
}

// --- callbacks -----------------------------------------------------------------------

void* FunctionObj::getFirst(void* root, void*) { return itemOf(root)->children.first; }
// Group nodes are made directly under the root node and get no children, so only the root item has
// a child list here.
void* FunctionObj::getDown(void*, void*, void* item) { return itemOf(item)->children.first; }
void* FunctionObj::getNext(void*, void*, void* item) { return itemOf(item)->next; }
void* FunctionObj::getPred(void*, void*, void* item) { return itemOf(item)->prev; }

int32_t FunctionObj::getColumnWidth(void*, void*, void*, int32_t column) {
  return column == kColumnTreeName || column == kColumnCount ? digitsWidth() : 0;
}

int32_t FunctionObj::getLineHeight(void*, void*, void*, int32_t) { return digitsWidth() + 4; }

// The last argument to icon is true whenever the row's toggle is not on. The locked icon counts as
// on only when both instances and locked are on, so a locked value is not shown on a row that is
// not imported as instances.
void FunctionObj::drawCell(void*, void*, void* p, int32_t column, host::TreeDrawInfo& draw) {
  const AcObjNode* item = itemOf(p);
  switch (column) {
    case kColumnObjects: draw.icon(host::kObjectNull, draw.x, draw.y, !isOn(item, kRowObjects)); break;
    case kColumnInstances: draw.icon(host::kObjectInstance, draw.x, draw.y, !isOn(item, kRowInstances)); break;
    case kColumnLocked:
      draw.icon(kTagNoUpdate, draw.x, draw.y, !(isOn(item, kRowInstances) && isOn(item, kRowLocked)));
      break;
    case kColumnType:
      draw.icon(value(item, kRowClass) == kLampClassType ? kIconTypeLeft : kIconTypeRight, draw.x, draw.y, false);
      break;
    case kColumnCount:
      draw.text(host::int32ToString(value(item, kRowCount)), isSelectedRow(item) ? host::kColorTextSelected : host::kColorText,
                draw.x, draw.y);
      break;
    default: break;
  }
}

// Fills the cell, writes the header text of the matching column (the tree name column with the
// same leading space as in createLayout), then draws a bevel: light top and left edges, dark right
// and bottom edges.
bool FunctionObj::drawHeaderCell(void*, void*, int32_t column, host::TreeDrawInfo& draw) {
  const int32_t right = draw.x + draw.width - 1, bottom = draw.y + draw.height - 1;
  draw.fill(host::kColorBackground, draw.x, draw.y, right, bottom);
  for (size_t c = 0; c < std::size(kColumns); ++c) {
    if (kColumns[c].id != column) continue;
    const host::String text = host::loadString(kColumns[c].headerString);
    draw.text(column == kColumnTreeName ? " " + text : text, host::kColorText, draw.x + 4, draw.y);
  }
  draw.line(host::kColorEdgeLight, draw.x, draw.y, right, draw.y);
  draw.line(host::kColorEdgeLight, draw.x, draw.y, draw.x, bottom);
  draw.line(host::kColorEdgeDark, right, draw.y, right, bottom);
  draw.line(host::kColorEdgeDark, draw.x, bottom, right, bottom);
  return true;
}

bool FunctionObj::isSelected(void*, void*, void* item) { return isSelectedRow(itemOf(item)); }
bool FunctionObj::isOpened(void*, void*, void* item) { return itemOf(item)->opened; }
host::String FunctionObj::getName(void*, void*, void* item) { return itemOf(item)->name; }
void FunctionObj::open(void*, void*, void* item, bool opened) { itemOf(item)->opened = opened; }

// kSelectNew clears every row's bit first; kSelectSub clears only the item's bit; any other mode
// adds the item. Selection is kept as a node bit, so exchange in sortRows must move it along with
// the contents.
void FunctionObj::select(void* root, void*, void* item, int32_t mode) {
  if (mode == host::kSelectNew) {
    for (AcObjNode* row = itemOf(root)->children.first; row; row = row->next)
      row->node->delBit(host::kBitTreeViewSelected);
  }
  if (mode == host::kSelectSub) {
    itemOf(item)->node->delBit(host::kBitTreeViewSelected);
  } else {
    itemOf(item)->node->setBit(host::kBitTreeViewSelected);
  }
  host::eventAdd();
}

// No context menu: the tree view's own two entries go.
void FunctionObj::createContextMenu(void*, void*, void*, int32_t, host::Container& menu) {
  menu.remove(host::kTreeMenuExpand);
  menu.remove(host::kTreeMenuCollapse);
}

// Only the column that sortRows uses shows an arrow.
int32_t FunctionObj::getHeaderSortArrow(void* root, void*, int32_t column) {
  const ListObj& rows = itemOf(root)->children;
  return rows.sortColumn == column ? rows.sortDirection : host::kSortNone;
}

// Only left clicks in the three toggle columns are handled; false leaves the click to the tree
// view. The sort event follows because a toggled value can move the row when the list is sorted by
// that column.
bool FunctionObj::mouseDown(void*, void*, void* item, int32_t column, bool rightButton) {
  if (rightButton || (column != kColumnObjects && column != kColumnInstances && column != kColumnLocked))
    return false;
  dialog_.toggle(itemOf(item), column);
  host::specialEventAdd(kEventSortRows);
  return true;
}

// Swaps the mode of the row. A row with instances on gets objects on, instances off and locked
// unavailable; any other row gets objects off, instances on and locked on.
bool FunctionObj::doubleClick(void*, void*, void* p, int32_t) {
  AcObjNode* item = itemOf(p);
  const bool instances = isOn(item, kRowInstances);
  setValue(item, kRowObjects, instances ? kToggleOn : kToggleOff);
  setValue(item, kRowInstances, instances ? kToggleOff : kToggleOn);
  setValue(item, kRowLocked, instances ? kToggleUnavailable : kToggleOn);
  return true;
}

// A second click on the sort column reverses the direction; a click on another column keeps the
// current direction, or starts ascending when there was none.
bool FunctionObj::headerClick(void* root, void*, int32_t column, int32_t clicks, bool rightButton) {
  if (clicks != 1 || rightButton) return false;
  ListObj& rows = itemOf(root)->children;
  if (rows.sortColumn == column) {
    rows.sortDirection = rows.sortDirection == host::kSortAscending ? host::kSortDescending : host::kSortAscending;
  } else {
    rows.sortColumn = column;
    if (rows.sortDirection == host::kSortNone) rows.sortDirection = host::kSortAscending;
  }
  host::specialEventAdd(kEventSortRows);
  return true;
}

// --- the dialog ----------------------------------------------------------------------

cDlgInstance::cDlgInstance(IndexTables& tables) : tables_(tables), functions_(*this) {
  // The pointer is normal while the dialog exists; the destructor sets it to busy.
  host::setMousePointer(host::kPointerNormal);
}

cDlgInstance::~cDlgInstance() {
  // Items only refer to nodes, so they are deleted before the root node is freed.
  releaseItems();
  host::BaseList2D::free(rootNode_);
  host::setMousePointer(host::kPointerBusy);
}

void cDlgInstance::releaseItems() {
  for (AcObjNode* item : items_) host::deleteObject(item);
  // rootItem_ is items_[0], so it was deleted in the loop; nulling it makes command and
  // coreMessage skip their row work.
  items_.release();
  rootItem_ = nullptr;
}

bool cDlgInstance::createLayout() {
  return guardEntry("instance dialog", false, [&] {
    // A missing resource or tree gadget fails the layout.
    if (!loadDialogResource(kInstanceDialogResource) || !findGadget(kGadgetInstanceTree)) return false;
    host::TreeColumn columns[std::size(kColumns)];
    for (size_t c = 0; c < std::size(kColumns); ++c) columns[c] = {kColumns[c].id, kColumns[c].kind, kColumns[c].width};
    treeSetLayout(kGadgetInstanceTree, columns);
    for (const ColumnSpec& c : kColumns) {
      const host::String text = host::loadString(c.headerString);
      treeSetHeaderText(kGadgetInstanceTree, c.id, c.id == kColumnTreeName ? " " + text : text);
    }
    warning_.loadPicture("Talvo_warning.tif");
    attachUserArea(kGadgetWarning, warning_);
    return true;
  });
}

bool cDlgInstance::initValues() {
  return guardEntry("instance dialog", false, [&] {
    // A missing tree gadget is no failure here; setupFailed_ records whether the rows or the tree
    // root could not be set.
    if (!findGadget(kGadgetInstanceTree)) return true;
    setupFailed_ = !buildRows() || !treeSetRoot(kGadgetInstanceTree, rootItem_, &functions_, nullptr);
    return !setupFailed_;
  });
}

// The root node and one node per library group, then their items.
bool cDlgInstance::buildRows() {
  rootNode_ = host::BaseList2D::alloc(kObjectNodeId);
  if (!rootNode_) return false;
  host::Container& root = rootNode_->getDataInstance();
  root.setInt32(kRowIsRoot, 1);
  root.setInt32(kRowGroup, 0);
  for (int32_t key : {kRowObjects, kRowInstances, kRowLocked}) root.setInt32(key, kToggleRoot);
  root.setString(kRowName, "Root");
  root.setInt32(kRowClass, 0);
  // The root's count is the number of library groups, and its toggles all hold kToggleRoot.
  root.setInt32(kRowCount, int32_t(tables_.libraryGroups.size()));
  for (size_t i = 0; i < tables_.libraryGroups.size(); ++i) {
    const LibraryGroup& g = tables_.libraryGroups[i];
    host::BaseList2D* node = host::BaseList2D::alloc(kObjectNodeId);
    if (!node) return false;
    host::Container& row = node->getDataInstance();
    row.setInt32(kRowIsRoot, 0);
    row.setInt32(kRowGroup, int32_t(i));
    row.setInt32(kRowObjects, g.asObjects ? kToggleOn : kToggleOff);
    row.setInt32(kRowInstances, g.asInstances ? kToggleOn : kToggleOff);
    // Encodes 2 for locked sources plus 1 for instances: a group with locked sources and no
    // instances stores 2, one with both stores 3.
    row.setInt32(kRowLocked, (g.sourcesLocked ? 2 : 0) + (g.asInstances ? 1 : 0));
    row.setString(kRowName, g.name);
    row.setInt32(kRowClass, g.classIndex);
    row.setInt32(kRowCount, g.memberCount);
    node->insertUnderLast(rootNode_);
  }
  // Items from an earlier build are deleted before new ones are made.
  releaseItems();
  rootItem_ = host::newObject<AcObjNode>();
  if (!rootItem_ || !items_.append()) {
    host::deleteObject(rootItem_);
    return false;
  }
  items_[0] = rootItem_;
  rootItem_->node = rootNode_;
  rootItem_->name = "Root";
  if (!mirror(rootNode_, rootItem_)) return false;
  // Orders items by node address with std::less, which gives a total order on pointers, so
  // findItem can binary search; the linked row order is not touched.
  std::sort(items_.begin(), items_.end(), [](const AcObjNode* a, const AcObjNode* b) {
    return std::less<const host::BaseList2D*>()(a->node, b->node);
  });
  return true;
}

// Items for the children of a node, appended to its item's list, and so on down.
bool cDlgInstance::mirror(host::BaseList2D* node, AcObjNode* item) {
  // Depth first: each new item is stored in items_ and appended to its parent's child list in node
  // order. On failure, items already stored stay in items_ and are deleted by releaseItems.
  for (host::BaseList2D* child = node->getDown(); child; child = child->getNext()) {
    AcObjNode* c = host::newObject<AcObjNode>();
    if (!c) return false;
    AcObjNode** slot = items_.append();
    if (!slot) {
      host::deleteObject(c);
      return false;
    }
    *slot = c;
    c->node = child;
    c->name = child->getData().getString(kRowName);
    item->children.append(c);
    if (!mirror(child, c)) return false;
  }
  return true;
}

// The item of a node: a binary search over the items sorted by node, the first of equals.
AcObjNode* cDlgInstance::findItem(const host::BaseList2D* node) const {
  const auto it = std::lower_bound(items_.begin(), items_.end(), node, [](const AcObjNode* a, const host::BaseList2D* n) {
    return std::less<const host::BaseList2D*>()(a->node, n);
  });
  // Null when no item refers to the node.
  return it != items_.end() && (*it)->node == node ? *it : nullptr;
}

void cDlgInstance::toggle(AcObjNode* clicked, int32_t column) {
  // The selected rows, found from their nodes; each is deselected once changed.
  auto eachSelected = [&](auto apply) {
    for (host::BaseList2D* node = rootNode_->getDown(); node; node = node->getNext()) {
      AcObjNode* row = node->getBit(host::kBitTreeViewSelected) ? findItem(node) : nullptr;
      if (!row) continue;
      apply(row);
      node->delBit(host::kBitTreeViewSelected);
    }
  };
  // Objects: the new value is the inverse of the clicked row's. Turning objects on also turns
  // instances off and makes locked unavailable; turning it off leaves both as they were. The same
  // change goes to every selected row.
  if (column == kColumnObjects) {
    const int32_t v = isOn(clicked, kRowObjects) ? kToggleOff : kToggleOn;
    auto apply = [v](AcObjNode* row) {
      setValue(row, kRowObjects, v);
      if (v == kToggleOn) {
        setValue(row, kRowInstances, kToggleOff);
        setValue(row, kRowLocked, kToggleUnavailable);
      }
    };
    apply(clicked);
    eachSelected(apply);
  } else if (column == kColumnInstances) {
    // Instances: turning it on turns objects off and keeps locked on only if it was on, otherwise
    // off; turning it off makes locked unavailable. E.g. a row with instances off and locked
    // unavailable ends with objects off, instances on, locked off. The clicked row's resulting
    // values are copied to the selected rows.
    const int32_t v = isOn(clicked, kRowInstances) ? kToggleOff : kToggleOn;
    int32_t locked = kToggleUnavailable;
    if (v == kToggleOn) {
      setValue(clicked, kRowObjects, kToggleOff);
      locked = isOn(clicked, kRowLocked) ? kToggleOn : kToggleOff;
    }
    setValue(clicked, kRowInstances, v);
    setValue(clicked, kRowLocked, locked);
    eachSelected([&](AcObjNode* row) {
      setValue(row, kRowInstances, v);
      if (v == kToggleOn) setValue(row, kRowObjects, kToggleOff);
      setValue(row, kRowLocked, locked);
    });
  } else if (column == kColumnLocked) {
    // Locked: only rows with instances on change.
    const int32_t v = isOn(clicked, kRowLocked) ? kToggleOff : kToggleOn;
    if (isOn(clicked, kRowInstances)) setValue(clicked, kRowLocked, v);
    eachSelected([&](AcObjNode* row) {
      if (isOn(row, kRowInstances)) setValue(row, kRowLocked, v);
    });
  }
}

void cDlgInstance::bulk(int32_t column, int32_t action) {
  // Action 1 turns the column on for every row, 2 off, 3 inverts each row; any other action does
  // nothing. Turning one column on turns the other off; locked is not touched.
  const int32_t own = column == kColumnObjects ? kRowObjects : kRowInstances;
  const int32_t other = column == kColumnObjects ? kRowInstances : kRowObjects;
  if (action < 1 || action > 3) return;
  for (AcObjNode* row = rootItem_->children.first; row; row = row->next) {
    const bool on = action == 1 || (action == 3 && !isOn(row, own));
    setValue(row, own, on ? kToggleOn : kToggleOff);
    if (on) setValue(row, other, kToggleOff);
  }
  redraw();
}

// A bubble sort of the rows by the sort column; rows exchange their contents, not their
// nodes. Equal values keep the names ascending whatever the direction.
void cDlgInstance::sortRows() {
  const ListObj& rows = rootItem_->children;
  // Nothing to do with fewer than two rows, no sort column or no direction.
  if (!rows.first || rows.first == rows.last || rows.sortColumn == 0 || rows.sortDirection == host::kSortNone)
    return;
  const bool descending = rows.sortDirection == host::kSortDescending;
  const int32_t key = sortKey(rows.sortColumn);
  // Ties on a value column fall back to the names in ascending order whatever the direction; the
  // name column itself follows the direction.
  auto outOfOrder = [&](const AcObjNode* a, const AcObjNode* b) {
    if (key == 0) return descending ? a->name < b->name : a->name > b->name;
    const int32_t va = value(a, key), vb = value(b, key);
    if (va == vb) return a->name > b->name;
    return descending ? va < vb : vb < va;
  };
  // Swaps every row key between the two containers (an absent key is written as a default value),
  // then the names and selection bits. Links and the opened state stay with the item, so only what
  // the rows show moves.
  auto exchange = [](AcObjNode* a, AcObjNode* b) {
    host::Container& ca = a->node->getDataInstance();
    host::Container& cb = b->node->getDataInstance();
    for (int32_t k : {kRowIsRoot, kRowGroup, kRowObjects, kRowInstances, kRowLocked, kRowName, kRowClass, kRowCount}) {
      const host::HostValue* va = ca.getValue(k);
      const host::HostValue* vb = cb.getValue(k);
      const host::HostValue keepA = va ? *va : host::HostValue();
      ca.setValue(k, vb ? *vb : host::HostValue());
      cb.setValue(k, keepA);
    }
    std::swap(a->name, b->name);
    const bool selectedA = a->node->getBit(host::kBitTreeViewSelected);
    const bool selectedB = b->node->getBit(host::kBitTreeViewSelected);
    selectedB ? a->node->setBit(host::kBitTreeViewSelected) : a->node->delBit(host::kBitTreeViewSelected);
    selectedA ? b->node->setBit(host::kBitTreeViewSelected) : b->node->delBit(host::kBitTreeViewSelected);
  };
  // Each pass carries the greatest remaining row to end, and end steps back one row. For names C,
  // A, B sorted ascending, the first pass gives A, B, C and the second pass exchanges nothing and
  // stops.
  for (AcObjNode* end = rows.last; end && end != rows.first; end = end->prev) {
    bool exchanged = false;
    for (AcObjNode* a = rows.first; a != end; a = a->next) {
      if (outOfOrder(a, a->next)) {
        exchange(a, a->next);
        exchanged = true;
      }
    }
    if (!exchanged) break;
  }
}

void cDlgInstance::confirm() {
  int32_t chosen = 0;
  // Rows are read from the nodes; because sorting moved contents between nodes, kRowGroup maps
  // each one back to its library group. Indices outside the table are skipped.
  for (host::BaseList2D* node = rootNode_ ? rootNode_->getDown() : nullptr; node; node = node->getNext()) {
    const host::Container& row = node->getData();
    const int32_t index = row.getInt32(kRowGroup);
    if (index < 0 || size_t(index) >= tables_.libraryGroups.size()) continue;
    LibraryGroup& g = tables_.libraryGroups[size_t(index)];
    g.asObjects = row.getInt32(kRowObjects) == kToggleOn;
    g.asInstances = row.getInt32(kRowInstances) == kToggleOn;
    // A locked value that is off or unavailable becomes false.
    g.sourcesLocked = row.getInt32(kRowLocked) == kToggleOn;
    // Counts the groups imported as objects, as instances or both.
    if (g.asObjects || g.asInstances) ++chosen;
  }
  tables_.chosenGroupCount = chosen;
  close(true);
}

bool cDlgInstance::command(int32_t id, const host::Container& message) {
  return guardEntry("instance dialog", false, [&] {
    switch (id) {
      case host::kDialogOk:
      case kGadgetConfirm:
        confirm();
        break;
      case host::kDialogCancel:
      case kGadgetCancel:
        close(false);
        break;
      case kGadgetAllObjects:
      case kGadgetAllInstances:
        if (rootItem_) {
          const host::HostValue* action = message.getValue(host::kActionValue);
          // A message without an action value passes 0, which bulk ignores.
          bulk(id == kGadgetAllObjects ? kColumnObjects : kColumnInstances, action ? action->getInt32() : 0);
        }
        break;
      default:
        break;
    }
    return true;
  });
}

bool cDlgInstance::coreMessage(int32_t id, const host::Container& message) {
  return guardEntry("instance dialog", false, [&] {
    // The sort event is posted by mouseDown and headerClick; the rows are sorted only while the
    // root item exists.
    if (id == kEventSortRows && rootItem_) {
      sortRows();
      redraw();
    }
    return true;
  });
}

}  // namespace talvo
