// The instance dialog worked by a scripted user: one choice for every library part, given
// by the dialog's column actions and the clicks on the rows' sources toggles that the drawn
// rows call for; then confirm.
#pragma once

#include <string>

#include "host/dialog.h"
#include "talvo_import_c4d_instance_dialog.h"

namespace talvo_test {

// "objects", "instances", "instances+locked" or "none".
inline void answerInstances(host::GeModalDialog& dialog, const std::string& choice) {
  auto action = [&](int32_t gadget, int32_t value) {
    host::userSet(dialog, gadget, host::HostValue::integer(value));
  };
  if (choice == "objects") action(talvo::kGadgetAllObjects, 1);
  if (choice == "none") {
    action(talvo::kGadgetAllObjects, 2);
    action(talvo::kGadgetAllInstances, 2);
  }
  if (choice == "instances" || choice == "instances+locked") {
    action(talvo::kGadgetAllInstances, 1);
    const bool locked = choice == "instances+locked";
    const size_t rows = dialog.treeRows(talvo::kGadgetInstanceTree).size();
    for (size_t r = 0; r < rows; ++r) {
      // Column 2 shows the sources toggle: a dimmed icon is off.
      const host::TreeRow& row = dialog.treeRows(talvo::kGadgetInstanceTree)[r];
      const bool shownLocked = !row.cells[2].empty() && !row.cells[2].front().dimmed;
      if (shownLocked != locked) host::userTreeClick(dialog, talvo::kGadgetInstanceTree, int32_t(r), talvo::kColumnLocked);
    }
  }
  host::userPress(dialog, host::kDialogOk);
}

}  // namespace talvo_test
