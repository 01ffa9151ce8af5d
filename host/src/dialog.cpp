/*
 * Carries a dialog's gadgets from its JSON resource or from code, through the values a plug-in
 * sets and reads, and plays the person's side of a modal dialog as text. Gadgets sit in a map by
 * id while order_ keeps the order they were added, which radio groups and describeDialog follow.
 * open runs createLayout, initValues and the user areas' first drawing, then hands the dialog to
 * the installed DialogUser. Its calls (userSet, userPress, userSelect and the tree actions) check
 * the gadget, store the value, send command, and deliver queued dialog events. Tree views are
 * walked and drawn again after each tree action, and describeDialog turns the whole dialog into
 * lines of text.
 */
#include "host/dialog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <numbers>

#include "host/app.h"
#include "host/treeview.h"
#include "host/userarea.h"
#include "state.h"
#include "value_json.h"

namespace host {
namespace {

// The dialog user and the file-selection answer installed through app::. Without a user, open
// closes the dialog at once as cancelled; without an answer, fileSelectLoad returns false.
struct DialogHost {
  DialogUser user;
  std::function<bool(Filename&, const String&)> fileSelection;
};

DialogHost& dialogHost() {
  static DialogHost h;
  return h;
}

// Matches a resource's kind word exactly, case included; an unknown word makes loadDialogResource
// fail.
bool kindFromText(const std::string& text, GadgetKind& out) {
  static const std::pair<const char*, GadgetKind> kKinds[] = {
      {"group", GadgetKind::group},     {"static", GadgetKind::staticText}, {"check", GadgetKind::check},
      {"radio", GadgetKind::radio},     {"number", GadgetKind::number},     {"angle", GadgetKind::angle},
      {"integer", GadgetKind::integer},
      {"text", GadgetKind::text},       {"filename", GadgetKind::filename}, {"popup", GadgetKind::popup},
      {"button", GadgetKind::button},   {"userarea", GadgetKind::userArea}, {"list", GadgetKind::list},
      {"treeview", GadgetKind::treeView}};
  for (const auto& [name, kind] : kKinds) {
    if (text == name) {
      out = kind;
      return true;
    }
  }
  return false;
}

const char* kindName(GadgetKind kind) {
  switch (kind) {
    case GadgetKind::group: return "group";
    case GadgetKind::staticText: return "static";
    case GadgetKind::check: return "check";
    case GadgetKind::radio: return "radio";
    case GadgetKind::number: return "number";
    case GadgetKind::angle: return "angle";
    case GadgetKind::integer: return "integer";
    case GadgetKind::text: return "text";
    case GadgetKind::filename: return "filename";
    case GadgetKind::popup: return "popup";
    case GadgetKind::button: return "button";
    case GadgetKind::userArea: return "userarea";
    case GadgetKind::list: return "list";
    case GadgetKind::treeView: return "treeview";
  }
  // Reached only for a value outside the enum's named kinds.
  return "gadget";
}

constexpr double kDegreesPerRadian = 180.0 / std::numbers::pi;

// A number as a person reads it: up to ten significant digits, no trailing zeros.
String numberText(double v) {
  // %.10g keeps ten significant digits and drops trailing zeros, so 0.1 + 0.2 prints as 0.3.
  // Adding 0.0 turns -0.0 into 0.0, so a negative zero prints as 0.
  char text[40];
  std::snprintf(text, sizeof text, "%.10g", v + 0.0);
  return text;
}

// How a person sees a number gadget's value: angles in degrees.
double shown(const Gadget& g, double v) { return g.kind == GadgetKind::angle ? v * kDegreesPerRadian : v; }

// Names a gadget in refusal texts, as dialog 5: gadget 12 (Size); a dialog that is not modal shows
// 0 as its id.
String gadgetName(const GeDialog& dialog, const Gadget& g) {
  const auto* modal = dynamic_cast<const GeModalDialog*>(&dialog);
  String name = "dialog " + int32ToString(modal ? modal->resourceId() : 0) + ": gadget " + int32ToString(g.id);
  if (!g.caption.empty()) name += " (" + g.caption + ")";
  return name;
}

// Stores the reason only when the caller asked for one and always returns false, so checks can
// return refuse(...) directly.
bool refuse(String* outError, const String& why) {
  if (outError) *outError = why;
  return false;
}

}  // namespace

bool GeDialog::loadDialogResource(int32_t id) {
  // Reads res/dialogs/<id>.json under the plug-in folder; a missing file gives false.
  const Filename path = pluginFolder() + Filename("res") + Filename("dialogs") + Filename(int32ToString(id) + ".json");
  std::ifstream in(path.string());
  if (!in) return false;
  // Exceptions are off, so bad JSON gives a discarded value, which is_object rejects.
  const Json json = Json::parse(in, nullptr, false);
  if (!json.is_object() || !json.contains("gadgets") || !json["gadgets"].is_array()) return false;
  for (const Json& g : json["gadgets"]) {
    GadgetKind kind;
    // A gadget without an integer id or a known kind, or a malformed entry, ends the load with
    // false; gadgets added before it stay in the dialog.
    if (!g.is_object() || !g.contains("id") || !g["id"].is_number_integer() || !g.contains("kind") ||
        !g["kind"].is_string() || !kindFromText(g["kind"].get<std::string>(), kind))
      return false;
    const int32_t gadgetId = g["id"].get<int32_t>();
    // A duplicate id is not added again, so its group and entries go to the gadget that already
    // holds that id.
    addGadget(gadgetId, kind, g.value("caption", std::string()));
    if (g.contains("group") && g["group"].is_number_integer()) gadget(gadgetId)->group = g["group"].get<int32_t>();
    if (g.contains("entries") && g["entries"].is_array()) {
      for (const Json& e : g["entries"]) {
        if (!e.is_array() || e.size() != 2 || !e[0].is_number_integer() || !e[1].is_string()) return false;
        addChild(gadgetId, e[0].get<int32_t>(), e[1].get<std::string>());
      }
    }
  }
  if (json.contains("title") && json["title"].is_string()) title_ = json["title"].get<std::string>();
  // Only modal dialogs keep the resource id; gadgetName and describeDialog show it.
  if (auto* modal = dynamic_cast<GeModalDialog*>(this)) modal->resourceId_ = id;
  return true;
}

bool GeDialog::addGadget(int32_t id, GadgetKind kind, const String& caption) {
  // Ids are unique: a second gadget with a used id is refused.
  if (gadgets_.count(id)) return false;
  Gadget g;
  g.id = id;
  g.kind = kind;
  g.caption = caption;
  gadgets_.emplace(id, std::move(g));
  order_.push_back(id);
  return true;
}

const Gadget* GeDialog::findGadget(int32_t id) const {
  const auto it = gadgets_.find(id);
  return it == gadgets_.end() ? nullptr : &it->second;
}

Gadget* GeDialog::gadget(int32_t id) {
  const auto it = gadgets_.find(id);
  return it == gadgets_.end() ? nullptr : &it->second;
}

bool GeDialog::setBool(int32_t id, bool value) { return setInt32(id, value ? 1 : 0); }

bool GeDialog::getBool(int32_t id, bool& out) const {
  int32_t v = 0;
  if (!getInt32(id, v)) return false;
  out = v != 0;
  return true;
}

bool GeDialog::setInt32(int32_t id, int32_t value) {
  Gadget* g = gadget(id);
  if (!g) return false;
  g->value = HostValue::integer(value);
  return true;
}

bool GeDialog::getInt32(int32_t id, int32_t& out) const {
  const Gadget* g = findGadget(id);
  if (!g) return false;
  // A real value is cut toward zero (2.9 gives 2, -2.9 gives -2); a value of another tag reads as
  // that tag's zero.
  out = g->value.type() == kValueReal ? int32_t(g->value.getReal()) : g->value.getInt32();
  return true;
}

bool GeDialog::setFloat(int32_t id, double value, double minimum, double maximum, double step) {
  Gadget* g = gadget(id);
  if (!g) return false;
  // Limits change only when minimum or maximum is non-zero; otherwise the earlier limits stay and
  // still clamp. After setFloat(id, 5, 0, 10, 1), setFloat(id, 12) stores 10.
  if (minimum != 0.0 || maximum != 0.0) {
    g->minimum = minimum, g->maximum = maximum, g->step = step;
  }
  if (g->minimum != 0.0 || g->maximum != 0.0) value = std::clamp(value, g->minimum, g->maximum);
  g->value = HostValue::real(value);
  return true;
}

bool GeDialog::getFloat(int32_t id, double& out) const {
  const Gadget* g = findGadget(id);
  if (!g) return false;
  out = g->value.type() == kValueInteger ? double(g->value.getInt32()) : g->value.getReal();
  return true;
}

bool GeDialog::setDegree(int32_t id, double radians, double minimumDegrees, double maximumDegrees,
                         double stepDegrees) {
  // Only the limits and step are converted; the value is already in radians. A maximum of 90
  // degrees is stored as pi / 2.
  return setFloat(id, radians, minimumDegrees / kDegreesPerRadian, maximumDegrees / kDegreesPerRadian,
                  stepDegrees / kDegreesPerRadian);
}

bool GeDialog::setInt32Limits(int32_t id, int32_t value, int32_t minimum, int32_t maximum) {
  Gadget* g = gadget(id);
  if (!g) return false;
  // Limits are always replaced, with step 1; limits 0 to 10 with value 15 store 10.
  g->minimum = minimum, g->maximum = maximum, g->step = 1.0;
  g->value = HostValue::integer(std::clamp(value, minimum, maximum));
  return true;
}

bool GeDialog::setString(int32_t id, const String& value) {
  Gadget* g = gadget(id);
  if (!g) return false;
  g->value = HostValue::string(value);
  return true;
}

bool GeDialog::getString(int32_t id, String& out) const {
  const Gadget* g = findGadget(id);
  if (!g) return false;
  // A filename value is read as its path text; getFilename reads a text the other way round.
  out = g->value.type() == kValueFilename ? g->value.getFilename().string() : g->value.getString();
  return true;
}

bool GeDialog::setFilename(int32_t id, const Filename& value) {
  Gadget* g = gadget(id);
  if (!g) return false;
  g->value = HostValue::filename(value);
  return true;
}

bool GeDialog::getFilename(int32_t id, Filename& out) const {
  const Gadget* g = findGadget(id);
  if (!g) return false;
  out = g->value.type() == kValueString ? Filename(g->value.getString()) : g->value.getFilename();
  return true;
}

bool GeDialog::freeChildren(int32_t id) {
  Gadget* g = gadget(id);
  if (!g) return false;
  g->children.clear();
  return true;
}

bool GeDialog::addChild(int32_t id, int32_t childId, const String& text) {
  Gadget* g = gadget(id);
  if (!g) return false;
  // Entries are appended as given; a repeated childId gives a second entry.
  g->children.emplace_back(childId, text);
  return true;
}

bool GeDialog::listSetColumns(int32_t id, std::span<const ListColumn> columns) {
  Gadget* g = gadget(id);
  if (!g || g->kind != GadgetKind::list) return false;
  g->columns.assign(columns.begin(), columns.end());
  return true;
}

bool GeDialog::listSetItem(int32_t id, int32_t row, const Container& values) {
  Gadget* g = gadget(id);
  if (!g || g->kind != GadgetKind::list) return false;
  // A row number already present has its values replaced in place, so rows keep the order of their
  // first setting.
  for (auto& [r, v] : g->rows) {
    if (r == row) {
      v = values;
      return true;
    }
  }
  g->rows.emplace_back(row, values);
  return true;
}

bool GeDialog::listRemoveAll(int32_t id) {
  Gadget* g = gadget(id);
  if (!g || g->kind != GadgetKind::list) return false;
  g->rows.clear();
  g->selection.clear();
  return true;
}

bool GeDialog::listSetSelection(int32_t id, std::span<const int32_t> rows) {
  Gadget* g = gadget(id);
  if (!g || g->kind != GadgetKind::list) return false;
  g->selection.clear();
  // Keeps only numbers that are rows, in the list's row order rather than the order given, each
  // once.
  for (const auto& [r, v] : g->rows)
    if (std::find(rows.begin(), rows.end(), r) != rows.end()) g->selection.push_back(r);
  return true;
}

std::vector<int32_t> GeDialog::listGetSelection(int32_t id) const {
  const Gadget* g = findGadget(id);
  return g ? g->selection : std::vector<int32_t>{};
}

int32_t GeDialog::listSelectionCount(int32_t id) const {
  const Gadget* g = findGadget(id);
  return g ? int32_t(g->selection.size()) : 0;
}

int32_t GeDialog::listSelectedRow(int32_t id, int32_t n) const {
  const Gadget* g = findGadget(id);
  // -1 for an unknown gadget or an n outside the selection.
  return g && n >= 0 && size_t(n) < g->selection.size() ? g->selection[size_t(n)] : -1;
}

int32_t GeDialog::listRowCount(int32_t id) const {
  const Gadget* g = findGadget(id);
  return g ? int32_t(g->rows.size()) : 0;
}

bool GeDialog::attachUserArea(int32_t id, GeUserArea& area) {
  Gadget* g = gadget(id);
  if (!g || g->kind != GadgetKind::userArea) return false;
  g->userArea = &area;
  return true;
}

bool GeDialog::treeSetLayout(int32_t id, std::span<const TreeColumn> columns) {
  Gadget* g = gadget(id);
  if (!g || g->kind != GadgetKind::treeView) return false;
  g->treeColumns.assign(columns.begin(), columns.end());
  // Header texts are reset to empty, one per column, so treeHeaders stays as long as treeColumns;
  // treeSetHeaderText and describeDialog index both by position.
  g->treeHeaders.assign(columns.size(), String());
  return true;
}

bool GeDialog::treeSetHeaderText(int32_t id, int32_t column, const String& text) {
  Gadget* g = gadget(id);
  if (!g || g->kind != GadgetKind::treeView) return false;
  for (size_t c = 0; c < g->treeColumns.size(); ++c) {
    if (g->treeColumns[c].id == column) {
      g->treeHeaders[c] = text;
      return true;
    }
  }
  return false;
}

bool GeDialog::treeSetRoot(int32_t id, void* root, TreeViewFunctions* functions, void* userData) {
  Gadget* g = gadget(id);
  if (!g || g->kind != GadgetKind::treeView) return false;
  g->treeRoot = root;
  g->treeFunctions = functions;
  g->treeUserData = userData;
  // The new root is walked at once, so treeRows matches it before the first action.
  return treeRefresh(id);
}

// Walks the open part of the tree and draws every cell into a canvas of the view's width
// and the rows' height, keeping what each cell showed.
bool GeDialog::treeRefresh(int32_t id) {
  Gadget* g = gadget(id);
  if (!g || g->kind != GadgetKind::treeView) return false;
  g->treeRows.clear();
  TreeViewFunctions* f = g->treeFunctions;
  // A view without functions simply has no rows.
  if (!f) return true;
  void* root = g->treeRoot;
  void* user = g->treeUserData;
  std::vector<std::pair<void*, int32_t>> stack;  // items to visit with their depth
  std::vector<void*> firsts;
  for (void* item = f->getFirst(root, user); item; item = f->getNext(root, user, item)) firsts.push_back(item);
  // Depth first in display order: siblings are pushed in reverse, so the first comes off the stack
  // first, and a row's children are pushed as soon as it is taken, so they come before its next
  // sibling. Top items A and B with A open over A1 give rows A (0), A1 (1), B (0).
  for (auto it = firsts.rbegin(); it != firsts.rend(); ++it) stack.emplace_back(*it, 0);
  // A column is as wide as its layout says, or as the plug-in wants it at the least.
  std::vector<int32_t> widths;
  int32_t width = 0;
  for (const TreeColumn& c : g->treeColumns) {
    // getColumnWidth is asked once per column with a null item, before any row is drawn.
    widths.push_back(std::max(c.width, f->getColumnWidth(root, user, nullptr, c.id)));
    width += widths.back();
  }
  while (!stack.empty()) {
    auto [item, depth] = stack.back();
    stack.pop_back();
    TreeRow row;
    row.item = item;
    row.depth = depth;
    row.name = f->getName(root, user, item);
    row.selected = f->isSelected(root, user, item);
    int32_t height = 0;
    // A row is as tall as its tallest column asks; the canvas is at least 1 x 1, because init
    // refuses a zero size.
    for (const TreeColumn& c : g->treeColumns) height = std::max(height, f->getLineHeight(root, user, item, c.id));
    BaseBitmap* canvas = BaseBitmap::alloc();
    // A canvas that cannot be sized is given back before any drawing.
    if (canvas && !canvas->init(std::max(1, width), std::max(1, height))) BaseBitmap::free(canvas);
    int32_t x = 0;
    for (size_t c = 0; c < g->treeColumns.size(); ++c) {
      std::vector<DrawnItem> cell;
      // Tree columns are not drawn by the plug-in; the host records the row's name as a text in
      // kColorText.
      if (g->treeColumns[c].kind == kTreeColumnTree) {
        cell.push_back({DrawnItem::Kind::text, kColorText, false, row.name});
      } else {
        // Each user column draws in its own slice of the shared canvas, starting at the widths
        // before it: with widths 120 and 80 the second frame starts at x = 120.
        TreeDrawInfo draw(canvas, x, 0, widths[c], height, &cell);
        f->drawCell(root, user, item, g->treeColumns[c].id, draw);
      }
      row.cells.push_back(std::move(cell));
      x += widths[c];
    }
    // The canvas is scratch; only what the cells showed, in row.cells, is kept.
    BaseBitmap::free(canvas);
    g->treeRows.push_back(std::move(row));
    // A closed item's children get no rows.
    if (!f->isOpened(root, user, item)) continue;
    std::vector<void*> children;
    for (void* c = f->getDown(root, user, item); c; c = f->getNext(root, user, c)) children.push_back(c);
    for (auto it = children.rbegin(); it != children.rend(); ++it) stack.emplace_back(*it, depth + 1);
  }
  return true;
}

const std::vector<TreeRow>& GeDialog::treeRows(int32_t id) const {
  // An unknown id gets a shared empty list, so the returned reference stays valid.
  static const std::vector<TreeRow> kNone;
  const Gadget* g = findGadget(id);
  return g ? g->treeRows : kNone;
}

void GeDialog::enable(int32_t id, bool enabled) {
  if (Gadget* g = gadget(id)) g->enabled = enabled;
}

bool GeDialog::isEnabled(int32_t id) const {
  const Gadget* g = findGadget(id);
  return g && g->enabled;
}

bool GeModalDialog::open() {
  // Counts open dialogs for the whole call, on every return path; when the outermost one ends,
  // events still queued are dropped so they cannot reach a later dialog.
  struct Counted {
    Counted() { ++state().openDialogs; }
    ~Counted() {
      if (--state().openDialogs == 0) state().dialogEvents.clear();
    }
  } counted;
  open_ = true;
  result_ = false;
  if (!createLayout()) {
    open_ = false;
    return false;
  }
  // A dialog whose values cannot be set up does not open.
  if (!initValues()) {
    open_ = false;
    return false;
  }
  // The host lays out and draws the user areas at the size they ask for.
  for (int32_t id : gadgetOrder()) {
    const Gadget* g = findGadget(id);
    int32_t width = 0, height = 0;
    if (g->userArea && g->userArea->getMinSize(width, height)) drawUserArea(*g->userArea, width, height);
  }
  // While the user runs, it drives the dialog through userSet, userPress and the like; without
  // one, the dialog is closed below as cancelled.
  if (dialogHost().user) dialogHost().user(*this);
  // A user who walks away cancels.
  if (open_) close(false);
  open_ = false;
  return result_;
}

bool GeModalDialog::close(bool result) {
  if (!open_) return false;
  // askClose returning true keeps the dialog open and its result unchanged.
  if (askClose()) return false;
  result_ = result;
  open_ = false;
  return true;
}

bool GeModalDialog::command(int32_t id, const Container& message) {
  // OK and Cancel close the dialog; any other id is accepted with nothing done.
  if (id == kDialogOk) return close(true);
  if (id == kDialogCancel) return close(false);
  return true;
}

namespace {

// The special events posted since the last action go to the dialog's core messages.
void deliverEvents(GeModalDialog& dialog) {
  auto& events = state().dialogEvents;
  // Each event leaves the queue before delivery, so events that coreMessage posts are handled in
  // the same loop; after the dialog closes the rest are drained unseen.
  while (!events.empty()) {
    auto [id, data] = std::move(events.front());
    events.pop_front();
    if (dialog.isOpen()) dialog.coreMessage(id, data);
  }
}

}  // namespace

// Checks in order: the gadget exists, the dialog is open, the gadget is enabled, then the value
// suits the gadget's kind. A refusal stores nothing and sends nothing. Integer and real values
// count as one number, so 1 and 1.0 both turn a check on.
bool userSet(GeModalDialog& dialog, int32_t id, const HostValue& value, String* outError) {
  const Gadget* g = dialog.findGadget(id);
  if (!g) return refuse(outError, "dialog " + int32ToString(dialog.resourceId()) + ": no gadget " + int32ToString(id));
  const String name = gadgetName(dialog, *g);
  if (!dialog.isOpen()) return refuse(outError, name + ": the dialog is not open");
  if (!g->enabled) return refuse(outError, name + " is disabled");
  const bool numeric = value.type() == kValueInteger || value.type() == kValueReal;
  const double number = value.type() == kValueInteger ? double(value.getInt32()) : numeric ? value.getReal() : 0.0;
  switch (g->kind) {
    case GadgetKind::check:
      if (!numeric || (number != 0.0 && number != 1.0)) return refuse(outError, name + " takes 0 or 1");
      dialog.setInt32(id, int32_t(number));
      break;
    case GadgetKind::radio: {
      if (!numeric || number != 1.0) return refuse(outError, name + " is chosen with 1");
      // A radio outside any group is just set to 1 and reported like other gadgets below.
      if (g->group == 0) {
        dialog.setInt32(id, 1);
        break;
      }
      // Every radio of the group is set to 0 except the chosen one; command goes to the group's
      // id, with the chosen gadget's id under key 0, not to the radio itself.
      for (int32_t other : dialog.gadgetOrder()) {
        const Gadget* o = dialog.findGadget(other);
        if (o->kind == GadgetKind::radio && o->group == g->group) dialog.setInt32(other, other == id ? 1 : 0);
      }
      Container message;
      message.setInt32(0, id);
      dialog.command(g->group, message);
      deliverEvents(dialog);
      return true;
    }
    case GadgetKind::number:
    case GadgetKind::angle:
    case GadgetKind::integer: {
      // NaN and infinities are refused.
      if (!numeric || !std::isfinite(number)) return refuse(outError, name + " takes a number");
      if (g->kind == GadgetKind::integer && number != std::floor(number))
        return refuse(outError, name + " takes a whole number, not " + numberText(number));
      // Limits as the person sees them, with room for the rounding of degrees.
      const double low = shown(*g, g->minimum), high = shown(*g, g->maximum);
      const double slack = 1e-9 * std::max({1.0, std::abs(low), std::abs(high)});
      if (g->hasLimits() && (number < low - slack || number > high + slack))
        return refuse(outError, name + " takes " + numberText(low) + " to " + numberText(high) + ", not " +
                                    numberText(number));
      // Angles are stored back in radians.
      const double stored = g->kind == GadgetKind::angle ? number / kDegreesPerRadian : number;
      if (g->kind == GadgetKind::integer) {
        dialog.setInt32(id, int32_t(number));
      } else {
        // Without limit arguments, setFloat keeps the gadget's limits and clamps to them, so a
        // value within the slack is stored at the limit.
        dialog.setFloat(id, stored);
      }
      break;
    }
    case GadgetKind::popup: {
      // Only entries with non-negative ids can be chosen; describeDialog shows negative ones as
      // ---- lines.
      const bool entry = numeric && std::any_of(g->children.begin(), g->children.end(), [&](const auto& c) {
        return c.first >= 0 && double(c.first) == number;
      });
      if (!entry) return refuse(outError, name + " has no entry " + (numeric ? numberText(number) : value.getString()));
      dialog.setInt32(id, int32_t(number));
      break;
    }
    case GadgetKind::text:
      if (value.type() != kValueString) return refuse(outError, name + " takes a text");
      dialog.setString(id, value.getString());
      break;
    case GadgetKind::filename:
      // A text or a filename is accepted; both are stored as a filename.
      if (value.type() == kValueString) {
        dialog.setFilename(id, Filename(value.getString()));
      } else if (value.type() == kValueFilename) {
        dialog.setFilename(id, value.getFilename());
      } else {
        return refuse(outError, name + " takes a file name");
      }
      break;
    // Groups, static texts, buttons, lists, user areas and tree views take no value.
    default: return refuse(outError, name + " takes no value");
  }
  Container message;
  // The value goes to command as given, not as stored: degrees for an angle.
  message.setValue(kActionValue, value);
  dialog.command(id, message);
  deliverEvents(dialog);
  return true;
}

bool userPress(GeModalDialog& dialog, int32_t id, String* outError) {
  const Gadget* g = dialog.findGadget(id);
  // OK and Cancel can be pressed even when the dialog has no such gadget; any other id must be an
  // enabled gadget.
  const bool standard = id == kDialogOk || id == kDialogCancel;
  if (!dialog.isOpen()) return refuse(outError, "dialog " + int32ToString(dialog.resourceId()) + " is not open");
  if (!standard && !g)
    return refuse(outError, "dialog " + int32ToString(dialog.resourceId()) + ": no gadget " + int32ToString(id));
  if (!standard && !g->enabled) return refuse(outError, gadgetName(dialog, *g) + " is disabled");
  // The message is empty; OK and Cancel close through command, while command is not overridden.
  dialog.command(id, Container());
  deliverEvents(dialog);
  return true;
}

bool userSelect(GeModalDialog& dialog, int32_t id, const std::vector<int32_t>& rows, String* outError) {
  const Gadget* g = dialog.findGadget(id);
  if (!g || g->kind != GadgetKind::list)
    return refuse(outError, "dialog " + int32ToString(dialog.resourceId()) + ": no list " + int32ToString(id));
  const String name = gadgetName(dialog, *g);
  if (!dialog.isOpen()) return refuse(outError, name + ": the dialog is not open");
  if (!g->enabled) return refuse(outError, name + " is disabled");
  // Every row number must exist before anything changes; an empty list is accepted and clears the
  // selection.
  for (int32_t r : rows) {
    if (std::none_of(g->rows.begin(), g->rows.end(), [&](const auto& row) { return row.first == r; }))
      return refuse(outError, name + " has no row " + int32ToString(r));
  }
  dialog.listSetSelection(id, rows);
  Container message;
  message.setInt32(kListMessageKey, kListSelectionChanged);
  dialog.command(id, message);
  deliverEvents(dialog);
  return true;
}

namespace {

// The tree view a person clicks in, and the row's item; false with the reason.
bool treeTarget(GeModalDialog& dialog, int32_t id, int32_t row, Gadget*& outGadget, void*& outItem,
                String* outError) {
  const Gadget* g = dialog.findGadget(id);
  if (!g || g->kind != GadgetKind::treeView || !g->treeFunctions)
    return refuse(outError, "dialog " + int32ToString(dialog.resourceId()) + ": no tree view " + int32ToString(id));
  const String name = gadgetName(dialog, *g);
  if (!dialog.isOpen()) return refuse(outError, name + ": the dialog is not open");
  if (!g->enabled) return refuse(outError, name + " is disabled");
  // Rows are counted in treeRows, the last refresh's display order, so row 0 is the first row
  // shown.
  if (row < 0 || size_t(row) >= g->treeRows.size())
    return refuse(outError, name + " has no row " + int32ToString(row));
  // Gives back the gadget the dialog owns so the action can change it, as userTreeClick does with
  // treeMenu.
  outGadget = const_cast<Gadget*>(g);
  outItem = g->treeRows[size_t(row)].item;
  return true;
}

bool hasColumn(const Gadget& g, int32_t column) {
  return std::any_of(g.treeColumns.begin(), g.treeColumns.end(), [&](const TreeColumn& c) { return c.id == column; });
}

String columnName(int32_t column) {
  String name;
  // Turns a column id into four characters, highest byte first, for refusal texts and headers.
  for (int shift = 24; shift >= 0; shift -= 8) name += char((column >> shift) & 0xFF);
  return name;
}

}  // namespace

namespace {

// The tree drawn again, the events the action posted delivered, and drawn once more for
// what they changed.
void settleTree(GeModalDialog& dialog, int32_t id) {
  // The refresh before delivery lets the events find the rows the action left; the one after picks
  // up what coreMessage changed.
  dialog.treeRefresh(id);
  deliverEvents(dialog);
  dialog.treeRefresh(id);
}

// An action on a row: `act` works on the row's item; false with the reason when there is
// no such row or `act` refuses.
template <class Act>
bool onTreeRow(GeModalDialog& dialog, int32_t id, int32_t row, String* outError, Act act) {
  Gadget* g = nullptr;
  void* item = nullptr;
  // When act refuses, the tree is not refreshed and no events are delivered.
  if (!treeTarget(dialog, id, row, g, item, outError) || !act(*g, item)) return false;
  settleTree(dialog, id);
  return true;
}

}  // namespace

bool userTreeClick(GeModalDialog& dialog, int32_t id, int32_t row, int32_t column, bool rightButton,
                   String* outError) {
  // The column must be one of the layout's ids. If mouseDown handles the click nothing else
  // happens; otherwise a left click selects the item alone, and a right click builds the context
  // menu with Expand and Collapse, lets the plug-in edit it, and keeps it in treeMenu.
  return onTreeRow(dialog, id, row, outError, [&](Gadget& g, void* item) {
    if (!hasColumn(g, column)) return refuse(outError, gadgetName(dialog, g) + " has no column " + columnName(column));
    TreeViewFunctions* f = g.treeFunctions;
    if (f->mouseDown(g.treeRoot, g.treeUserData, item, column, rightButton)) return true;
    if (!rightButton) {
      f->select(g.treeRoot, g.treeUserData, item, kSelectNew);
      return true;
    }
    // A right click offers the context menu: the host's entries, as the plug-in left them.
    Container menu;
    menu.setString(kTreeMenuExpand, "Expand");
    menu.setString(kTreeMenuCollapse, "Collapse");
    f->createContextMenu(g.treeRoot, g.treeUserData, item, column, menu);
    g.treeMenu = menu;
    return true;
  });
}

bool userTreeSelect(GeModalDialog& dialog, int32_t id, int32_t row, int32_t mode, String* outError) {
  return onTreeRow(dialog, id, row, outError, [&](Gadget& g, void* item) {
    // mode goes to select as given, one of kSelectNew, kSelectAdd or kSelectSub.
    g.treeFunctions->select(g.treeRoot, g.treeUserData, item, mode);
    return true;
  });
}

bool userTreeDoubleClick(GeModalDialog& dialog, int32_t id, int32_t row, int32_t column, String* outError) {
  return onTreeRow(dialog, id, row, outError, [&](Gadget& g, void* item) {
    // doubleClick's answer does not change the result; the tree is refreshed either way.
    g.treeFunctions->doubleClick(g.treeRoot, g.treeUserData, item, column);
    return true;
  });
}

bool userTreeHeaderClick(GeModalDialog& dialog, int32_t id, int32_t column, String* outError) {
  const Gadget* g = dialog.findGadget(id);
  if (!g || g->kind != GadgetKind::treeView || !g->treeFunctions)
    return refuse(outError, "dialog " + int32ToString(dialog.resourceId()) + ": no tree view " + int32ToString(id));
  if (!dialog.isOpen()) return refuse(outError, gadgetName(dialog, *g) + ": the dialog is not open");
  if (!hasColumn(*g, column)) return refuse(outError, gadgetName(dialog, *g) + " has no column " + columnName(column));
  // Sent as a single left click; the tree is refreshed afterwards because a header click may
  // change the sorting.
  g->treeFunctions->headerClick(g->treeRoot, g->treeUserData, column, 1, false);
  settleTree(dialog, id);
  return true;
}

String describeDialog(const GeDialog& dialog) {
  const auto* modal = dynamic_cast<const GeModalDialog*>(&dialog);
  // A first line with the resource id and title; then, for each gadget in order, a line id kind
  // "caption" with its value as a person reads it, and its entries and list rows indented below. A
  // check 3 captioned Grid that is on gives   3 check "Grid": on.
  String text = "dialog " + int32ToString(modal ? modal->resourceId() : 0) + " \"" + dialog.getTitle() + "\"\n";
  for (int32_t id : dialog.gadgetOrder()) {
    const Gadget& g = *dialog.findGadget(id);
    text += "  " + int32ToString(id) + " " + kindName(g.kind) + " \"" + g.caption + "\"";
    const HostValue& v = g.value;
    switch (g.kind) {
      case GadgetKind::check:
      case GadgetKind::radio: text += v.getInt32() ? ": on" : ": off"; break;
      case GadgetKind::number:
      case GadgetKind::angle:
      case GadgetKind::integer: {
        const double n = v.type() == kValueInteger ? double(v.getInt32()) : v.getReal();
        const char* degrees = g.kind == GadgetKind::angle ? "\u00b0" : "";
        // Angles show in degrees with a degree sign, and so do their limits and step.
        text += ": " + numberText(shown(g, n)) + degrees;
        if (g.hasLimits())
          text += " (" + numberText(shown(g, g.minimum)) + degrees + " to " + numberText(shown(g, g.maximum)) +
                  degrees + ", step " + numberText(shown(g, g.step)) + degrees + ")";
        break;
      }
      case GadgetKind::popup: {
        // The number is always shown, with the label of a matching non-negative entry after it;
        // the last match wins.
        const int32_t chosen = v.type() == kValueReal ? int32_t(v.getReal()) : v.getInt32();
        String entry;
        for (const auto& [child, label] : g.children)
          if (child == chosen && child >= 0) entry = label;
        text += ": " + int32ToString(chosen) + (entry.empty() ? "" : " " + entry);
        break;
      }
      case GadgetKind::staticText:
      case GadgetKind::text:
        if (v.type() == kValueReal || v.type() == kValueInteger) {
          text += ": " + numberText(v.type() == kValueReal ? v.getReal() : double(v.getInt32()));
        } else {
          text += ": \"" + v.getString() + "\"";
        }
        break;
      case GadgetKind::filename:
        text += ": \"" + (v.type() == kValueString ? v.getString() : v.getFilename().string()) + "\"";
        break;
      case GadgetKind::list: text += ": " + int32ToString(int32_t(g.rows.size())) + " rows"; break;
      case GadgetKind::treeView: {
        text += ": " + int32ToString(int32_t(g.treeRows.size())) + " rows";
        String header = "    ";
        for (size_t c = 0; c < g.treeColumns.size(); ++c) {
          const int32_t arrow = g.treeFunctions ? g.treeFunctions->getHeaderSortArrow(g.treeRoot, g.treeUserData,
                                                                                       g.treeColumns[c].id)
                                                : kSortNone;
          // Columns are separated by |, with ^ for an ascending and v for a descending sort arrow.
          header += String(c ? " | " : "") + columnName(g.treeColumns[c].id) + " \"" + g.treeHeaders[c] + "\"" +
                    (arrow == kSortAscending ? " ^" : arrow == kSortDescending ? " v" : "");
        }
        text += "\n" + header;
        for (const TreeRow& row : g.treeRows) {
          // A selected row starts with *, and each depth level indents by two spaces.
          String line = String("    ") + (row.selected ? "* " : "  ") + String(size_t(2 * row.depth), ' ');
          for (size_t c = 0; c < row.cells.size(); ++c) {
            String cell;
            // Only icons and texts are shown; fills and lines leave nothing in the text.
            for (const DrawnItem& d : row.cells[c]) {
              if (d.kind == DrawnItem::Kind::icon)
                cell += (cell.empty() ? "" : " ") + String("icon ") + int32ToString(d.id) + (d.dimmed ? " dimmed" : "");
              if (d.kind == DrawnItem::Kind::text) cell += (cell.empty() ? "" : " ") + d.text;
            }
            line += (c ? " | " : "") + cell;
          }
          text += "\n" + line;
        }
        break;
      }
      case GadgetKind::button:
        if (v.type() == kValueString && !v.getString().empty()) text += ": \"" + v.getString() + "\"";
        break;
      case GadgetKind::userArea:
        if (g.userArea && g.userArea->canvas())
          text += ": " + int32ToString(g.userArea->getWidth()) + " x " + int32ToString(g.userArea->getHeight());
        break;
      default: break;
    }
    if (!g.enabled) text += ", disabled";
    text += "\n";
    // Entries with negative ids show as ---- separator lines.
    for (const auto& [child, label] : g.children)
      text += "      " + (child < 0 ? String("----") : int32ToString(child) + " " + label) + "\n";
    for (const auto& [row, values] : g.rows) {
      // List rows show their number, a * when selected, and each column's value read by its key.
      const bool selected = std::find(g.selection.begin(), g.selection.end(), row) != g.selection.end();
      text += String("    ") + (selected ? "* " : "  ") + int32ToString(row);
      for (const ListColumn& c : g.columns) text += " " + values.getString(c.key);
      text += "\n";
    }
  }
  return text;
}

namespace {

// The host's own dialog for editing one text.
class TextInputDialog : public GeModalDialog {
 public:
  explicit TextInputDialog(const String& text) : text_(text) {}
  // Fixed gadgets: the text to edit, OK and Cancel; open fails if any of them cannot be added.
  bool createLayout() override {
    setResourceId(kTextInputDialog);
    setTitle("Name");
    return addGadget(kTextInputGadget, GadgetKind::text, "Name") && addGadget(kDialogOk, GadgetKind::button, "OK") &&
           addGadget(kDialogCancel, GadgetKind::button, "Cancel");
  }
  bool initValues() override { return setString(kTextInputGadget, text_); }

 private:
  String text_;
};

}  // namespace

// The text changes only when the dialog closes with OK; otherwise it is left as it was and the
// result is false.
bool renameDialog(String& text) {
  TextInputDialog dialog(text);
  if (!dialog.open()) return false;
  return dialog.getString(kTextInputGadget, text);
}

bool fileSelectLoad(Filename& outName, const String& title) {
  // False when no answer is installed or the answer declines; outName then holds whatever the
  // answer left in it.
  return dialogHost().fileSelection && dialogHost().fileSelection(outName, title);
}

namespace app {

void setDialogUser(DialogUser user) { dialogHost().user = std::move(user); }

void setFileSelection(std::function<bool(Filename&, const String&)> answer) {
  dialogHost().fileSelection = std::move(answer);
}

}  // namespace app
}  // namespace host
