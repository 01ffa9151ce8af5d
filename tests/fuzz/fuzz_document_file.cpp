// The host's document loader on arbitrary bytes. A document it loads must save and load
// again to the same document.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "fuzz_support.h"
#include "host/app.h"
#include "host/document_file.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  talvo_fuzz::setUpHost();
  // Plug-in tags in a file are made by their plug-in when it is registered.
  talvo_fuzz::registerPlugins();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = talvo_fuzz::writeScratchFile("document.json", data, size);
  host::String error;
  host::BaseDocument* document = host::loadDocument(host::Filename(path), &error);
  if (!document) return 0;
  const std::string again = talvo_fuzz::scratchFolder() + "/again.json";
  if (!host::saveDocument(*document, host::Filename(again))) {
    std::fprintf(stderr, "a loaded document could not be saved\n");
    std::abort();
  }
  host::BaseDocument* reloaded = host::loadDocument(host::Filename(again), &error);
  if (!reloaded) {
    std::fprintf(stderr, "a saved document does not load: %s\n", error.c_str());
    std::abort();
  }
  if (!host::documentsEqual(*document, *reloaded)) {
    std::fprintf(stderr, "a saved document loads as another document\n");
    std::abort();
  }
  host::BaseDocument::free(reloaded);
  host::BaseDocument::free(document);
  return 0;
}
