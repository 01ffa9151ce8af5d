/*
 * Runs the importer's update check command the way the host's menu would: on a new active
 * document, with a dialog user that prints the update dialog to standard output and closes it.
 * Afterwards it scans the message boxes shown during the command for a stop-styled one to tell
 * whether the version file was fetched.
 */
#include "check_update.h"

#include <cstdio>

#include "host/app.h"
#include "host/dialog.h"
#include "host/plugins.h"
#include "host/scene.h"
#include "host/ui.h"
#include "talvo_import_c4d_updater.h"

namespace talvo_app {

int runCheckUpdate() {
  // Without the registered command there is nothing to run, so the exit code is 1.
  if (!host::findPlugin(talvo::kCommandUpdater, host::kPluginCommand)) {
    std::fprintf(stderr, "talvo: the update check command is not registered\n");
    return 1;
  }
  host::BaseDocument* document = host::BaseDocument::alloc();
  if (!document) return 1;
  document->setDocumentName("Untitled");
  host::insertBaseDocument(document);
  host::setActiveDocument(document);
  bool offered = false;
  // offered reflects only the last dialog shown, and is true when that dialog was the update
  // dialog.
  host::app::setDialogUser([&offered](host::GeModalDialog& dialog) {
    offered = dialog.resourceId() == talvo::kUpdateDialogResource;
    std::fputs(host::describeDialog(dialog).c_str(), stdout);
    host::userPress(dialog, talvo::kGadgetUpdateClose);
  });
  // Clears earlier boxes so the scan below sees only those from this command.
  host::app::clearShownBoxes();
  const bool ran = host::callCommand(talvo::kCommandUpdater);
  std::fflush(stdout);
  bool fetched = true;
  // Any box whose style, masked with 0xF0, equals kIconStop marks the fetch as failed.
  for (const host::app::ShownBox& box : host::app::shownBoxes())
    if ((box.style & 0xF0) == host::kIconStop) fetched = false;
  // The command answers false for a newer version whose dialog was closed without
  // downloading, which is no failure here.
  return fetched && (ran || offered) ? 0 : 1;
}

}  // namespace talvo_app
