// The import options dialog the controller opens.
//
// The options dialog shows facts about the scene file, offers the three insertion choices
// with the earlier imports of the active document for an update, and edits every option in
// one gadget per option key (the key is the gadget id). Option sets are kept as presets
// (talvo_import_c4d_presets.h); the settings of a chosen earlier import come back from its
// marker tag. On confirmation it reads the gadgets back into the options, derives the
// scale values and keeps the settings as the last used preset.
#pragma once

#include <cstdint>

#include "common/array.h"
#include "host/dialog.h"
#include "talvo_import_c4d_header.h"
#include "talvo_import_c4d_options.h"

namespace host {
class BaseObject;
}

namespace talvo {

class SceneLoader;

constexpr int32_t kOptionsDialogResource = 11000;

// Gadgets of the options dialog.
constexpr int32_t kGadgetVersion = 11003;
constexpr int32_t kGadgetNotice = 11004;
constexpr int32_t kGadgetVendor = 11005;
constexpr int32_t kGadgetCredits = 11006;
constexpr int32_t kGadgetConfirm = 11100;
constexpr int32_t kGadgetCancel = 11101;
constexpr int32_t kGadgetHelp = 11102;
constexpr int32_t kGadgetFileName = 11205;
constexpr int32_t kGadgetFileFacts = 11206;
constexpr int32_t kGadgetInsertion = 11303;
constexpr int32_t kGadgetNewDocument = 11304;
constexpr int32_t kGadgetMerge = 11305;
constexpr int32_t kGadgetUpdate = 11306;
constexpr int32_t kGadgetEarlierImports = 11307;  // a list view, column 'name'
constexpr int32_t kGadgetPresets = 11404;
constexpr int32_t kGadgetApplyPreset = 11405;
constexpr int32_t kGadgetPresetOverwrite = 11406;
constexpr int32_t kGadgetPresetRename = 11407;
constexpr int32_t kGadgetPresetNew = 11408;
constexpr int32_t kGadgetPresetDelete = 11409;
constexpr int32_t kGadgetDocumentScale = 12401;
constexpr int32_t kGadgetDocumentUnit = 12402;
constexpr int32_t kGadgetFileScale = 12403;
constexpr int32_t kGadgetFileUnit = 12404;
constexpr int32_t kGadgetDerivedScale = 12406;

// The list column of the earlier imports: their names.
constexpr int32_t kColumnName = 0x6E616D65;  // 'name'

// At most this many earlier imports are listed.
constexpr int32_t kMaxEarlierImports = 500;

class cDialog : public cDlgHeader {
 public:
  cDialog(ImportOptions& options, const SceneLoader& loader);
  ~cDialog() override;

  bool createLayout() override;
  bool initValues() override;
  bool command(int32_t id, const host::Container& message) override;

 private:
  // One entry of the preset popup, by its position.
  struct PresetEntry {
    host::String name;
    int32_t id = 0;
    bool user = false;  // a preset of the user's (id 1010 and up)
  };

  bool fillValues();
  bool handleCommand(int32_t id, const host::Container& message);
  void fillFileFacts();
  void fillPopups();
  void showUnits();
  void showOptions();
  void readOptions();
  void deriveScale();
  void confirm();
  void scanEarlierImports(host::BaseObject* first);
  void rebuildEarlierPreset();
  void refreshPresets();
  void fillPresets();
  void storePresetCounts();
  const PresetEntry* chosenPreset() const;
  void enablePresetButtons(bool user);
  void enableMaterials();
  void enableOptimize();
  void enableUntriangulate();
  void enableEmptyObjects();

  ImportOptions& options_;
  const SceneLoader& loader_;
  common::Array<host::BaseObject*> earlier_;
  common::Array<PresetEntry> presets_;
};

}  // namespace talvo
