// The import controller run directly, with a scripted user for the dialogs, and the sweep
// of every allocation failure of an import.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "host/app.h"
#include "host/dialog.h"
#include "host/document_file.h"
#include "host/resource.h"
#include "host/scene.h"
#include "instance_answers.h"
#include "loader_fixture.h"
#include "scenegen/scenegen.h"
#include "talvo_import_c4d_controller.h"
#include "talvo_import_c4d_dialog.h"
#include "talvo_import_c4d_instance_dialog.h"
#include "talvo_import_c4d_message.h"
#include "talvo_import_c4d_status.h"
#include "talvo_import_c4d_tag_nosort.h"
#include "talvo_import_c4d_tag_noupdate.h"
#include "talvo_import_c4d_tag_null.h"
#include "talvo_import_c4d_tag_talvo.h"

namespace talvo_test {

class Controller : public ::testing::Test {
 protected:
  void SetUp() override {
    host::app::setPluginFolder(TALVO_BINARY_DIR "/plugins/TALVO_import_r16");
    host::app::setDocumentsFolder(temp_.file("documents"));
    ASSERT_TRUE(host::initResource(TALVO_SOURCE_RES_DIR));
    ASSERT_TRUE(talvo::registerTalvoTag() && talvo::registerNewNullTag() && talvo::registerNoSortTag() &&
                talvo::registerNoUpdateTag() &&
                talvo::registerObjectNode());
    host::app::setConsoleSink([this](const host::String& line) { console_.push_back(line); });
    document_ = host::BaseDocument::alloc();
    host::insertBaseDocument(document_);
    example_ = temp_.file("House.TALVO");
    ASSERT_TRUE(ts::writeSceneFile(talvo::scenegen::makeExampleScene(), example_));
  }
  void TearDown() override {
    host::app::setDialogUser(nullptr);
    host::app::setFileSelection(nullptr);
    host::app::resetDocuments();
    host::app::resetPlugins();
    host::app::reset();
  }

  // A user who sets the given gadgets in the options dialog, then confirms (or cancels);
  // the instance dialog is confirmed with `instances`.
  void answer(std::vector<std::pair<int32_t, host::HostValue>> sets, bool confirm = true,
              std::string instances = "none") {
    // Every import starts from the factory settings, not from the last one confirmed.
    host::app::resetWorldPreferences();
    host::app::setDialogUser([=, this](host::GeModalDialog& dialog) {
      ++dialogsOpened_;
      if (dialog.resourceId() == talvo::kInstanceDialogResource) {
        answerInstances(dialog, instances);
        return;
      }
      for (const auto& [id, value] : sets) EXPECT_TRUE(host::userSet(dialog, id, value)) << id;
      host::userPress(dialog, confirm ? host::kDialogOk : host::kDialogCancel);
    });
  }

  int32_t run(const std::string& file, bool fromFileMenu = true) {
    controller_ = std::make_unique<talvo::ImportController>();
    return controller_->runImport(document_, fromFileMenu, host::Filename(file));
  }

  size_t count(const std::string& line) const { return size_t(std::count(console_.begin(), console_.end(), line)); }

  // The document goes to a document file and comes back equal (to `json`, the document's
  // own JSON when the caller has it already).
  void expectSavesAndReloads(const host::BaseDocument& document, const host::Json* json = nullptr) {
    const std::string file = temp_.file("House.doc");
    host::String error;
    EXPECT_TRUE(host::saveDocument(document, host::Filename(file), &error)) << error;
    host::BaseDocument* fromFile = host::loadDocument(host::Filename(file), &error);
    EXPECT_NE(fromFile, nullptr) << error;
    if (fromFile) {
      EXPECT_TRUE(json ? host::documentToJson(*fromFile, true) == *json : host::documentsEqual(*fromFile, document));
      host::BaseDocument::free(fromFile);
    }
  }

  TempFolder temp_;
  std::string example_;
  host::BaseDocument* document_ = nullptr;
  std::vector<std::string> console_;
  int dialogsOpened_ = 0;
  std::unique_ptr<talvo::ImportController> controller_;
};

// ---------------------------------------------------------------------------------------
// Allocation failures

// The statuses of a run that memory fails: the reader's and the index tables', and the
// status of each thing a phase could not have (a dialog, the root or its tag, an object,
// a tag, a material, a layer, the instance tables, a host command that needs memory).
inline bool isMemoryStatus(int32_t status) {
  switch (status) {
    case talvo::kStatusOutOfMemory:
    case talvo::kStatusIndexMemory:
    case talvo::kStatusImportDialog:
    case talvo::kStatusInstanceDialog:
    case talvo::kStatusMarkerTag:
    case talvo::kStatusRootNull:
    case talvo::kStatusPolygonObject:
    case talvo::kStatusGroupNull:
    case talvo::kStatusCamerasNull:
    case talvo::kStatusCameraObject:
    case talvo::kStatusTargetNull:
    case talvo::kStatusTargetTag:
    case talvo::kStatusOptimizeObject:
    case talvo::kStatusUvwTag:
    case talvo::kStatusTextureTag:
    case talvo::kStatusPhong:
    case talvo::kStatusNewNullTag:
    case talvo::kStatusGrassTag:
    case talvo::kStatusLayer:
    case talvo::kStatusMaterial:
    case talvo::kStatusNormals:
    case talvo::kStatusPointArray:
    case talvo::kStatusOptimize:
    case talvo::kStatusInstanceObject:
    case talvo::kStatusInstanceTables:
    case talvo::kStatusLightsNull:
    case talvo::kStatusLightObject:
      return true;
    default:
      return false;
  }
}

class ControllerMemory : public Controller {
 protected:
  // Imports the example into a new empty active document, with the allocation `failAt`
  // allocations after the start failing (0: none). *outReached tells whether the run got
  // that far.
  int32_t importFailingAt(int64_t failAt, bool* outReached = nullptr) {
    host::app::resetDocuments();
    console_.clear();
    document_ = host::BaseDocument::alloc();
    // Named as the import names it, so that undo gives back the document as it was.
    document_->setDocumentName("House");
    host::insertBaseDocument(document_);
    const int64_t start = host::app::allocationCount();
    // Each run from the factory settings, as the first one was.
    host::app::resetWorldPreferences();
    host::app::failAllocationAt(failAt);
    const int32_t status = run(example_);
    host::app::failAllocationAt(0);
    if (outReached) *outReached = failAt != 0 && host::app::allocationCount() - start >= failAt;
    return status;
  }

