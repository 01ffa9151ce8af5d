/*
 * Answers the host's modal dialogs from command-line answers by setting gadgets, pressing buttons
 * and clicking tree cells, as a person would. makeDialogUser returns a closure that the host calls
 * for each dialog. The closure picks the dialog by its resource id and runs answerOptions, the
 * preset-name text input or answerInstances; any other dialog gets no action. Each dialog gets its
 * own Worker, which records a rejected answer in the shared error list; callers check failed() to
 * skip later steps, and finish() then cancels instead of confirming. checkAnswers checks the same
 * texts beforehand, so answerOptions can drop a --set it cannot parse without reporting it again.
 */
#include "answers.h"

#include <cstdio>

#include "talvo_import_c4d_dialog.h"
#include "talvo_import_c4d_instance_dialog.h"
#include "talvo_import_c4d_options.h"

namespace talvo_app {
namespace {

// These are parallel to kModeNames: index i pairs a mode name with its gadget, for example "merge"
// at index 1 with kGadgetMerge.
constexpr int32_t kModeGadgets[] = {talvo::kGadgetNewDocument, talvo::kGadgetMerge, talvo::kGadgetUpdate};
constexpr const char* kModeNames[] = {"new", "merge", "update"};

// One parsed --set: the text around the first '=', and the gadget it resolves to.
struct Setting {
  int32_t gadget = 0;
  std::string name;  // as given
  std::string value;
};

// Splits at the first '=', so "scale=2=3" gives the name "scale" and the value "2=3". The name is
// first looked up as an option's field name and, failing that, read as a gadget id. outError may
// be null.
bool parseSetting(const std::string& text, Setting& out, std::string* outError) {
  const size_t eq = text.find('=');
  if (eq == std::string::npos) {
    if (outError) *outError = "--set " + text + ": expected NAME=VALUE";
    return false;
  }
  out.name = text.substr(0, eq);
  out.value = text.substr(eq + 1);
  if (const talvo::OptionInfo* option = talvo::findOption(out.name)) {
    out.gadget = option->key;
    return true;
  }
  // The name is no option, so it must be a number, which is taken as the gadget id itself.
  bool error = false;
  out.gadget = host::toInt32(out.name, &error);
  if (error && outError) *outError = "--set " + text + ": no option is named " + out.name;
  return !error;
}

// The value as a person types it into a gadget of that kind; false when it is none.
bool typedValue(host::GadgetKind kind, const std::string& text, host::HostValue& out) {
  // For example, a check box given "yes" gives false, a number gadget given "1.5" gives the real
  // 1.5, and a popup given "2" gives the integer 2. Any kind not listed takes the text unchanged
  // and never fails.
  bool error = false;
  switch (kind) {
    case host::GadgetKind::check:
    case host::GadgetKind::radio:
      if (text == "1" || text == "true" || text == "on") return out = host::HostValue::integer(1), true;
      if (text == "0" || text == "false" || text == "off") return out = host::HostValue::integer(0), true;
      return false;
    case host::GadgetKind::integer:
    case host::GadgetKind::popup:
      out = host::HostValue::integer(host::toInt32(text, &error));
      return !error;
    case host::GadgetKind::number:
    case host::GadgetKind::angle:
      out = host::HostValue::real(host::toReal(text, &error));
      return !error;
    default:
      out = host::HostValue::string(text);
      return true;
  }
}

// Lets checkAnswers find an option's gadget kind without an open dialog. An option kind not listed
// maps to text, which typedValue accepts for any value.
host::GadgetKind gadgetKindOf(talvo::OptionGadget kind) {
  switch (kind) {
    case talvo::OptionGadget::check: return host::GadgetKind::check;
    case talvo::OptionGadget::number: return host::GadgetKind::number;
    case talvo::OptionGadget::angle: return host::GadgetKind::angle;
    case talvo::OptionGadget::popup: return host::GadgetKind::popup;
    case talvo::OptionGadget::filename: return host::GadgetKind::filename;
    default: return host::GadgetKind::text;
  }
}

// Works the answers of one dialog; the first one it does not take ends the work.
class Worker {
 public:
  // Holds references, so the dialog and the error list must outlive the Worker.
  Worker(host::GeModalDialog& dialog, std::vector<std::string>& errors) : dialog_(dialog), errors_(errors) {}

