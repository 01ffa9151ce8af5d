/*
 * Runs a registered command plug-in on a saved document, as the host's menu would. runCommand
 * resolves the decimal id to a command plug-in, then loadWithSelection loads the file and turns
 * each --select path into an object, using splitObjectPath for the names and findObject to walk
 * the hierarchy. The document is inserted into the host's list and made active before the command
 * is asked for its state. After the command runs, the optional undo and writeDocument finish the
 * run. The host's plug-ins must already be started, since the id is looked up among them.
 */
#include "run.h"

#include <cstdio>

#include "export.h"
#include "host/document_file.h"
#include "host/plugins.h"
#include "host/scene.h"
#include "host/text.h"

namespace talvo_app {
namespace {

// The first object of a sibling chain with the name; nullptr when there is none.
host::BaseObject* findSibling(host::BaseObject* first, const std::string& name) {
  // Walks the sibling chain through getNext, so when several siblings share the name the first one
  // wins.
  for (host::BaseObject* o = first; o; o = o->getNext())
    if (o->getName() == name) return o;
  return nullptr;
}

// Each name goes down one level: the first is looked for among the top-level objects, each later
// one among the children of the object found before it. For "a\/b/c" the top level is searched for
// "a/b", then its children for "c". An empty path splits into one empty name, so it looks for a
// top-level object with an empty name.
host::BaseObject* findObject(const host::BaseDocument& document, const std::string& path) {
  host::BaseObject* object = nullptr;
  for (const std::string& name : splitObjectPath(path)) {
    object = findSibling(object ? object->getDown() : document.getFirstObject(), name);
    if (!object) return nullptr;
  }
  return object;
}

// Loads the document and selects the objects of `paths`; nullptr (with a message) when
// the file is no document or a path names no object.
host::BaseDocument* loadWithSelection(const RunRequest& request) {
  host::String error;
  host::BaseDocument* document = host::loadDocument(host::Filename(request.file), &error);
  if (!document) {
    std::fprintf(stderr, "talvo: %s: %s\n", request.file.c_str(), error.c_str());
    return nullptr;
  }
  std::vector<host::BaseObject*> chosen;
  for (const std::string& path : request.select) {
    host::BaseObject* object = findObject(*document, path);
    if (!object) {
      std::fprintf(stderr, "talvo: %s: no object at %s\n", request.file.c_str(), path.c_str());
      // The document has not been inserted into the host's list yet, so it is freed here rather
      // than left to the host.
      host::BaseDocument::free(document);
      return nullptr;
    }
    chosen.push_back(object);
  }
  // Without any --select path the document keeps the selection it was saved with. With paths,
  // every object is deselected first, so only the named objects end up selected.
  if (!chosen.empty()) {
    for (host::BaseObject* o : document->allObjects()) o->setSelected(false);
    for (host::BaseObject* o : chosen) o->setSelected(true);
  }
  return document;
}

}  // namespace

std::vector<std::string> splitObjectPath(const std::string& path) {
  // Starts with one empty name, so "" gives one empty name and "a/" gives "a" and "". A backslash
  // that is not followed by "/" is kept as an ordinary character.
  std::vector<std::string> names(1);
  for (size_t i = 0; i < path.size(); ++i) {
    if (path[i] == '\\' && i + 1 < path.size() && path[i + 1] == '/') {
      names.back() += '/';
      ++i;
    } else if (path[i] == '/') {
      names.emplace_back();
    } else {
      names.back() += path[i];
    }
  }
  return names;
}

int runCommand(const RunRequest& request) {
  bool badId = false;
  // A text that is not a 32-bit integer sets badId, which is reported the same way as an id with
  // no registered command.
  const int32_t id = host::toInt32(request.command, &badId);
  const host::BasePlugin* plugin = badId ? nullptr : host::findPlugin(id, host::kPluginCommand);
  if (!plugin) {
    std::fprintf(stderr, "talvo: no command %s is registered\n", request.command.c_str());
    return 2;
  }
  host::BaseDocument* document = loadWithSelection(request);
  if (!document) return 2;
  // The document is inserted and made active before getState, so the command sees it as the host's
  // active document when it decides whether it is enabled.
  host::insertBaseDocument(document);
  host::setActiveDocument(document);

  if ((plugin->command->getState(document) & host::kCommandEnabled) == 0) {
    std::fprintf(stderr, "talvo: command %d is disabled for %s\n", id, request.file.c_str());
    return 1;
  }
  // Counting the undo groups beforehand shows whether the command added one. An unchanged count
  // means --undo has nothing of the command's to undo.
  const int32_t groupsBefore = document->undoGroupCount();
  if (!host::executeCommand(plugin, document)) {
    std::fprintf(stderr, "talvo: command %d failed\n", id);
    std::fflush(stdout);
    return 1;
  }
  // As the host's Undo command would: the command's undo group is the last one.
  if (request.undo && (document->undoGroupCount() == groupsBefore || !document->doUndo())) {
    std::fprintf(stderr, "talvo: command %d left nothing to undo\n", id);
    std::fflush(stdout);
    return 1;
  }
  // Without -o the document is written back over the file it was loaded from.
  const std::string& out = request.out.empty() ? request.file : request.out;
  if (!writeDocument(*document, out)) {
    std::fflush(stdout);
    return 1;
  }
  std::fflush(stdout);
  return 0;
}

}  // namespace talvo_app
