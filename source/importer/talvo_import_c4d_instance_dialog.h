// The instance dialog: one row per library part that is placed several times, with three
// toggles each (as objects, as instances, sources kept from updates), set by clicks on the
// row's cells, for all rows at once, or by a double click; the rows sort by any column.
// The rows are host nodes of the plug-in's node type, mirrored by the tree view's items.
#pragma once

#include <cstdint>

#include "common/array.h"
#include "host/dialog.h"
#include "host/listnode.h"
#include "host/treeview.h"
#include "talvo_import_c4d_header.h"

namespace talvo {

class IndexTables;

constexpr int32_t kInstanceDialogResource = 20000;

// Gadgets of the instance dialog.
constexpr int32_t kGadgetWarning = 20001;
constexpr int32_t kGadgetInstanceTree = 20002;
constexpr int32_t kGadgetAllObjects = 20003;    // action 1 all on, 2 all off, 3 each turned
constexpr int32_t kGadgetAllInstances = 20004;  // the same for the instance column

// Columns.
constexpr int32_t kColumnObjects = 0x636F626A;    // 'cobj'
constexpr int32_t kColumnInstances = 0x63696E73;  // 'cins'
constexpr int32_t kColumnLocked = 0x63757064;     // 'cupd'
constexpr int32_t kColumnTreeName = 0x6E616D65;   // 'name'
constexpr int32_t kColumnType = 0x74797065;       // 'type'
constexpr int32_t kColumnCount = 0x636E7430;      // 'cnt0'

// Keys of a row node's container, and the toggles' values.
constexpr int32_t kRowIsRoot = 1;
constexpr int32_t kRowGroup = 2;
constexpr int32_t kRowObjects = 10;
constexpr int32_t kRowInstances = 11;
constexpr int32_t kRowLocked = 12;
constexpr int32_t kRowName = 13;
constexpr int32_t kRowClass = 14;
constexpr int32_t kRowCount = 15;
constexpr int32_t kToggleOn = 3;
constexpr int32_t kToggleOff = 1;
constexpr int32_t kToggleUnavailable = 0;
constexpr int32_t kToggleRoot = 8;

// The special event that sorts and redraws the rows.
constexpr int32_t kEventSortRows = 604;

struct AcObjNode;

// A list of tree-view items with its sort state: the children of an item.
struct ListObj {
  AcObjNode* first = nullptr;
  AcObjNode* last = nullptr;
  int32_t sortDirection = host::kSortNone;
  int32_t sortColumn = 0;

  void append(AcObjNode* item);
};

// A tree-view item: one row node (or the root), in its parent's list.
struct AcObjNode {
  AcObjNode* next = nullptr;
  AcObjNode* prev = nullptr;
  ListObj* list = nullptr;
  ListObj children;
  host::BaseList2D* node = nullptr;
  bool opened = true;
  host::String name;
};

class cDlgInstance;

// The tree view's callbacks, working on the dialog's items and nodes.
class FunctionObj : public host::TreeViewFunctions {
 public:
  explicit FunctionObj(cDlgInstance& dialog) : dialog_(dialog) {}

  void* getFirst(void* root, void* userData) override;
  void* getDown(void* root, void* userData, void* item) override;
  void* getNext(void* root, void* userData, void* item) override;
  void* getPred(void* root, void* userData, void* item) override;
  int32_t getColumnWidth(void* root, void* userData, void* item, int32_t column) override;
  int32_t getLineHeight(void* root, void* userData, void* item, int32_t column) override;
  void drawCell(void* root, void* userData, void* item, int32_t column, host::TreeDrawInfo& draw) override;
  bool drawHeaderCell(void* root, void* userData, int32_t column, host::TreeDrawInfo& draw) override;
  bool isSelected(void* root, void* userData, void* item) override;
  bool isOpened(void* root, void* userData, void* item) override;
  host::String getName(void* root, void* userData, void* item) override;
  intptr_t getId(void* root, void* userData, void* item) override { return intptr_t(item); }
  int32_t getDragType(void* root, void* userData, void* item) override { return -1; }
  void open(void* root, void* userData, void* item, bool opened) override;
  void select(void* root, void* userData, void* item, int32_t mode) override;
  int32_t acceptDragObject(void* root, void* userData, void* item) override { return 0; }
  void insertObject(void* root, void* userData, void* item) override {}
  void createContextMenu(void* root, void* userData, void* item, int32_t column, host::Container& menu) override;
  int32_t getHeaderSortArrow(void* root, void* userData, int32_t column) override;
  bool mouseDown(void* root, void* userData, void* item, int32_t column, bool rightButton) override;
  bool doubleClick(void* root, void* userData, void* item, int32_t column) override;
  bool headerClick(void* root, void* userData, int32_t column, int32_t clicks, bool rightButton) override;

 private:
  cDlgInstance& dialog_;
};

class cDlgInstance : public host::GeModalDialog {
 public:
  explicit cDlgInstance(IndexTables& tables);
  ~cDlgInstance() override;

  bool createLayout() override;
  bool initValues() override;
  bool command(int32_t id, const host::Container& message) override;
  bool coreMessage(int32_t id, const host::Container& message) override;

  // Whether the dialog could not be set up (its rows want memory the host did not have),
  // as opposed to being cancelled.
  bool setupFailed() const { return setupFailed_; }

 private:
  friend class FunctionObj;

  bool buildRows();
  bool mirror(host::BaseList2D* node, AcObjNode* item);
  AcObjNode* findItem(const host::BaseList2D* node) const;
  void releaseItems();
  void toggle(AcObjNode* clicked, int32_t column);
  void bulk(int32_t column, int32_t action);
  void sortRows();
  void confirm();
  void redraw() { treeRefresh(kGadgetInstanceTree); }

  IndexTables& tables_;
  FunctionObj functions_;
  LogoBmp warning_;
  host::BaseList2D* rootNode_ = nullptr;
  AcObjNode* rootItem_ = nullptr;
  common::Array<AcObjNode*> items_;  // every item, sorted by the node it mirrors
  bool setupFailed_ = false;
};

}  // namespace talvo
