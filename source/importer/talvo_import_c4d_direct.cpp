/*
 * Takes a scene load from the host's File menu without importing during the host's own load.
 * `park` writes the request (file name, links to the active and loading documents, and the merge
 * flag) into the world-plugin container under `kSceneLoaderId` and posts an event.
 * `chooseTargetDocument`, `runParkedImport` and `closeParkedDocument` read that same container
 * later. The order is: the host calls `load`, the event arrives, and then `runParkedImport` picks
 * the document and runs the hidden import command on it.
 */
#include "talvo_import_c4d_direct.h"

#include <new>

#include "host/prefs.h"
#include "host/resource.h"
#include "host/scene.h"
#include "host/ui.h"
#include "talvo_import_c4d_command.h"
#include "talvo_import_c4d_diagnostics.h"
#include "talvo_import_c4d_guard.h"
#include "talvo_import_c4d_message.h"
#include "talvo_import_c4d_status.h"

namespace talvo {
namespace {

// The merge bit of the host's loading flags; it is stored as a bool under `kParkedMergeFlag`.
constexpr int32_t kLoadingMergeBit = 32;

}  // namespace

// The guard turns an exception thrown by the suffix check into false, so the host then treats the
// file as not ours.
bool cDirectMethod::identify(const host::Filename& name, const uint8_t* probe, int32_t size) {
  // The magic is checked by the import itself, which can tell the user what is wrong.
  return guardEntry("scene loader", false, [&] { return name.checkSuffix("TALVO"); });
}

int32_t cDirectMethod::load(const host::Filename& name, host::BaseDocument* document, int32_t flags,
                            host::String* error) {
  // When an exception escapes, the host gets `kStatusOutOfMemory` instead of 0; `error` is never
  // written.
  return guardEntry("scene loader", int32_t(kStatusOutOfMemory), [&] { return park(name, document, flags); });
}

// Keys other than the four parked ones come from the stored request when there is one; otherwise
// the request starts as an empty container with the loader's id and a console line notes it.
int32_t cDirectMethod::park(const host::Filename& name, host::BaseDocument* document, int32_t flags) {
  printLine("%s", kBlockLine);
  printLine("File Opened from File Menu: %s", host::stringTo8Bit(name.string()).c_str());
  printLine("%s", kBlockLine);
  host::statusClear();

  host::Container request(kSceneLoaderId);
  if (const host::Container* stored = host::getWorldPluginData(kSceneLoaderId)) {
    request = *stored;
  } else {
    printLine("Not Found BaseContainer: Direct Loader");
    printLine("%s", kBlockLine);
  }
  request.setFilename(kParkedFileName, name);
  request.setValue(kParkedActiveDocument, host::documentLinkValue(host::getActiveDocument()));
  request.setValue(kParkedLoadingDocument, host::documentLinkValue(document));
  request.setBool(kParkedMergeFlag, (flags & kLoadingMergeBit) != 0);
  // The request is stored before the event is posted, so the event's handler always finds it.
  host::setWorldPluginData(kSceneLoaderId, request);

  // Returns 0 at once; the document the host is loading into stays empty until the posted event
  // runs the import.
  host::specialEventAdd(kEventParkedImport);
  return 0;
}

// Missing keys read as the default `none` value, so the comparison below still has two operands.
host::BaseDocument* chooseTargetDocument() {
  const host::Container* request = host::getWorldPluginData(kSceneLoaderId);
  if (!request) return nullptr;
  const host::HostValue none;
  const host::HostValue* activeBefore = request->getValue(kParkedActiveDocument);
  const host::HostValue* loading = request->getValue(kParkedLoadingDocument);
  const bool merge = request->getBool(kParkedMergeFlag);
  const host::HostValue& activeLink = activeBefore ? *activeBefore : none;
  const host::HostValue& loadingLink = loading ? *loading : none;

  // The links differ and there is no merge: the host made a new document for the file, so that
  // document is closed. The import then returns to the document that was active before, or to a
  // newly allocated one if that document is gone. If the links are equal or it is a merge, the
  // import goes into the currently active document.
  if (!(activeLink == loadingLink) && !merge) {
    // The host opened an empty document for the file; the import goes back to the
    // document that was active then.
    if (host::BaseDocument* opened = host::linkedDocument(loadingLink)) host::killDocument(opened);
    if (host::BaseDocument* previous = host::linkedDocument(activeLink)) {
      host::setActiveDocument(previous);
      return host::getActiveDocument();
    }
    host::BaseDocument* fresh = host::BaseDocument::alloc();
    if (!fresh) return nullptr;
    host::insertBaseDocument(fresh);
    host::setActiveDocument(fresh);
    return fresh;
  }
  return host::getActiveDocument();
}

bool runParkedImport() {
  // Without a parked request the hidden command would run on no file at all.
  if (!host::getWorldPluginData(kSceneLoaderId)) return false;
  host::BaseDocument* document = chooseTargetDocument();
  if (!document) return false;
  // The result is the command's own result for the chosen document.
  return host::executeCommand(host::findPlugin(kCommandImportHidden, host::kPluginCommand), document);
}

bool closeParkedDocument() {
  const host::Container* request = host::getWorldPluginData(kSceneLoaderId);
  if (!request) return false;
  const host::HostValue* loading = request->getValue(kParkedLoadingDocument);
  // The link may no longer resolve to a document; it then yields nullptr and the function returns
  // false.
  host::BaseDocument* document = loading ? host::linkedDocument(*loading) : nullptr;
  if (!document) return false;
  host::killDocument(document);
  return true;
}

bool registerSceneLoader() {
  const host::String name = host::loadString(kLoaderNameString);
  // Without its name string, the loader is not registered at all.
  if (name.empty()) return false;
  // The nothrow form makes the factory return nullptr on allocation failure instead of throwing
  // into the host.
  return host::registerSceneLoaderPlugin(
      kSceneLoaderId, name, 0, [] { return new (std::nothrow) cDirectMethod; }, "");
}

}  // namespace talvo
