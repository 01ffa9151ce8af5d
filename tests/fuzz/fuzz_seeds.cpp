// Writes the seed corpus of every fuzz target: `fuzz_seeds FOLDER` makes FOLDER/<target>/
// with scene files from the test-support writer, version files, parameter names and
// documents the host saved after importing the example scenes.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "host/app.h"
#include "host/document_file.h"
#include "host/scene.h"
#include "talvo_import_c4d_status.h"

namespace {

namespace fs = std::filesystem;

// trunc replaces an existing seed instead of appending to it. The returned value is the stream's
// state after the write, false when the file could not be opened or written.
bool writeSeed(const fs::path& folder, const std::string& name, const std::string& bytes) {
  std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  return bool(out);
}

// Copies the bytes into a string so both overloads share a single write path.
bool writeSeed(const fs::path& folder, const std::string& name, const std::vector<uint8_t>& bytes) {
  return writeSeed(folder, name, std::string(bytes.begin(), bytes.end()));
}

// The names differ in prefix case, in the number and position of underscores and in part length,
// and one ends in the text of the smallest 32-bit integer.
const char* const kParameterKeys[] = {
    "C4D_chSize_HorSize", "C4D_CHCOLOR_COLOR_2", "C4D_LIGHT_TYPE", "C4D_chLumi_Brightness_12",
    "C4D_a_b_c_d",        "C4D__",              "c4d_x_y",        "Other_name",
    "C4D_x",              "_C4D_x_y",           "C4D_x_y_-2147483648",
};

// The texts mix \n, \r\n and \r line ends, a section header, spaces around keys and values, a
// control byte and a line with no '='.
const char* const kVersionFiles[] = {
    "name=Talvo importer\nversion=2.62\ndate=2026-01-01\ndownload=https://www.talvo.example/download\n",
    "[update]\r\nname = Talvo importer \r\nversion = 2.61\r\n",
    "version=2.5\027date=today\rdownload=https://x.example/?a=b\n",
    "name=x\nversion=1.0e1\n\nno equals\n",
};

}  // namespace

// Returns 2 on a usage error, 1 when any seed could not be written, and 0 otherwise.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_seeds FOLDER\n");
    return 2;
  }
  const fs::path root = argv[1];
  const char* const targets[] = {"fuzz_scene_reader", "fuzz_parameter_key", "fuzz_version_file",
                                 "fuzz_document_file", "fuzz_import"};
  // Every target's folder is made first, so it exists even when none of its seeds could be
  // written.
  for (const char* target : targets) fs::create_directories(root / target);

  bool ok = true;
  const auto scenes = talvo_fuzz::seedScenes();
  for (const auto& [name, scene] : scenes) {
    const std::vector<uint8_t> bytes = talvo::testsupport::writeScene(scene);
    // Each write comes before `&& ok`, so one failed seed does not short-circuit the writes after
    // it.
    ok = writeSeed(root / "fuzz_scene_reader", name + ".TALVO", bytes) && ok;
    ok = writeSeed(root / "fuzz_import", name + ".TALVO", bytes) && ok;
  }
  for (size_t i = 0; i < std::size(kParameterKeys); ++i)
    ok = writeSeed(root / "fuzz_parameter_key", "key-" + std::to_string(i), std::string(kParameterKeys[i])) && ok;
  for (size_t i = 0; i < std::size(kVersionFiles); ++i)
    ok = writeSeed(root / "fuzz_version_file", "version-" + std::to_string(i) + ".ini", std::string(kVersionFiles[i])) &&
         ok;

  // Documents as the host saves them: an empty one, and one per imported scene.
  talvo_fuzz::setUpHost();
  {
    // A document saved with nothing in it gives the document target its smallest valid input.
    host::BaseDocument* empty = host::BaseDocument::alloc();
    ok = empty && host::saveDocument(*empty, host::Filename((root / "fuzz_document_file" / "empty.json").string())) && ok;
    host::BaseDocument::free(empty);
  }
  // Each import follows fuzz_import's order: plug-ins registered, a document allocated and
  // inserted, the import run and the host reset afterwards.
  for (const auto& [name, scene] : scenes) {
    const std::vector<uint8_t> bytes = talvo::testsupport::writeScene(scene);
    const std::string file = talvo_fuzz::writeScratchFile(name + ".TALVO", bytes.data(), bytes.size());
    talvo_fuzz::registerPlugins();
    host::BaseDocument* document = host::BaseDocument::alloc();
    host::insertBaseDocument(document);
    const int32_t rc = talvo_fuzz::runImport(document, file);
    // A status other than ok marks the run as failed, but the document is still saved, as
    // fuzz_import also does.
    if (rc != talvo::kStatusOk) {
      std::fprintf(stderr, "fuzz_seeds: the import of %s ended with %d\n", name.c_str(), rc);
      ok = false;
    }
    const fs::path out = root / "fuzz_document_file" / (name + ".json");
    ok = host::saveDocument(*document, host::Filename(out.string())) && ok;
    talvo_fuzz::resetHost();
  }
  if (!ok) std::fprintf(stderr, "fuzz_seeds: not every seed could be written\n");
  return ok ? 0 : 1;
}
