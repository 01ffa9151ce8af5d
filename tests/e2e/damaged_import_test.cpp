// talvo import of cut and damaged files: the exit status, the status's message, and no file
// written but the preferences, the extracted textures and the library's material file.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>

#include "../importer/tiny_scene.h"
#include "host/resource.h"
#include "run_talvo.h"
#include "talvo_import_c4d_status.h"

namespace {

using namespace talvo_test;
namespace fs = std::filesystem;

// Paths come back relative to root with forward slashes; the substring drops the root and its
// separator.
std::set<std::string> filesUnder(const fs::path& root) {
  std::set<std::string> out;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    if (entry.is_regular_file()) out.insert(entry.path().generic_string().substr(root.generic_string().size() + 1));
  return out;
}

TEST(DamagedImport, TalvoEndsEachDamagedFileWithItsStatus) {
  ASSERT_TRUE(host::initResource(TALVO_SOURCE_RES_DIR));
  ts::SceneMarks marks;
  // marks records where each section starts, so the cuts and patches below land on exact section
  // boundaries.
  const std::vector<uint8_t> whole = ts::writeScene(tinyScene(ts::kVersion250, false), &marks);
  const std::vector<uint8_t> wholeOld = ts::writeScene(tinyScene(ts::kVersion210, true));
  auto cut = [](const std::vector<uint8_t>& bytes, uint64_t size) {
    return std::vector<uint8_t>(bytes.begin(), bytes.begin() + std::ptrdiff_t(size));
  };
  // Overwrites four bytes at the offset in host byte order, leaving the rest of the file intact.
  auto patched = [&](uint64_t at, int32_t value) {
    std::vector<uint8_t> bytes = whole;
    std::memcpy(&bytes[at], &value, 4);
    return bytes;
  };
  // Writes a new file from a changed description rather than patching bytes, so only the one
  // changed field is damaged.
  auto edited = [](void (*edit)(ts::SceneDescription&)) {
    ts::SceneDescription s = tinyScene(ts::kVersion250, false);
    edit(s);
    return ts::writeScene(s);
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    int32_t status;
  };
  const Case cases[] = {
      {"whole", whole, talvo::kStatusOk},
      {"cut in the header", cut(whole, 200), talvo::kStatusHeaderUnreadable},
      {"cut after the polygons", cut(whole, marks.start(ts::Section::light)), talvo::kStatusReadFailed},
      {"old file with 8-byte reals cut by one byte", cut(wholeOld, wholeOld.size() - 1), talvo::kStatusReadPastEnd},
      {"shader name length 2^31 - 1", patched(marks.start(ts::Section::shader), INT32_MAX),
       talvo::kStatusReadFailed},
      {"polygon point -2^31", edited([](auto& s) { s.polygons[3].pointIndices[4] = INT32_MIN; }),
       talvo::kStatusDamaged},
      {"texture data size 2^31 - 1", edited([](auto& s) { s.textures[0].dataSize = INT32_MAX; }),
       talvo::kStatusTextureTruncated},
      {"polygon count 2^31 - 1",
       edited([](auto& s) { s.countOverride[size_t(ts::Section::polygon)] = INT32_MAX; }),
       talvo::kStatusReadPastEnd},
  };
  for (const Case& c : cases) {
    TempFolder temp;
    const std::string file = writeBytes(temp.file("Tiny.TALVO"), c.bytes);
    // Files already in the folder before the run are not counted as written by it.
    const std::set<std::string> before = filesUnder(temp.path());
    const ProcessResult r = runTalvo({"import", file, "--instances", "instances"}, temp.path().string());
    // Only the whole file exits 0; every damaged case must exit 1 whatever its status.
    EXPECT_EQ(r.exitCode, c.status == talvo::kStatusOk ? 0 : 1) << c.what << ": " << r.err;
    if (c.status != talvo::kStatusOk) {
      // The expected text is loaded from the resources for the status, so the test follows the
      // resource strings and needs initResource first.
      const std::string message = "warning: " + host::loadString(talvo::statusMessageId(c.status));
      EXPECT_NE(r.err.find(message + "\n"), std::string::npos) << c.what << ": " << r.err;
    }
    // Any new file outside prefs/, tex/ and documents/TalvoTempFolder/ fails the case, the
    // captured stdout.txt and stderr.txt aside.
    for (const std::string& name : filesUnder(temp.path())) {
      if (before.count(name) || name == "stdout.txt" || name == "stderr.txt") continue;
      EXPECT_TRUE(name.rfind("prefs/", 0) == 0 || name.rfind("tex/", 0) == 0 ||
                  name.rfind("documents/TalvoTempFolder/", 0) == 0)
          << c.what << " wrote " << name;
    }
  }
}

}  // namespace
