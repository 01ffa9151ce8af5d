// Whole imports swept over their failure paths: every prefix of a small file of each version
// and real size, a table of counts, indices and lengths set to their edge values, every
// allocation failure with every option on, and Escape answered Yes at every cancel check.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <climits>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>

#include "controller_fixture.h"
#include "host/ui.h"
#include "tiny_scene.h"

namespace {

using namespace talvo_test;
namespace fs = std::filesystem;

// The versions the writer supports from 2.10 to 2.50.
constexpr int32_t kVersions[] = {ts::kVersion210, ts::kVersion211, ts::kVersion212,
                                 ts::kVersion213, ts::kVersion220, ts::kVersion250};

// Every regular file under `root`, by its path relative to it.
std::set<std::string> filesUnder(const fs::path& root) {
  std::set<std::string> out;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    if (it->is_regular_file()) out.insert(it->path().generic_string().substr(root.generic_string().size() + 1));
  return out;
}

// The statuses that a damaged or cut file ends a whole import with.
bool isFileStatus(int32_t status) {
  switch (status) {
    case talvo::kStatusTextureTruncated:
    case talvo::kStatusReadFailed:
    case talvo::kStatusReadPastEnd:
    case talvo::kStatusVersionUnknown:
    case talvo::kStatusNotSceneFile:
    case talvo::kStatusTrailerUnreadable:
    case talvo::kStatusDamaged:
    case talvo::kStatusEmptyFile:
    case talvo::kStatusHeaderUnreadable:
    case talvo::kStatusUvwMismatch:
      return true;
    default:
      return false;
  }
}

// Every option of the dialog on: splits by story, class, layer, material and element,
// instances, lights, cameras, materials and textures, UVW, phong and normals, every
// optimizing step, untriangulating to n-gons, undo, sorting, centring. (Removing empty
// objects is on by itself: the split by material forces it.)
const std::vector<std::pair<int32_t, host::HostValue>>& everyOption() {
  static const std::vector<std::pair<int32_t, host::HostValue>> sets = [] {
    std::vector<std::pair<int32_t, host::HostValue>> out;
    for (const int32_t id : {12101, 12102, 12103, 12104, 12110, 12105, 12301, 12302, 12210, 12201, 12204, 12380,
                             12370, 12372, 12304, 12501, 12504, 12503, 12502, 12510, 12511, 12512, 12601,
                             12603, 12604, 12605})
      out.emplace_back(id, host::HostValue::integer(1));
    return out;
  }();
  return sets;
}

class Sweeps : public ControllerMemory {
 protected:
  void SetUp() override {
    ControllerMemory::SetUp();
    // World preferences stay in memory: an import writes no preference file.
    host::app::setPreferencesFolder(host::Filename());
    fs::create_directories(temp_.path() / "scenes");
    host::app::setDocumentsFolder(host::Filename(temp_.file("documents")));
    // The first import sets up what the plug-in keeps between imports.
    answer({});
    ASSERT_EQ(run(writeBytes(scenePath("First.TALVO"), ts::writeScene(tinyScene(ts::kVersion250, false)))),
              talvo::kStatusOk);
    controller_.reset();
    host::app::resetDocuments();
    document_ = host::BaseDocument::alloc();
    host::insertBaseDocument(document_);
  }
  void TearDown() override {
    host::BaseFile::setReadBufferSize(0);
    ControllerMemory::TearDown();
  }

  // What one import of a damaged file must keep to, whatever its status: no allocation
  // larger than the file can back, nothing left allocated, no new file but the extracted
  // textures (and the companion library's material file in the documents folder), and a
  // document that goes through a document file and back.
  int32_t importChecked(const std::string& file, const std::string& what, bool roundTrip) {
    const int64_t live = host::app::liveAllocations();
    const std::set<std::string> before = filesUnder(temp_.path());
    host::app::resetLargestAllocation();
    const int32_t status = run(file);
    const int64_t largest = host::app::largestAllocation();
    // What the import needs whatever the file (the run's state, the dialogs, hash tables and
    // the first growth of the fan arrays) plus a few times each byte of the file.
    const int64_t bound = 256 * 1024 + 32 * int64_t(fs::file_size(file));
    EXPECT_LE(largest, bound) << what << ": one allocation of " << largest << " bytes";
    for (const std::string& name : filesUnder(temp_.path()))
      if (!before.count(name))
        EXPECT_TRUE(name.rfind("scenes/tex/", 0) == 0 || name.rfind("documents/TalvoTempFolder/", 0) == 0)
            << what << " wrote " << name;
    if (roundTrip) expectSavesAndReloads(*document_);
    controller_.reset();
    host::app::resetDocuments();
    document_ = host::BaseDocument::alloc();
    host::insertBaseDocument(document_);
    EXPECT_EQ(host::app::liveAllocations(), live) << what << ": allocations left";
    return status;
  }

