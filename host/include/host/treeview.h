// Tree views: a dialog gadget that shows a tree of the plug-in's own items. The host knows
// nothing of the items; it walks and draws them through the plug-in's TreeViewFunctions
// (first, next, child, name, cells, selection) and reports the person's clicks back to
// them. Cells of user-drawn columns are drawn into an off-screen canvas; the host keeps
// what each drawing showed (icons, dimmed or not, and texts with their colours), which is
// how a person reading the dialog as text sees the tree.
#pragma once

#include <cstdint>
#include <vector>

#include "host/bitmap.h"
#include "host/text.h"
#include "host/values.h"

namespace host {

// Column kinds.
constexpr int32_t kTreeColumnTree = 1;  // the item's name, indented under its parent
constexpr int32_t kTreeColumnUser = 2;  // drawn by the plug-in

struct TreeColumn {
  int32_t id = 0;  // a four-character code such as 'name'
  int32_t kind = kTreeColumnUser;
  int32_t width = 0;  // pixels
};

// Selection changes a click asks for.
constexpr int32_t kSelectNew = 0;
constexpr int32_t kSelectAdd = 1;
constexpr int32_t kSelectSub = 2;

// Sort arrows of a header.
constexpr int32_t kSortNone = 0;
constexpr int32_t kSortAscending = 1;
constexpr int32_t kSortDescending = -1;

// Colour ids of the host's interface used for texts and lines in cells.
constexpr int32_t kColorText = 1003;
constexpr int32_t kColorEdgeLight = 1006;
constexpr int32_t kColorEdgeDark = 1007;
constexpr int32_t kColorTextSelected = 1157;

// The host's font: every character is this many pixels wide.
constexpr int32_t kCharacterWidth = 6;

// What one cell's drawing showed.
struct DrawnItem {
  enum class Kind { icon, text, fill, line } kind = Kind::fill;
  int32_t id = 0;      // the icon's id, or the colour id of a text, fill or line
  bool dimmed = false; // icons
  String text;         // texts
};

// Where a cell is drawn: an area of the tree view's canvas, and the drawing calls.
class TreeDrawInfo {
 public:
  TreeDrawInfo(BaseBitmap* canvas, int32_t x, int32_t y, int32_t width, int32_t height, std::vector<DrawnItem>* out)
      : x(x), y(y), width(width), height(height), canvas_(canvas), out_(out) {}

  const int32_t x, y, width, height;  // the cell's frame in the canvas

  // Fills a rectangle (corners included) with an interface colour.
  void fill(int32_t colorId, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  // A line from (x1, y1) to (x2, y2), horizontal or vertical.
  void line(int32_t colorId, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  // A registered icon at its size with its top-left corner at (x, y); dimmed icons are
  // drawn at a third of their opacity. Nothing for an icon that is not registered.
  void icon(int32_t iconId, int32_t x, int32_t y, bool dimmed);
  // A text in an interface colour with its top-left corner at (x, y).
  void text(const String& text, int32_t colorId, int32_t x, int32_t y);
  // The width the host's font gives a text.
  static int32_t textWidth(const String& text) { return int32_t(text.size()) * kCharacterWidth; }

 private:
  BaseBitmap* canvas_;
  std::vector<DrawnItem>* out_;
};

// The plug-in's side of a tree view. Items are the plug-in's, passed as void*; `root` and
// `userData` are what the plug-in attached the view with.
class TreeViewFunctions {
 public:
  virtual ~TreeViewFunctions() = default;

  virtual void* getFirst(void* root, void* userData) = 0;
  virtual void* getDown(void* root, void* userData, void* item) = 0;
  virtual void* getNext(void* root, void* userData, void* item) = 0;
  virtual void* getPred(void* root, void* userData, void* item) { return nullptr; }
  virtual int32_t getColumnWidth(void* root, void* userData, void* item, int32_t column) { return 0; }
  virtual int32_t getLineHeight(void* root, void* userData, void* item, int32_t column) { return 0; }
  virtual void drawCell(void* root, void* userData, void* item, int32_t column, TreeDrawInfo& draw) {}
  // True when the plug-in drew the header itself.
  virtual bool drawHeaderCell(void* root, void* userData, int32_t column, TreeDrawInfo& draw) { return false; }
  virtual bool isSelected(void* root, void* userData, void* item) { return false; }
  virtual bool isOpened(void* root, void* userData, void* item) { return true; }
  virtual String getName(void* root, void* userData, void* item) = 0;
  virtual intptr_t getId(void* root, void* userData, void* item) { return intptr_t(item); }
  // -1: items cannot be dragged.
  virtual int32_t getDragType(void* root, void* userData, void* item) { return -1; }
  virtual void open(void* root, void* userData, void* item, bool opened) {}
  virtual void select(void* root, void* userData, void* item, int32_t mode) {}
  virtual int32_t acceptDragObject(void* root, void* userData, void* item) { return 0; }
  virtual void insertObject(void* root, void* userData, void* item) {}
  // The context menu: the host fills in its default entries (kTreeMenuEntries), the
  // plug-in may remove them.
  virtual void createContextMenu(void* root, void* userData, void* item, int32_t column, Container& menu) {}
  virtual int32_t getHeaderSortArrow(void* root, void* userData, int32_t column) { return kSortNone; }
  // True when the plug-in handled the click; otherwise the host selects the row.
  virtual bool mouseDown(void* root, void* userData, void* item, int32_t column, bool rightButton) { return false; }
  virtual bool doubleClick(void* root, void* userData, void* item, int32_t column) { return false; }
  virtual bool headerClick(void* root, void* userData, int32_t column, int32_t clicks, bool rightButton) {
    return false;
  }
};

// The host's default context-menu entries of a tree view.
constexpr int32_t kTreeMenuExpand = 900000;
constexpr int32_t kTreeMenuCollapse = 900001;

// A row as the host shows it: its depth, name, selection and each column's drawing.
struct TreeRow {
  void* item = nullptr;
  int32_t depth = 0;
  String name;
  bool selected = false;
  std::vector<std::vector<DrawnItem>> cells;  // one per column, in column order
};

}  // namespace host