  // Whether the console says that the companion library or its material file failed;
  // the import then goes on with the internal materials.
  bool libraryFellBack() const {
    for (const std::string& line : console_)
      if (line == "CreateMaterialFile: failed" || line.rfind("Warning: Material file not loaded", 0) == 0)
        return true;
    return false;
  }

  // Fails each allocation of an import in turn, N = 1, 2, ... until a run does not reach
  // its failing allocation, and returns that N. Every run ends with success or a memory
  // status and leaks nothing, and what it left in the document goes through the document
  // file format and back. A run that succeeds although an allocation failed must have
  // built what an undisturbed import builds (or, when the companion library failed, what
  // an import without the library builds), and undo gives back the empty document.
  // With `thorough`, every run's document is also saved to a document file and loaded
  // again, and undo gives back the empty document after a failed run too.
  int64_t sweep(bool thorough = false) {
    host::app::setDocumentsFolder(host::Filename(temp_.file("Documents")));
    // The references. The first run also writes the textures, which every later run finds.
    EXPECT_EQ(importFailingAt(0), talvo::kStatusOk);
    const host::Json reference = host::documentToJson(*document_, true);
    // A documents folder that cannot be made keeps the library from writing its file.
    host::app::setDocumentsFolder(host::Filename(example_ + "/Documents"));
    EXPECT_EQ(importFailingAt(0), talvo::kStatusOk);
    const host::Json withoutLibrary = host::documentToJson(*document_, true);
    EXPECT_NE(withoutLibrary, reference);
    host::app::setDocumentsFolder(host::Filename(temp_.file("Documents")));
    host::app::resetDocuments();
    const host::Json empty = [] {
      host::BaseDocument* d = host::BaseDocument::alloc();
      d->setDocumentName("House");
      host::Json json = host::documentToJson(*d, true);
      host::BaseDocument::free(d);
      return json;
    }();

    std::unordered_set<size_t> roundTripped;
    for (int64_t n = 1;; ++n) {
      SCOPED_TRACE("allocation " + std::to_string(n));
      if (n > 20000) {
        ADD_FAILURE() << "the import never got past its failing allocation";
        return n;
      }
      host::app::resetDocuments();
      controller_.reset();
      const int64_t live = host::app::liveAllocations();
      bool reached = false;
      const int32_t status = importFailingAt(n, &reached);
      EXPECT_TRUE(status == talvo::kStatusOk || isMemoryStatus(status))
          << talvo::statusName(status) << " " << status;

      const host::Json saved = host::documentToJson(*document_, true);
      if (thorough) {
        // Each document once through a document file: runs that leave the same document
        // write the same file.
        if (roundTripped.insert(std::hash<std::string>{}(saved.dump())).second)
          expectSavesAndReloads(*document_, &saved);
      } else {
        host::BaseDocument* loaded = host::documentFromJson(saved);
        EXPECT_NE(loaded, nullptr);
        if (loaded) {
          EXPECT_EQ(loaded->allObjects().size(), document_->allObjects().size());
          host::BaseDocument::free(loaded);
        }
      }
      if (thorough && status != talvo::kStatusOk && document_->undoGroupCount() != 0) {
        EXPECT_TRUE(document_->doUndo());
        EXPECT_EQ(host::documentToJson(*document_, true), empty) << "undo gives back the document";
      }
      if (status == talvo::kStatusOk) {
        if (reached) {
          EXPECT_TRUE(saved == reference || (libraryFellBack() && saved == withoutLibrary))
              << "a failed allocation changed what the import built";
        } else {
          // The run without a failure, once more through a document file.
          expectSavesAndReloads(*document_);
        }
        EXPECT_TRUE(document_->doUndo());
        EXPECT_EQ(host::documentToJson(*document_, true), empty) << "undo gives back the document";
      }

      controller_.reset();
      host::app::resetDocuments();
      document_ = nullptr;
      EXPECT_EQ(host::app::liveAllocations(), live) << "allocations left";
      if (!reached) {
        EXPECT_EQ(status, talvo::kStatusOk);
        return n;
      }
    }
  }
};

}  // namespace talvo_test
