// Dialogs: modal dialogs laid out from the plug-in's dialog resources, with gadgets by id
// holding values and enabled states, and the command callback through which the user's
// actions arrive. The host's user works a dialog the way a person would: it sets a gadget
// and delivers that gadget's command, then presses confirm or cancel.
//
// Dialog resources are "res/dialogs/<id>.json" in the plug-in's resource folder:
//   {"title": "...", "gadgets": [{"id": 12405, "kind": "number", "caption": "Scale"}, ...]}
// with kinds group, static, check, radio, number, angle, integer, text, filename, popup,
// button, userarea, list, treeview. A popup may list its entries with "entries": [[child
// id, "text"], ...]. A radio names its group with "group": <the group's id>; the
// radios of one group are one choice, and choosing one delivers the group's command.
//
// Values by kind: check and radio an integer 0 or 1; number a real within its limits;
// angle a real in radians, which a person sees and types in degrees; integer an integer
// within its limits; popup the child id of the chosen entry; text and static a string;
// filename a file name; list rows of containers (a text per column key) with a set of
// selected rows. Groups, buttons and user areas hold no value; everything can be enabled
// and disabled.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <vector>

#include "host/filename.h"
#include "host/text.h"
#include "host/treeview.h"
#include "host/values.h"

namespace host {

// Standard command ids of dialog buttons.
constexpr int32_t kDialogOk = 1;
constexpr int32_t kDialogCancel = 2;

enum class GadgetKind {
  group,
  staticText,
  check,
  radio,
  number,
  angle,
  integer,
  text,
  filename,
  popup,
  button,
  userArea,
  list,
  treeView
};

class GeUserArea;


// A list column: its key (a four-character code such as 'name') and what it shows.
constexpr int32_t kListColumnText = 1;
struct ListColumn {
  int32_t key = 0;
  int32_t type = kListColumnText;
};

// The message of a list's command when its selection changed: key 'meva', value 100.
constexpr int32_t kListMessageKey = 0x6D657661;  // 'meva'
constexpr int32_t kListSelectionChanged = 100;

// The key of a command's message that holds the value the person gave.
constexpr int32_t kActionValue = 0;

struct Gadget {
  int32_t id = 0;
  GadgetKind kind = GadgetKind::staticText;
  String caption;
  HostValue value;
  bool enabled = true;
  double minimum = 0.0, maximum = 0.0, step = 0.0;  // numbers, angles, integers; 0 and 0: no limits
  std::vector<std::pair<int32_t, String>> children;  // popup entries: child id, text (-1: separator)
  std::vector<ListColumn> columns;                   // lists
  std::vector<std::pair<int32_t, Container>> rows;   // lists: row id, a value per column key
  std::vector<int32_t> selection;                    // lists: selected row ids, in row order
  GeUserArea* userArea = nullptr;                    // user areas: what draws them
  int32_t group = 0;                                 // radios: the group they choose in
  // Tree views: columns, header texts, the plug-in's root and functions, and the rows as
  // the last drawing showed them.
  std::vector<TreeColumn> treeColumns;
  std::vector<String> treeHeaders;
  void* treeRoot = nullptr;
  void* treeUserData = nullptr;
  TreeViewFunctions* treeFunctions = nullptr;
  std::vector<TreeRow> treeRows;
  Container treeMenu;  // the context menu the last right click offered

  bool hasLimits() const { return minimum != 0.0 || maximum != 0.0; }
};

class GeDialog {
 public:
  virtual ~GeDialog() = default;

  // Called by the host when the dialog opens: build the layout, then show the values.
  virtual bool createLayout() { return true; }
  virtual bool initValues() { return true; }
  // A gadget's command (its value changed or it was pressed).
  virtual bool command(int32_t id, const Container& message) { return true; }
  // True keeps the dialog open when it is asked to close.
  virtual bool askClose() { return false; }

  // Loads a dialog resource of the running plug-in; false when it is missing or damaged.
  bool loadDialogResource(int32_t id);
  void setTitle(const String& title) { title_ = title; }
  const String& getTitle() const { return title_; }
  // Adds a gadget in code; false when the id is taken.
  bool addGadget(int32_t id, GadgetKind kind, const String& caption = {});
  const Gadget* findGadget(int32_t id) const;
  const std::vector<int32_t>& gadgetOrder() const { return order_; }

  // Values. A set fails for a gadget that does not exist; a get gives false then.
  // Numbers are kept within their limits.
  bool setBool(int32_t id, bool value);
  bool getBool(int32_t id, bool& out) const;
  bool setInt32(int32_t id, int32_t value);
  bool getInt32(int32_t id, int32_t& out) const;
  bool setFloat(int32_t id, double value, double minimum = 0.0, double maximum = 0.0, double step = 0.0);
  bool getFloat(int32_t id, double& out) const;
  // An angle in radians, with limits and step in degrees (as a person sees them).
  bool setDegree(int32_t id, double radians, double minimumDegrees, double maximumDegrees, double stepDegrees);
  // An integer with limits.
  bool setInt32Limits(int32_t id, int32_t value, int32_t minimum, int32_t maximum);
  bool setString(int32_t id, const String& value);
  bool getString(int32_t id, String& out) const;
  bool setFilename(int32_t id, const Filename& value);
  bool getFilename(int32_t id, Filename& out) const;
  // Popup entries.
  bool freeChildren(int32_t id);
  bool addChild(int32_t id, int32_t childId, const String& text);

