#pragma once

#include <string>

#include "host/scene.h"

namespace talvo_app {

struct ExportRequest {
  std::string file;
  std::string out;
};

// Writes a document to a file: as glTF 2.0 for a name ending in .glb or .gltf, as the
// host's document file otherwise. What the export warns of, and why writing failed, go to
// standard error. False when the file could not be written (no file is left then).
bool writeDocument(const host::BaseDocument& document, const std::string& file);

// Loads a document file and writes it as glTF 2.0. Returns the process exit code: 0 on
// success; 1 with a message on standard error when the document cannot be loaded or the
// file cannot be written (nothing is written then); 2 when the output name is no .glb or
// .gltf name.
int runExport(const ExportRequest& request);

}  // namespace talvo_app
