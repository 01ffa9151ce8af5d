// The scene reader on arbitrary bytes: the check an import makes before its dialog, then
// every record. Any status is fine; a crash, a sanitizer report or a leak is not.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "host/app.h"
#include "host/file.h"
#include "talvo_import_c4d_loader.h"
#include "talvo_import_c4d_options.h"
#include "talvo_import_c4d_status.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  talvo_fuzz::setUpHost();
  // A small read buffer, so that small inputs cross buffer refills too.
  host::BaseFile::setReadBufferSize(64);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = talvo_fuzz::writeScratchFile("scene.TALVO", data, size);
  talvo::ImportOptions options;
  options.sceneFilePath = host::Filename(path);
  host::BaseFile file;
  if (!file.open(host::Filename(path), host::FileMode::read)) return 0;
  talvo::SceneLoader loader(options, file);
  if (loader.checkFile() == talvo::kStatusOk) (void)loader.readAll();
  loader.release();
  host::app::clearShownBoxes();
  return 0;
}
