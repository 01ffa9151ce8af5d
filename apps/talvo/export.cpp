/*
 * Writes host documents either as glTF 2.0 or as the host's own document file, choosing by file
 * name, and reports problems on standard error. runExport loads a document file, hands it to
 * writeDocument and frees it.
 */
#include "export.h"

#include <cstdio>

#include "host/document_file.h"
#include "host/gltf.h"

namespace talvo_app {

// Any name that is not a glTF name goes to saveDocument. Only glTF names use the exporter and its
// warning callback.
bool writeDocument(const host::BaseDocument& document, const std::string& file) {
  const host::Filename name(file);
  if (!host::isGltfFileName(name)) {
    host::String error;
    if (host::saveDocument(document, name, &error)) return true;
    std::fprintf(stderr, "talvo: %s\n", error.c_str());
    return false;
  }
  host::String error;
  // Each warning line is printed as the exporter reports it. Warnings alone do not make the write
  // fail.
  const bool written = host::exportGltf(document, name, &error, [](const host::String& line) {
    std::fprintf(stderr, "talvo: warning: %s\n", line.c_str());
  });
  if (!written) std::fprintf(stderr, "talvo: %s\n", error.c_str());
  return written;
}

int runExport(const ExportRequest& request) {
  // The name is checked before loading, so a wrong output name costs no load.
  if (!host::isGltfFileName(host::Filename(request.out))) {
    std::fprintf(stderr, "talvo: %s is no .glb or .gltf file name\n", request.out.c_str());
    return 2;
  }
  host::String error;
  host::BaseDocument* document = host::loadDocument(request.file, &error);
  if (!document) {
    std::fprintf(stderr, "talvo: cannot load %s: %s\n", request.file.c_str(), error.c_str());
    return 1;
  }
  const bool written = writeDocument(*document, request.out);
  // The document is freed whether or not the write succeeded.
  host::BaseDocument::free(document);
  return written ? 0 : 1;
}

}  // namespace talvo_app
