// A whole import of arbitrary bytes through the import controller, every option on and the
// dialogs answered; a document the import leaves must save and load again to the same
// document. The host is reset after each run, so runs do not add up.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "fuzz_support.h"
#include "host/app.h"
#include "host/document_file.h"
#include "host/scene.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  talvo_fuzz::setUpHost();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = talvo_fuzz::writeScratchFile("House.TALVO", data, size);
  talvo_fuzz::registerPlugins();
  host::BaseDocument* document = host::BaseDocument::alloc();
  if (!document) std::abort();
  host::insertBaseDocument(document);
  (void)talvo_fuzz::runImport(document, path);

  // What was built stays, whatever the status: it must be a document the host can keep.
  const std::string saved = talvo_fuzz::scratchFolder() + "/House.json";
  if (!host::saveDocument(*document, host::Filename(saved))) {
    std::fprintf(stderr, "the imported document could not be saved\n");
    std::abort();
  }
  host::String error;
  host::BaseDocument* reloaded = host::loadDocument(host::Filename(saved), &error);
  if (!reloaded) {
    std::fprintf(stderr, "the imported document does not load again: %s\n", error.c_str());
    std::abort();
  }
  if (!host::documentsEqual(*document, *reloaded)) {
    std::fprintf(stderr, "the imported document loads as another document\n");
    std::abort();
  }
  host::BaseDocument::free(reloaded);
  talvo_fuzz::resetHost();
  return 0;
}