  // Each action passes the host's result through ok(), so a rejection is recorded with the host's
  // error text and is also returned to the caller.
  bool set(int32_t gadget, const host::HostValue& value) { return ok(host::userSet(dialog_, gadget, value, &error_)); }
  bool press(int32_t gadget) { return ok(host::userPress(dialog_, gadget, &error_)); }
  bool select(int32_t gadget, int32_t row) { return ok(host::userSelect(dialog_, gadget, {row}, &error_)); }
  bool click(int32_t gadget, int32_t row, int32_t column) {
    return ok(host::userTreeClick(dialog_, gadget, row, column, false, &error_));
  }
  // Records a rejection found before any host call, with this text instead of the host's.
  bool fail(const std::string& why) {
    error_ = why;
    return ok(false);
  }
  // Confirms, or cancels when an answer was not taken.
  void finish(bool cancel) { host::userPress(dialog_, cancel || failed_ ? host::kDialogCancel : host::kDialogOk); }
  // Stays true once set, so one Worker serves exactly one dialog.
  bool failed() const { return failed_; }

 private:
  // Appends one error text per rejected action and marks the dialog as failed. A taken action
  // changes nothing here.
  bool ok(bool done) {
    if (!done) {
      failed_ = true;
      errors_.push_back(error_);
    }
    return done;
  }
  host::GeModalDialog& dialog_;
  std::vector<std::string>& errors_;
  host::String error_;
  bool failed_ = false;
};

// Works the answers in a fixed order: mode, update target, preset, sets, save preset. It then
// prints the dialog if asked and confirms or cancels. Every step after the first rejection is
// skipped.
void answerOptions(host::GeModalDialog& dialog, const DialogAnswers& answers, std::vector<std::string>& errors) {
  Worker w(dialog, errors);
  const int32_t id = dialog.resourceId();
  // Only the gadget whose name equals the mode is set, so an empty mode sets no gadget.
  for (size_t i = 0; i < 3 && !w.failed(); ++i)
    if (answers.mode == kModeNames[i]) w.set(kModeGadgets[i], host::HostValue::integer(1));
  if (!answers.updateTarget.empty() && !w.failed()) {
    // With no such list gadget, the loop walks an empty set of rows, row stays -1, and the answer
    // fails with the "no earlier import" message.
    const host::Gadget* list = dialog.findGadget(talvo::kGadgetEarlierImports);
    int32_t row = -1;
    for (const auto& [r, values] : list ? list->rows : decltype(list->rows){})
      if (row < 0 && values.getString(talvo::kColumnName) == answers.updateTarget) row = r;
    if (row < 0) {
      w.fail("dialog " + std::to_string(id) + ": no earlier import is named " + answers.updateTarget);
    } else {
      w.select(talvo::kGadgetEarlierImports, row);
    }
  }
  if (!answers.preset.empty() && !w.failed()) {
    const host::Gadget* popup = dialog.findGadget(talvo::kGadgetPresets);
    int32_t entry = -1;
    // Only non-negative child ids count as entries. The first entry whose text matches wins, and
    // its id becomes the popup's value.
    for (const auto& [child, text] : popup ? popup->children : decltype(popup->children){})
      if (entry < 0 && child >= 0 && text == answers.preset) entry = child;
    if (entry < 0) {
      w.fail("dialog " + std::to_string(id) + ": no preset is named " + answers.preset);
    } else {
      w.set(talvo::kGadgetPresets, host::HostValue::integer(entry));
    }
  }
  for (const std::string& text : answers.sets) {
    Setting s;
    // A --set that does not parse ends the loop without a new error, because checkAnswers already
    // reported it.
    if (w.failed() || !parseSetting(text, s, nullptr)) break;
    const host::Gadget* g = dialog.findGadget(s.gadget);
    host::HostValue value;
    if (!g) {
      w.fail("dialog " + std::to_string(id) + ": no gadget " + std::to_string(s.gadget) + " for " + s.name);
    } else if (!typedValue(g->kind, s.value, value)) {
      w.fail("dialog " + std::to_string(id) + ": gadget " + std::to_string(s.gadget) + " (" + g->caption +
             ") does not take " + s.value);
    } else {
      w.set(s.gadget, value);
    }
  }
  // Only presses New. The preset's name is typed in the text-input case of makeDialogUser.
  if (!answers.savePreset.empty() && !w.failed()) w.press(talvo::kGadgetPresetNew);
  // A second printing, showing the dialog as it is about to be confirmed.
  if (answers.showDialogs) std::fprintf(stderr, "%s", host::describeDialog(dialog).c_str());
  w.finish(answers.cancel);
}

// What a row of the instance dialog shows: whether its column's icon is drawn at full
// strength (on) or dimmed (off).
bool shownOn(const host::TreeRow& row, size_t column) {
  // An empty cell counts as off, and only the cell's first icon is read.
  return !row.cells[column].empty() && !row.cells[column].front().dimmed;
}

// Turns one row of the instance dialog to a choice by clicking its toggles, as a person
// reading the row would. Columns: 0 objects, 1 instances, 2 sources kept.
bool chooseRow(Worker& w, host::GeModalDialog& dialog, const std::string& name, const std::string& choice) {
  // The row is looked up again on each use, so each check and click sees the tree as it is after
  // any earlier click. The first row with the name wins.
  auto row = [&]() -> int32_t {
    const auto& rows = dialog.treeRows(talvo::kGadgetInstanceTree);
    for (size_t r = 0; r < rows.size(); ++r)
      if (rows[r].name == name) return int32_t(r);
    return -1;
  };
  // Indexes by row(), so it is only called after the row() < 0 check below has passed.
  auto state = [&](size_t column) { return shownOn(dialog.treeRows(talvo::kGadgetInstanceTree)[size_t(row())], column); };
  auto click = [&](int32_t column) { return w.click(talvo::kGadgetInstanceTree, row(), column); };
  if (row() < 0) return w.fail("dialog 20000: no library part is named " + name);
  // The || short-circuits, so a click happens only when the column is shown off. For example, a
  // row already showing objects gets no click.
  if (choice == "objects") return state(0) || click(talvo::kColumnObjects);
  // Turns off each of the two columns that is shown on, objects first. A rejected click stops the
  // second one.
  if (choice == "none")
    return (!state(0) || click(talvo::kColumnObjects)) && (!state(1) || click(talvo::kColumnInstances));
  // For "instances", locked is false. A row whose sources column shows on then has state(2) true,
  // which differs from locked, so the sources toggle is clicked once.
  const bool locked = choice == "instances+locked";
  return (state(1) || click(talvo::kColumnInstances)) && (state(2) == locked || click(talvo::kColumnLocked));
}

// Confirms unless an answer was rejected; --cancel has no effect on this dialog.
void answerInstances(host::GeModalDialog& dialog, const DialogAnswers& answers, std::vector<std::string>& errors) {
  Worker w(dialog, errors);
  const std::string& choice = answers.instances;
  // Without '=' the choice applies to every row. An empty choice leaves the dialog's proposal as
  // it is.
  if (choice.find('=') == std::string::npos && !choice.empty()) {
    // One choice for every row: the column actions, then each row's sources.
    if (choice == "objects") w.set(talvo::kGadgetAllObjects, host::HostValue::integer(1));
    if (choice == "none") {
      w.set(talvo::kGadgetAllObjects, host::HostValue::integer(2));
      w.set(talvo::kGadgetAllInstances, host::HostValue::integer(2));
    }
    if (choice == "instances" || choice == "instances+locked") {
      w.set(talvo::kGadgetAllInstances, host::HostValue::integer(1));
      // The names are copied first so the loop does not walk the tree's rows while the clicks
      // change them.
      std::vector<std::string> names;
      for (const host::TreeRow& r : dialog.treeRows(talvo::kGadgetInstanceTree)) names.push_back(r.name);
      for (const std::string& name : names)
        if (!w.failed()) chooseRow(w, dialog, name, choice);
    }
  } else if (!choice.empty()) {
    // Splits each part at its last '=', so "a=b=objects" names the part "a=b". A part without '='
    // is skipped.
    host::forEachPart(choice, ',', [&](std::string_view part) {
      const size_t eq = part.rfind('=');
      if (w.failed() || eq == std::string_view::npos) return;
      chooseRow(w, dialog, std::string(part.substr(0, eq)), std::string(part.substr(eq + 1)));
    });
  }
  if (answers.showDialogs) std::fprintf(stderr, "%s", host::describeDialog(dialog).c_str());
  w.finish(false);
}

}  // namespace

// Checks the answers the same way the dialogs will read them, so problems are reported before any
// import starts. Limits and presence of gadgets are left to the dialog.
bool checkAnswers(const DialogAnswers& answers, std::string* outError) {
  if (!answers.mode.empty() && answers.mode != "new" && answers.mode != "merge" && answers.mode != "update") {
    if (outError) *outError = "--mode " + answers.mode + ": expected new, merge or update";
    return false;
  }
  // The instance choices: one for all, or NAME=CHOICE per library part.
  bool choicesOk = true;
  // The four choices chooseRow and answerInstances act on.
  auto known = [](std::string_view c) {
    return c == "objects" || c == "instances" || c == "instances+locked" || c == "none";
  };
  if (!answers.instances.empty() && answers.instances.find('=') == std::string::npos) {
    choicesOk = known(answers.instances);
  } else if (!answers.instances.empty()) {
    // choicesOk stays false once any part lacks '=' or names an unknown choice.
    host::forEachPart(answers.instances, ',', [&](std::string_view part) {
      const size_t eq = part.rfind('=');
      choicesOk = choicesOk && eq != std::string_view::npos && known(part.substr(eq + 1));
    });
  }
  if (!choicesOk) {
    if (outError)
      *outError = "--instances " + answers.instances + ": expected objects, instances, instances+locked or none, "
                  "or NAME=CHOICE,...";
    return false;
  }
  // Stops at the first --set that fails and reports it through outError.
  for (const std::string& text : answers.sets) {
    Setting s;
    if (!parseSetting(text, s, outError)) return false;
    // An option's value must be one its gadget takes at all; its limits the dialog checks.
    const talvo::OptionInfo* option = talvo::findOption(s.name);
    host::HostValue value;
    if (option && !typedValue(gadgetKindOf(option->gadget.kind), s.value, value)) {
      if (outError) *outError = "--set " + text + ": " + s.value + " is no value of " + s.name;
      return false;
    }
  }
  return true;
}

// The answers are moved into the closure. The errors are shared, so the caller can still read them
// after the host has dropped the closure.
host::DialogUser makeDialogUser(DialogAnswers answers, std::shared_ptr<std::vector<std::string>> outErrors) {
  return [answers = std::move(answers), errors = std::move(outErrors)](host::GeModalDialog& dialog) {
    // The first printing, showing the dialog as it opens, before any answer.
    if (answers.showDialogs) std::fprintf(stderr, "%s", host::describeDialog(dialog).c_str());
    switch (dialog.resourceId()) {
      case talvo::kOptionsDialogResource:
        answerOptions(dialog, answers, *errors);
        break;
      case host::kTextInputDialog: {
        // Only the preset's name is ever asked for.
        Worker w(dialog, *errors);
        w.set(host::kTextInputGadget, host::HostValue::string(answers.savePreset));
        w.finish(false);
        break;
      }
      case talvo::kInstanceDialogResource:
        answerInstances(dialog, answers, *errors);
        break;
      // A dialog not answered here is left untouched.
      default:
        break;  // walking away cancels
    }
  };
}

}  // namespace talvo_app