  std::string scenePath(const std::string& name) const { return temp_.file("scenes/" + name); }
};

// ---------------------------------------------------------------------------------------
// Cut files

// Every prefix of the tiny scene of each version, with 4- and 8-byte reals, imported as the
// File menu imports it: each ends with the status of a damaged file, builds nothing and
// keeps to importChecked; the whole file imports.
TEST_F(Sweeps, EveryPrefixOfEveryVersionEndsWithAFileStatus) {
  answer({}, true, "instances");
  const auto start = std::chrono::steady_clock::now();
  int64_t runs = 0;
  for (const int32_t version : kVersions) {
    for (const bool doublePrecision : {false, true}) {
      const std::vector<uint8_t> bytes = ts::writeScene(tinyScene(version, doublePrecision));
      const std::string whole = writeBytes(scenePath("Whole.TALVO"), bytes);
      const std::string where = ts::versionName(version) + (doublePrecision ? " with 8-byte reals" : "");
      ASSERT_EQ(importChecked(whole, where, true), talvo::kStatusOk) << where;
      host::BaseFile::setReadBufferSize(13);  // small buffers cross refills in every record
      for (size_t size = 0; size < bytes.size(); ++size) {
        const std::string what = where + " cut at " + std::to_string(size);
        const std::string cut =
            writeBytes(scenePath("Cut.TALVO"), {bytes.begin(), bytes.begin() + std::ptrdiff_t(size)});
        const int32_t status = importChecked(cut, what, false);
        EXPECT_TRUE(isFileStatus(status)) << what << ": " << talvo::statusName(status) << " " << status;
        EXPECT_EQ(document_->getFirstObject(), nullptr) << what;
        ++runs;
      }
      host::BaseFile::setReadBufferSize(0);
    }
  }
  RecordProperty("runs", std::to_string(runs));
  std::printf("%lld cut files in %.1f s\n", static_cast<long long>(runs),
              std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
}

// ---------------------------------------------------------------------------------------
// Edge values

// One count, index or length field of the tiny scene, set to each edge value in turn: -1,
// 0, N, 2^31 - 1 and -2^31, where N is the size of the table the field counts or indexes
// (for a trailer count the section's own count, for a vertex count the points, for a text
// length the format's limit). A field of the description is set through `set`; a text
// length, which the description cannot hold, is patched at the offset `at` gives.
struct Field {
  const char* what;
  int32_t version;
  std::function<void(ts::SceneDescription&, int32_t)> set;
  std::function<uint64_t(const ts::SceneMarks&, const ts::SceneDescription&)> at;
  int32_t n;
  std::array<int32_t, 5> status;  // for -1, 0, N, 2^31 - 1, -2^31
};

constexpr int32_t kEdgeValues[] = {-1, 0, 0 /* N */, INT32_MAX, INT32_MIN};

TEST_F(Sweeps, EveryCountIndexAndLengthAtItsEdgeValuesEndsWithItsStatus) {
  using S = ts::Section;
  constexpr int32_t ok = talvo::kStatusOk, read = talvo::kStatusReadFailed, past = talvo::kStatusReadPastEnd,
                    damaged = talvo::kStatusDamaged, trailer = talvo::kStatusTrailerUnreadable,
                    texture = talvo::kStatusTextureTruncated;
  auto count = [](S section) {
    return [section](ts::SceneDescription& s, int32_t v) { s.countOverride[size_t(section)] = v; };
  };
  auto start = [](S section, uint64_t plus = 0) {
    return [section, plus](const ts::SceneMarks& m, const ts::SceneDescription&) { return m.start(section) + plus; };
  };
  const ts::SceneDescription base = tinyScene(ts::kVersion250, false);
  const uint64_t windowName = 4 + base.elements[0].name.size() + 1;
  const uint64_t cameraName = 4 + base.cameras[0].name.size() + 1;
  const uint64_t parameterName = 4 + base.shaderC4D[0].entries[0].name.size() + 1;
  const Field fields[] = {
      // Trailer counts.
      {"shader count", 20500, count(S::shader), nullptr, 2, {trailer, read, ok, past, trailer}},
      {"texture count", 20500, count(S::texture), nullptr, 1, {trailer, read, ok, past, trailer}},
      {"shader internal count", 20500, count(S::shaderInternal), nullptr, 2, {trailer, read, ok, past, trailer}},
      {"shader parameter count", 20500, count(S::shaderC4D), nullptr, 2, {trailer, read, ok, past, trailer}},
      {"class count", 20500, count(S::classes), nullptr, 2, {trailer, read, ok, past, trailer}},
      {"story count", 20500, count(S::story), nullptr, 2, {trailer, damaged, ok, past, trailer}},
      {"layer count", 20500, count(S::layer), nullptr, 2, {trailer, read, ok, past, trailer}},
      {"element count", 20500, count(S::element), nullptr, 4, {trailer, read, ok, past, trailer}},
      {"point count", 20500, count(S::point), nullptr, 9, {trailer, read, ok, past, trailer}},
      {"uvw count", 20500, count(S::uvw), nullptr, 4, {trailer, damaged, ok, past, trailer}},
      {"normal count", 20500, count(S::normal), nullptr, 4, {trailer, damaged, ok, past, trailer}},
      {"polygon count", 20500, count(S::polygon), nullptr, 4, {trailer, read, ok, past, trailer}},
      {"light count", 20500, count(S::light), nullptr, 2, {trailer, read, ok, past, trailer}},
      {"camera set count", 20500, count(S::cameraSet), nullptr, 1, {trailer, read, ok, past, trailer}},
      {"camera count", 20500, count(S::camera), nullptr, 2, {trailer, trailer, ok, past, trailer}},
      {"old light count", 20010, count(S::light), nullptr, 2, {trailer, damaged, ok, past, trailer}},
      {"old camera count", 20010, count(S::camera), nullptr, 2, {trailer, trailer, ok, past, trailer}},
      // Shaders and textures.
      {"shader name length", 20500, nullptr, start(S::shader), 1024, {read, read, texture, read, read}},
      {"shader texture index", 20500, [](auto& s, int32_t v) { s.shaders[0].textureIndex = v; }, nullptr, 1,
       {ok, ok, ok, ok, ok}},
      {"texture path length", 20500, nullptr, start(S::texture, 32), 1024, {read, texture, read, read, read}},
      {"texture data size", 20500, [](auto& s, int32_t v) { s.textures[0].dataSize = uint32_t(v); }, nullptr,
       int32_t(base.textures[0].data.size()), {texture, read, ok, texture, texture}},
      {"shader internal texture name length", 20500, nullptr, start(S::shaderInternal, 1), 1024,
       {read, read, read, read, read}},
      // Parameter sets.
      {"parameter entry count", 20500, [](auto& s, int32_t v) { s.shaderC4D[0].entryCount = v; }, nullptr, 7,
       {read, read, ok, read, read}},
      {"parameter name length", 20500, nullptr, start(S::shaderC4D, 4), 256, {read, read, read, read, read}},
      {"parameter text length", 20500, nullptr, start(S::shaderC4D, 4 + parameterName + 4), 256,
       {read, read, read, read, read}},
      {"parameter grid rows", 20500, [](auto& s, int32_t v) { s.shaderC4D[0].entries[2].rows = v; }, nullptr, 3,
       {read, read, ok, read, read}},
      {"parameter grid columns", 20500, [](auto& s, int32_t v) { s.shaderC4D[0].entries[2].columns = v; }, nullptr,
       3, {ok, ok, read, read, ok}},
      {"light parameter entry count", 20500, [](auto& s, int32_t v) { s.lights[0].parameters.entryCount = v; },
       nullptr, 2, {read, read, ok, read, read}},
      // Classes, stories, layers.
      {"class name length", 20500, nullptr, start(S::classes, 4), 1024, {read, read, read, read, read}},
      {"story number", 20500, [](auto& s, int32_t v) { s.stories[0].storyIndex = v; }, nullptr, 2,
       {ok, ok, ok, ok, ok}},
      {"story name length", 20500, nullptr, start(S::story, 4), 1024, {read, read, read, read, read}},
      {"layer name length", 20500, nullptr, start(S::layer), 1024, {read, read, read, read, read}},
      // Elements.
      {"element layer", 20500, [](auto& s, int32_t v) { s.elements[0].layerIndex = v; }, nullptr, 2,
       {damaged, ok, damaged, damaged, damaged}},
      {"element class", 20500, [](auto& s, int32_t v) { s.elements[0].classIndex = v; }, nullptr, 2,
       {damaged, ok, damaged, damaged, damaged}},
      {"element story", 20500, [](auto& s, int32_t v) { s.elements[0].storyIndex = v; }, nullptr, 2,
       {damaged, ok, damaged, damaged, damaged}},
      {"element name length", 20500, nullptr, start(S::element, 12), 1024, {read, read, read, read, read}},
      {"element library name length", 20500, nullptr, start(S::element, 12 + windowName + 1), 1024,
       {read, read, read, read, read}},
      // Geometry.
      {"uvw vertex count", 20500, [](auto& s, int32_t v) { s.uvws[0].vertexCount = v; }, nullptr, 9,
       {read, read, read, read, read}},
      {"polygon shader", 20500, [](auto& s, int32_t v) { s.polygons[0].shaderIndex = v; }, nullptr, 2,
       {damaged, ok, damaged, damaged, damaged}},
      {"polygon element", 20500, [](auto& s, int32_t v) { s.polygons[0].elementIndex = v; }, nullptr, 4,
       {damaged, ok, damaged, damaged, damaged}},
      {"polygon vertex count", 20500, [](auto& s, int32_t v) { s.polygons[0].vertexCount = v; }, nullptr, 9,
       {read, damaged, damaged, read, read}},
      {"polygon point", 20500, [](auto& s, int32_t v) { s.polygons[3].pointIndices[4] = v; }, nullptr, 9,
       {damaged, ok, damaged, damaged, damaged}},
      // Lights.
      {"light element", 20500, [](auto& s, int32_t v) { s.lights[0].elementIndex = v; }, nullptr, 4,
       {ok, ok, damaged, damaged, damaged}},
      {"light name length", 20500, nullptr, start(S::light, 8), 1024, {read, read, read, read, read}},
      {"light number", 20500, [](auto& s, int32_t v) { s.lights[0].lightNumber = v; }, nullptr, 2,
       {ok, ok, ok, ok, ok}},
      {"old light position point", 20010, [](auto& s, int32_t v) { s.lights[0].positionPoint = v; }, nullptr, 9,
       {damaged, ok, damaged, damaged, damaged}},
      {"old light colour point", 20010, [](auto& s, int32_t v) { s.lights[0].colorPoint = v; }, nullptr, 9,
       {damaged, ok, damaged, damaged, damaged}},
      {"old light target point", 20010, [](auto& s, int32_t v) { s.lights[1].targetPoint = v; }, nullptr, 9,
       {damaged, ok, damaged, damaged, damaged}},
      // Cameras.
      {"camera set name length", 20500, nullptr, start(S::cameraSet), 1024, {read, read, read, read, read}},
      {"camera name length", 20500, nullptr, start(S::camera), 1024, {read, read, read, read, read}},
      {"camera number", 20500, [](auto& s, int32_t v) { s.cameras[0].cameraNumber = v; }, nullptr, 2,
       {ok, ok, ok, ok, ok}},
      {"camera id length", 20500, nullptr, start(S::camera, cameraName + 4), 1024, {read, damaged, read, read, read}},
      {"camera set", 20500, [](auto& s, int32_t v) { s.cameras[1].cameraSetIndex = v; }, nullptr, 1,
       {ok, ok, damaged, damaged, damaged}},
      {"old camera position point", 20010, [](auto& s, int32_t v) { s.cameras[1].positionPoint = v; }, nullptr, 9,
       {damaged, ok, damaged, damaged, damaged}},
      {"old camera target point", 20010, [](auto& s, int32_t v) { s.cameras[0].targetPoint = v; }, nullptr, 9,
       {damaged, ok, damaged, damaged, damaged}},
  };

  answer({}, true, "instances");
  int runs = 0;
  for (const Field& f : fields) {
    for (size_t k = 0; k < 5; ++k) {
      const int32_t value = k == 2 ? f.n : kEdgeValues[k];
      const std::string what = std::string(f.what) + " = " + std::to_string(value);
      ts::SceneDescription s = tinyScene(f.version, false);
      if (f.set) f.set(s, value);
      ts::SceneMarks marks;
      std::vector<uint8_t> bytes = ts::writeScene(s, &marks);
      if (f.at) {
        const uint64_t at = f.at(marks, s);
        ASSERT_LE(at + 4, bytes.size()) << what;
        for (int b = 0; b < 4; ++b) bytes[at + size_t(b)] = uint8_t(uint32_t(value) >> (8 * b));
      }
      const int32_t status = importChecked(writeBytes(scenePath("Edge.TALVO"), bytes), what, true);
      EXPECT_EQ(status, f.status[k]) << what << ": " << talvo::statusName(status);
      ++runs;
    }
  }
  RecordProperty("runs", std::to_string(runs));
}

// ---------------------------------------------------------------------------------------
// Allocation failures

// The example with every option on and the companion library, each allocation failing in
// turn; every run's document goes through a document file and back.
TEST_F(ControllerMemory, EveryAllocationFailureOfAnImportWithEveryOptionOnEndsWithSuccessOrAMemoryStatus) {
  answer(everyOption(), true, "instances");
  const auto start = std::chrono::steady_clock::now();
  const int64_t runs = sweep(true);
  EXPECT_GT(runs, 1000);
  RecordProperty("runs", std::to_string(runs));
  std::printf("%lld allocation failures in %.1f s\n", static_cast<long long>(runs),
              std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
}

// ---------------------------------------------------------------------------------------
// Cancelling

// The example with every option on, imported into a document that holds an object of the
// user's, with Escape held at the K-th cancel check and the question answered Yes, for
// K = 1, 2, ... until the run no longer reaches it. Each run ends cancelled (or, past its
// last check, imported), leaks nothing, leaves a document that goes through a document file
// and back, and undo gives back the document as it was.
TEST_F(Sweeps, EscapeAnsweredYesAtEveryCancelCheckEndsCancelled) {
  answer(everyOption(), true, "instances");
  const auto start = std::chrono::steady_clock::now();
  int64_t k = 1;
  int32_t readCancels = 0, buildCancels = 0;
  for (;; ++k) {
    SCOPED_TRACE("cancel check " + std::to_string(k));
    ASSERT_LT(k, 1000) << "the import never got past its cancel check";
    host::app::resetDocuments();
    controller_.reset();
    const int64_t live = host::app::liveAllocations();
    document_ = host::BaseDocument::alloc();
    host::BaseObject* own = host::BaseObject::alloc(host::kObjectCamera);
    own->setName("Mine");
    document_->insertObject(own, nullptr, nullptr);
    host::insertBaseDocument(document_);
    const host::Json before = host::documentToJson(*document_, true);
    const int32_t groupsBefore = document_->undoGroupCount();

    int64_t checks = 0;
    host::app::setKeySource([&](int32_t key) {
      if (key != host::kKeyEscape || ++checks != k) return false;
      host::app::queueAnswers({host::kAnswerYes});
      return true;
    });
    host::app::resetWorldPreferences();
    const int32_t status = run(example_);
    host::app::setKeySource(nullptr);
    const bool reached = checks >= k;

    if (reached) {
      EXPECT_TRUE(status == talvo::kStatusReadCancelled || status == talvo::kStatusCancelled)
          << talvo::statusName(status) << " " << status;
      (status == talvo::kStatusReadCancelled ? readCancels : buildCancels) += 1;
    } else {
      EXPECT_EQ(status, talvo::kStatusOk);
    }
    controller_.reset();
    expectSavesAndReloads(*document_);
    if (document_->undoGroupCount() > groupsBefore) EXPECT_TRUE(document_->doUndo());
    EXPECT_EQ(host::documentToJson(*document_, true), before) << "undo gives back the document";
    host::app::resetDocuments();
    document_ = nullptr;
    EXPECT_EQ(host::app::liveAllocations(), live) << "allocations left";
    if (!reached) break;
  }
  EXPECT_GT(readCancels, 0);
  EXPECT_GT(buildCancels, 0);
  RecordProperty("runs", std::to_string(k));
  std::printf("%lld cancel checks in %.1f s\n", static_cast<long long>(k),
              std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
}

}  // namespace
