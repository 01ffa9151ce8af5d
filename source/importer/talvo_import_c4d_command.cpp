/*
 * Registers two import commands and runs an import for each. The plugins-menu command lets the run
 * ask for the file; the hidden one takes the file name parked in the world plugin data under the
 * scene loader's id. Both run one ImportController inside guardEntry and show its status when the
 * run fails.
 */
#include "talvo_import_c4d_command.h"

#include <new>

#include "host/bitmap.h"
#include "host/prefs.h"
#include "host/scene.h"
#include "talvo_import_c4d_bitmap.h"
#include "talvo_import_c4d_controller.h"
#include "talvo_import_c4d_diagnostics.h"
#include "talvo_import_c4d_direct.h"
#include "talvo_import_c4d_guard.h"
#include "talvo_import_c4d_register.h"

namespace talvo {
namespace {

// One run of the controller; a failed run shows its status.
bool runController(host::BaseDocument* document, bool fromFileMenu, const host::Filename& fileName) {
  host::prepareDocumentChanges();
  ImportController controller;
  const int32_t status = controller.runImport(document, fromFileMenu, fileName);
  // Any status other than 0 is shown through the controller, which also runs the update check for
  // an unknown version; the command then gives false.
  if (status != 0) {
    controller.reportStatus(status);
    return false;
  }
  return true;
}

}  // namespace

bool cCommandPluginTALVO::execute(host::BaseDocument* document) {
  return guardEntry("import command", false, [&] {
    printLine("%s", kBlockLine);
    printLine("File Opened from Plugins Menu");
    printLine("%s", kBlockLine);
    // With fromFileMenu false the run asks the user for the file, so the empty name is not used.
    return runController(document, false, host::Filename());
  });
}

bool cCommandPluginHideTALVO::execute(host::BaseDocument* document) {
  return guardEntry("file menu import", false, [&] {
    const host::Container* request = host::getWorldPluginData(kSceneLoaderId);
    // Without parked data the file name is empty.
    const host::Filename fileName = request ? request->getFilename(kParkedFileName) : host::Filename();
    return runController(document, true, fileName);
  });
}

bool registerImportCommands() {
  const OwnedBitmap type = loadResourceBitmap("Talvo_type.tif");
  if (!type) {
    printLine("Talvo failed to load image: Talvo_type.tif");
    return false;
  }
  // The type image holds two 16 by 16 icons side by side, at x 0 and x 16.
  host::registerIcon(kIconTypeLeft, type.get(), 0, 0, 16, 16);
  host::registerIcon(kIconTypeRight, type.get(), 16, 0, 16, 16);

  const host::String help = loadRegistrationString(kImportHelpString, "IDS_STATUSCLICK");
  if (help.empty()) return false;
  const host::String name = loadRegistrationString(kImportNameString, "IDS_IMPORTNAME");
  if (name.empty()) return false;

  const OwnedBitmap icon = loadResourceBitmap("Talvo_window.tif");
  // Both commands share name and help; the hidden one gets no icon and is not registered when the
  // first registration fails.
  if (!host::registerCommandPlugin(kCommandImport, name, kCommandFlags, icon.get(), help,
                                   new (std::nothrow) cCommandPluginTALVO))
    return false;
  return host::registerCommandPlugin(kCommandImportHidden, name, kCommandFlags, nullptr, help,
                                     new (std::nothrow) cCommandPluginHideTALVO);
}

}  // namespace talvo
