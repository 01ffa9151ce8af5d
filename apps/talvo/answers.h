// The answers a person gives in the importer's dialogs, given on the command line and
// worked into the dialogs as the host's dialog user: every answer is a gadget set or a
// button pressed through the dialog's own command handling, as a person would.
//
// Import options dialog (dialog resource 11000), in this order:
//   --mode new|merge|update   chooses the insertion 11304, 11305 or 11306
//   --update-target NAME      selects the earlier import NAME in the list 11307
//   --preset NAME             chooses the preset NAME in the preset popup 11404
//   --set NAME=VALUE          sets an option's gadget (NAME is the option's field name or
//                             a gadget id) as a person types it: check boxes take 1/0,
//                             true/false or on/off, angles degrees, popups an entry's
//                             number, numbers must keep the gadget's limits
//   --save-preset NAME        presses "New" (11408) and names the preset NAME in the
//                             text-input dialog
//   --cancel                  presses cancel (2); otherwise the user presses confirm (1)
// Instance dialog (dialog resource 20000): --instances CHOICE works the tree view of
// library parts by clicks, then the user presses confirm (1). CHOICE is objects, instances,
// instances+locked or none for every part (the column actions 20003 and 20004, then a
// click on each row's sources toggle where it must change), or NAME=CHOICE,... per part
// (clicks on that row's toggles; the other rows keep what the dialog proposed). The user
// reads a row's toggles from its drawn icons, full or dimmed.
// With --show-dialogs each dialog is printed on standard error as a person sees it when it
// opens and when it is confirmed.
// An answer the dialog does not take (a gadget that is missing or disabled, a value out of
// a gadget's limits, an entry or preset that does not exist) is an error naming the
// gadget: the dialog is cancelled, so nothing is imported, and the error is kept for the
// caller.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/dialog.h"

namespace talvo_app {

struct DialogAnswers {
  std::string mode;  // empty: the dialog's own choice
  std::vector<std::string> sets;
  std::string updateTarget;
  std::string instances;
  std::string preset;
  std::string savePreset;
  bool cancel = false;
  bool showDialogs = false;
};

// False with the reason when an answer cannot be worked: an unknown mode, a --set
// without "=", or a name that is neither an option nor a number.
bool checkAnswers(const DialogAnswers& answers, std::string* outError);

// The host's dialog user for the answers (checked before). The answers a dialog did not
// take go to *outErrors, one text each.
host::DialogUser makeDialogUser(DialogAnswers answers, std::shared_ptr<std::vector<std::string>> outErrors);

}  // namespace talvo_app