  // List views: columns, rows by id (set again to change one), and the selection.
  bool listSetColumns(int32_t id, std::span<const ListColumn> columns);
  bool listSetItem(int32_t id, int32_t row, const Container& values);
  bool listRemoveAll(int32_t id);
  bool listSetSelection(int32_t id, std::span<const int32_t> rows);
  std::vector<int32_t> listGetSelection(int32_t id) const;
  // The selection without a copy: how many rows are selected, and the nth of them in row
  // order (-1 past the end).
  int32_t listSelectionCount(int32_t id) const;
  int32_t listSelectedRow(int32_t id, int32_t n) const;
  int32_t listRowCount(int32_t id) const;

  // Lets a user area draw the gadget; the dialog does not own it.
  bool attachUserArea(int32_t id, GeUserArea& area);

  // Tree views: the columns with their header texts, the plug-in's tree, and a refresh
  // that walks and draws it again. The dialog does not own the functions.
  bool treeSetLayout(int32_t id, std::span<const TreeColumn> columns);
  bool treeSetHeaderText(int32_t id, int32_t column, const String& text);
  bool treeSetRoot(int32_t id, void* root, TreeViewFunctions* functions, void* userData);
  bool treeRefresh(int32_t id);
  // The rows of the last refresh, in display order.
  const std::vector<TreeRow>& treeRows(int32_t id) const;

  // Core messages while the dialog is open (special events among them).
  virtual bool coreMessage(int32_t id, const Container& message) { return true; }

  void enable(int32_t id, bool enabled);
  bool isEnabled(int32_t id) const;

 protected:
  Gadget* gadget(int32_t id);

 private:
  String title_;
  std::map<int32_t, Gadget> gadgets_;
  std::vector<int32_t> order_;
};

class GeModalDialog : public GeDialog {
 public:
  // Opens the dialog and returns when it is closed: true when it closed confirmed. False
  // at once when the layout cannot be built or the values cannot be set up.
  bool open();
  // Closes with a result unless askClose keeps the dialog open.
  bool close(bool result);
  bool getResult() const { return result_; }
  bool isOpen() const { return open_; }
  // Resource id of the last dialog resource loaded (0 for none), so that the host's user
  // knows which dialog it works.
  int32_t resourceId() const { return resourceId_; }

 protected:
  // For dialogs the host builds in code.
  void setResourceId(int32_t id) { resourceId_ = id; }

 public:

  // The buttons confirm and cancel close the dialog unless a subclass handles them.
  bool command(int32_t id, const Container& message) override;

 private:
  friend class GeDialog;
  bool open_ = false;
  bool result_ = false;
  int32_t resourceId_ = 0;
};

// What a user does in an open dialog: the host calls it once per opening. A user that
// returns without closing the dialog cancels it.
using DialogUser = std::function<void(GeModalDialog& dialog)>;

// The user's actions, applied through the dialog's own command handling: the value goes
// into the gadget as a person would type or pick it, then the gadget's command is
// delivered. An angle is given in degrees; a number must lie within the gadget's limits; a
// popup takes the child id of one of its entries; a radio is chosen with 1 (the others of
// its group go off) and its group's command is delivered. False, with the reason naming the
// gadget in *outError, when the gadget does not exist, is disabled, or does not take the
// value; nothing changes then.
bool userSet(GeModalDialog& dialog, int32_t id, const HostValue& value, String* outError = nullptr);
bool userPress(GeModalDialog& dialog, int32_t id, String* outError = nullptr);
// Selects rows of a list (replacing the selection) and delivers the list's command with
// the selection-changed message.
bool userSelect(GeModalDialog& dialog, int32_t id, const std::vector<int32_t>& rows, String* outError = nullptr);

// A person's clicks in a tree view, by row (display order of the last refresh) and column
// id: a click in a cell (the plug-in's mouseDown; when it does not take it, a left click
// selects the row alone), a selection change (new, add or take away), a double click, a
// click on a header. The tree is refreshed after each. A right click the plug-in does not
// take offers the context menu (kept in the gadget's treeMenu).
bool userTreeClick(GeModalDialog& dialog, int32_t id, int32_t row, int32_t column, bool rightButton = false,
                   String* outError = nullptr);
bool userTreeSelect(GeModalDialog& dialog, int32_t id, int32_t row, int32_t mode, String* outError = nullptr);
bool userTreeDoubleClick(GeModalDialog& dialog, int32_t id, int32_t row, int32_t column, String* outError = nullptr);
bool userTreeHeaderClick(GeModalDialog& dialog, int32_t id, int32_t column, String* outError = nullptr);

// The dialog as a person sees it: its title, then every gadget in layout order with its
// caption, value (angles in degrees, popups with their entries, lists with their rows and
// selection) and whether it is disabled; one gadget per line.
String describeDialog(const GeDialog& dialog);

// The host's text-input dialog: shows the text for editing; true with the edited text
// when the user confirms. Its resource id is kTextInputDialog; the text is gadget
// kTextInputGadget.
constexpr int32_t kTextInputDialog = -1;
constexpr int32_t kTextInputGadget = 1000;
bool renameDialog(String& text);

// The host's file selection for loading a file; false when the user cancels.
bool fileSelectLoad(Filename& outName, const String& title);

}  // namespace host
