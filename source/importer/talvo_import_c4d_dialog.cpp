/*
 * Runs the import options dialog. createLayout loads the resource and header texts. initValues
 * fills in file facts, popups, units, presets and the list of earlier imports found in the active
 * document. handleCommand keeps each gadget's enabled state in step with the ImportOptions record
 * and manages presets kept in the world plugin container. confirm picks the import mode, reads
 * every option, stores the last-used preset, clamps and combines the scales, and closes the
 * dialog. Each host entry point runs through guardEntry with false as its fallback result.
 */
#include "talvo_import_c4d_dialog.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "common/small_value.h"
#include "host/prefs.h"
#include "host/resource.h"
#include "host/scene.h"
#include "host/ui.h"
#include "talvo_import_c4d_guard.h"
#include "talvo_import_c4d_loader.h"
#include "talvo_import_c4d_presets.h"
#include "talvo_import_c4d_register.h"
#include "talvo_import_c4d_tag_talvo.h"

namespace talvo {
namespace {

// The smallest scale the import accepts, as the single-precision value of 1e-6.
constexpr double kSmallestScale = common::kSmallValue;

// Texts of the header.
constexpr const char* kVersionText = " v 2.61";
constexpr const char* kNoticeText = "Imports the building models of the scene file exporter.";
constexpr const char* kVendorText = "Talvo \u2013 www.talvo.example";
constexpr const char* kCreditsText = "Made by the Talvo team.";

// String resources of the dialog.
constexpr int32_t kStringFactoryPreset = 14900;
constexpr int32_t kStringLastUsedPreset = 14901;
constexpr int32_t kStringNewPreset = 14903;
constexpr int32_t kStringEarlierPreset = 14904;
constexpr int32_t kStringFirstSplitMode = 15100;
constexpr int32_t kSplitModeCount = 2;
constexpr int32_t kStringFirstProjection = 15200;
constexpr int32_t kProjectionCount = 9;

// Groups and labels that are only enabled and disabled.
constexpr int32_t kGroupTextures = 12202;
constexpr int32_t kGroupPhong = 12373;
constexpr int32_t kGroupUvw = 12382;
constexpr int32_t kGroupOptimize = 12506;
constexpr int32_t kLabelTolerance = 12507;
constexpr int32_t kGroupUntriangulate = 12514;
constexpr int32_t kLabelAngle = 12515;

// The file facts: a label, the run of spaces after its colon, and the value.
struct Fact {
  int32_t label;
  const char* separator;
};

bool isMarkerTagged(const host::BaseObject* object) {
  return object->getTag(kTagTalvo) || object->getTag(kTagTalvoOld1) || object->getTag(kTagTalvoOld2);
}

host::String decimal(int64_t v) { return host::String(std::to_string(v)); }

}  // namespace

// Holds references to the options record and loader, so both must outlive the dialog. The pointer
// is normal while the dialog is open and set to busy by the destructor.
cDialog::cDialog(ImportOptions& options, const SceneLoader& loader) : options_(options), loader_(loader) {
  host::setMousePointer(host::kPointerNormal);
}

// The import goes on after the dialog.
cDialog::~cDialog() { host::setMousePointer(host::kPointerBusy); }

bool cDialog::createLayout() {
  return guardEntry("import dialog", false, [&] {
    // When the resource fails to load, nothing else is set and false is returned.
    if (!loadDialogResource(kOptionsDialogResource)) return false;
    setTitle(kProductName);
    setString(kGadgetVersion, kVersionText);
    setString(kGadgetNotice, kNoticeText);
    setString(kGadgetVendor, kVendorText);
    setString(kGadgetCredits, kCreditsText);
    attachHeader();
    return true;
  });
}

bool cDialog::initValues() {
  return guardEntry("import dialog", false, [&] { return fillValues(); });
}

bool cDialog::fillValues() {
  // Merge is the starting mode. Update stays disabled unless scanEarlierImports finds at least one
  // earlier import.
  setBool(kGadgetNewDocument, false);
  setBool(kGadgetMerge, true);
  setBool(kGadgetUpdate, false);
  enable(kGadgetUpdate, false);
  enable(kGadgetEarlierImports, false);
  setString(kGadgetFileName, options_.sceneFilePath.file().string());
  fillFileFacts();
  fillPopups();
  showUnits();

  // The factory defaults of the freshly made record, then the last used settings.
  savePreset(options_, kPresetFactory, true, host::loadString(kStringFactoryPreset));
  loadPreset(options_, kPresetLastUsed);
  showOptions();
  fillPresets();
  // Selects the popup row whose id is the last-used preset. If no such row is listed, the
  // selection is left as it was.
  for (int32_t i = 0; i < int32_t(presets_.size()); ++i)
    if (presets_[size_t(i)].id == kPresetLastUsed) setInt32(kGadgetPresets, i);
  enablePresetButtons(false);

  // Empties both the stored object pointers and the list rows before rescanning, so rows and
  // earlier_ indices stay aligned.
  earlier_.release();
  listRemoveAll(kGadgetEarlierImports);
  const host::ListColumn nameColumn{kColumnName, host::kListColumnText};
  listSetColumns(kGadgetEarlierImports, std::span(&nameColumn, 1));
  // The scan may switch importMode to Update when an object is named like the scene file.
  if (host::BaseDocument* active = host::getActiveDocument()) scanEarlierImports(active->getFirstObject());
  if (!earlier_.empty()) {
    // The list is enabled only if the scan chose Update. The Update button itself is enabled
    // whenever something was found.
    enable(kGadgetEarlierImports, options_.importMode == kImportUpdate);
    enable(kGadgetUpdate, true);
  }
  // rebuildEarlierPreset must run before refreshPresets so that the refill sees whether the
  // earlier-import preset exists.
  rebuildEarlierPreset();
  refreshPresets();
  return true;
}

void cDialog::fillFileFacts() {
  const SceneHeader& h = loader_.header;
  freeChildren(kGadgetFileFacts);
  int32_t child = 0;
  // Child ids count up from 0 in call order. The padding strings have different lengths so that
  // the values line up after their labels.
  auto fact = [&](int32_t label, const char* separator, const host::String& value) {
    addChild(kGadgetFileFacts, child++, host::loadString(label) + separator + value);
  };
  fact(11203, ":              ", options_.sceneFilePath.directory().string());
  fact(11204, ":                ", options_.sceneFilePath.file().string());
  fact(11207, ":          ", h.headerString2);
  fact(11202, ":         ", h.versionName);
  // The info number is only shown for files of version kV211 or later.
  if (h.version >= kV211) fact(11208, ":   ", decimal(h.infoNumber));
  // Child id -1 adds a separator row and does not consume a child index.
  addChild(kGadgetFileFacts, -1, "");
  fact(11209, ":          ", decimal(loader_.count(Section::point)));
  fact(11210, ":      ", decimal(loader_.count(Section::polygon)));
  fact(11211, ":      ", decimal(loader_.count(Section::element)));
  fact(11212, ":       ", decimal(loader_.count(Section::camera)));
  fact(11213, ":           ", decimal(loader_.count(Section::light)));
  setInt32(kGadgetFileFacts, 0);
}

void cDialog::fillPopups() {
  auto fill = [&](int32_t gadget, int32_t firstString, int32_t count) {
    freeChildren(gadget);
    for (int32_t i = 0; i < count; ++i) addChild(gadget, i, host::loadString(firstString + i));
  };
  fill(findOption("unitIndex")->key, 0, kUnitCount);
  fill(findOption("materialSplitMode")->key, kStringFirstSplitMode, kSplitModeCount);
  fill(findOption("textureProjection")->key, kStringFirstProjection, kProjectionCount);
}

// The file's unit and the active document's unit, each with its scale.
void cDialog::showUnits() {
  const SceneHeader& h = loader_.header;
  // File unit codes 1 to 5 take their names from this table. Code 6 is a custom unit with scale 1
  // / fileUnit, so a fileUnit of 0.01 shows a scale of 100. Any other code shows an empty name and
  // a scale of 1.
  static constexpr int32_t kFileUnitNames[] = {1, 2, 3, 9, 8};  // codes 1 to 5
  host::String fileUnit;
  double fileScale = 1.0;
  if (h.fileUnitCode >= 1 && h.fileUnitCode <= 5) {
    fileUnit = host::loadString(kFileUnitNames[h.fileUnitCode - 1]);
  } else if (h.fileUnitCode == 6) {
    fileUnit = host::loadString(1);
    fileScale = 1.0 / h.fileUnit;
  }
  setString(kGadgetFileUnit, fileUnit);
  setFloat(kGadgetFileScale, fileScale);

  const host::BaseDocument* active = host::getActiveDocument();
  // Each lookup may yield null; the document unit and scale are then left unchanged.
  const host::HostValue* setting = active ? active->getSettings().getValue(host::kDocumentProjectScale) : nullptr;
  const auto* units = setting ? dynamic_cast<const host::UnitScaleData*>(setting->getCustom()) : nullptr;
  if (!units) return;
  // Unit values 1 to 10 name string resource unit − 1. Anything else shows an empty name.
  setString(kGadgetDocumentUnit, units->unit >= 1 && units->unit <= 10 ? host::loadString(units->unit - 1) : "");
  setFloat(kGadgetDocumentScale, units->scale);
}

void cDialog::showOptions() {
  for (const OptionInfo& info : optionTable()) {
    const GadgetLimits& g = info.gadget;
    // std::visit dispatches on the pointer-to-member type. int32_t fields are skipped when the
    // gadget kind is none. Doubles are shown only for the angle and number kinds. Every type not
    // matched earlier is shown with setFilename.
    std::visit(
        [&](auto member) {
          const auto& value = options_.*member;
          using Field = std::decay_t<decltype(value)>;
          if constexpr (std::is_same_v<Field, int32_t>) {
            if (g.kind != OptionGadget::none) setInt32(info.key, value);
          } else if constexpr (std::is_same_v<Field, double>) {
            if (g.kind == OptionGadget::angle) setDegree(info.key, value, g.minimum, g.maximum, g.step);
            if (g.kind == OptionGadget::number) setFloat(info.key, value, g.minimum, g.maximum, g.step);
          } else if constexpr (std::is_same_v<Field, host::String>) {
            setString(info.key, value);
          } else {
            setFilename(info.key, value);
          }
        },
        info.field);
  }
  // The derived scale and the unit switch.
  deriveScale();
  if (options_.useUnits) {
    char text[64];
    // For example, a unitScale of 0.5 is shown as "x0.50000".
    std::snprintf(text, sizeof text, "x%.5f", options_.unitScale);
    setString(kGadgetDerivedScale, text);
  } else {
    setString(kGadgetDerivedScale, "");
  }
  // Unit length and unit choice are usable only with units on. The manual scale field is usable
  // only with units off.
  enable(12408, options_.useUnits);
  enable(12409, options_.useUnits);
  enable(12405, !options_.useUnits);
  // Elements are split from 2.50 on.
  enable(12110, loader_.header.version >= kV250);
  enableMaterials();
  enable(12107, options_.splitByMaterial);
  // Only the gadget is forced to 1 here; the record's materialSplitMode is unchanged.
  if (!options_.splitByMaterial) setInt32(12107, 1);
  enable(kGroupUvw, options_.createUVW);
  enable(kGroupPhong, options_.phong);
  enableUntriangulate();
  enableOptimize();
  enable(12604, options_.sortObjects);
  enableEmptyObjects();
}

// Every option gadget into the record, then the derived scale.
void cDialog::readOptions() {
  for (const OptionInfo& info : optionTable()) {
    // Gadgets of kind none are never read back, so their record values keep whatever the preset or
    // tag set.
    if (info.gadget.kind == OptionGadget::none) continue;
    std::visit(
        [&](auto member) {
          auto& value = options_.*member;
          using Field = std::decay_t<decltype(value)>;
          if constexpr (std::is_same_v<Field, int32_t>) {
            getInt32(info.key, value);
            // A checkbox value of 5, for example, is stored as 1, so booleans stay 0 or 1.
            if (info.type == OptionType::boolean) value = value != 0 ? 1 : 0;
          } else if constexpr (std::is_same_v<Field, double>) {
            getFloat(info.key, value);
          } else if constexpr (std::is_same_v<Field, host::String>) {
            getString(info.key, value);
          } else {
            getFilename(info.key, value);
          }
        },
        info.field);
  }
  deriveScale();
}

// The scale that makes the unit length one file unit: 1 / (length in metres × the file's
// unit factor).
void cDialog::deriveScale() {
  getFloat(12405, options_.scale);
  getInt32(12407, options_.useUnits);
  getFloat(12408, options_.unitLength);
  getInt32(12409, options_.unitIndex);
  // With units off, unitScale keeps its previous value.
  if (!options_.useUnits) return;
  const bool known = options_.unitIndex >= 0 && options_.unitIndex < kUnitCount;
  // An out-of-range unit index falls back to one metre. For example, unitLength 2 with factor 1
  // and fileUnit 0.01 gives 1 / (2 × 0.01) = 50.
  const double metres = known ? options_.unitLength * unitFactor(options_.unitIndex) : 1.0;
  options_.unitScale = 1.0 / (metres * loader_.header.fileUnit);
}

void cDialog::enableMaterials() {
  // Texture gadgets need both create and assign on. Gadget 12205 additionally needs useTextures.
  const bool assign = options_.createMaterials && options_.assignMaterials;
  enable(12201, options_.createMaterials);
  enable(12204, assign);
  enable(kGroupTextures, assign);
  enable(12206, assign);
  enable(12205, assign && options_.useTextures);
}

void cDialog::enableOptimize() {
  for (int32_t id : {12502, 12503, 12504, kGroupOptimize, kLabelTolerance}) enable(id, options_.optimize);
  // The tolerance label also needs optimizePoints, which overrides the loop above.
  if (!options_.optimizePoints) enable(kLabelTolerance, false);
}

void cDialog::enableUntriangulate() {
  for (int32_t id : {kGroupUntriangulate, kLabelAngle, 12511, 12512}) enable(id, options_.untriangulate);
  // Ngons force angle use: the box is checked, the record is set to 1, and the box is locked, even
  // when untriangulate is off.
  if (options_.untriangulateNgons) {
    setBool(12511, true);
    options_.untriangulateUseAngle = 1;
    enable(12511, false);
  }
}

// Enabled unless the file is split by material with mode 0.
void cDialog::enableEmptyObjects() { enable(12606, !options_.splitByMaterial || options_.materialSplitMode != 0); }

void cDialog::enablePresetButtons(bool user) {
  for (int32_t id : {kGadgetPresetRename, kGadgetPresetDelete, kGadgetPresetOverwrite}) enable(id, user);
}

void cDialog::confirm() {
  bool on = false;
  options_.importMode = kImportMerge;
  // The later check wins, so Update takes priority over New Document, which takes priority over
  // Merge.
  if (getBool(kGadgetNewDocument, on) && on) options_.importMode = kImportNewDocument;
  if (getBool(kGadgetUpdate, on) && on) options_.importMode = kImportUpdate;
  if (options_.importMode == kImportUpdate) {
    const int32_t selected = listSelectionCount(kGadgetEarlierImports);
    // The last selected row becomes the target. With no selection this asks for row −1, which the
    // check below rejects.
    const int32_t last = listSelectedRow(kGadgetEarlierImports, selected - 1);
    if (earlier_.empty() || selected == 0 || last < 0 || size_t(last) >= earlier_.size()) {
      options_.importMode = kImportMerge;  // nothing to update chosen
    } else {
      options_.updateTarget = earlier_[size_t(last)];
    }
  }
  readOptions();
  // Saved before the scale is replaced or clamped, so the preset keeps the user's own scale field.
  savePreset(options_, kPresetLastUsed, true, host::loadString(kStringLastUsedPreset));
  if (options_.useUnits) options_.scale = options_.unitScale;
  // Anything below 1e-6, including zero and negative values, becomes the smallest accepted scale.
  if (options_.scale < 0.000001) options_.scale = kSmallestScale;
  if (options_.uvwScale < 0.000001) options_.uvwScale = kSmallestScale;
  // For example, a scale of 50 with a fileUnit of 0.01 gives an effectiveScale of 0.5.
  options_.effectiveScale = options_.scale * loader_.header.fileUnit;
  listRemoveAll(kGadgetEarlierImports);
  close(true);
}

// Earlier imports are null objects carrying a marker tag; other nulls are searched below,
// other objects are passed over with their children. At most 500 are listed.
void cDialog::scanEarlierImports(host::BaseObject* first) {
  const host::String sceneTitle = options_.sceneFilePath.title();
  for (host::BaseObject* object = first; object; object = object->getNext()) {
    // The limit is checked before each sibling. Because earlier_ is shared with the recursive
    // calls, it caps the whole tree.
    if (int32_t(earlier_.size()) >= kMaxEarlierImports) return;
    if (object->getType() != host::kObjectNull) continue;
    if (!isMarkerTagged(object)) {
      scanEarlierImports(object->getDown());
      continue;
    }
    // An import that cannot be listed for want of memory is not offered.
    host::BaseObject** slot = earlier_.append();
    // append returns null when it cannot grow, and the scan then stops entirely.
    if (!slot) return;
    *slot = object;
    const int32_t row = int32_t(earlier_.size()) - 1;
    host::Container item;
    item.setString(kColumnName, object->getName());
    listSetItem(kGadgetEarlierImports, row, item);
    // Preselects only while the mode is not yet Update, so at most one name match is chosen by the
    // scan.
    if (object->getName() == sceneTitle && options_.importMode != kImportUpdate) {
      listSetSelection(kGadgetEarlierImports, std::span(&row, 1));
      setBool(kGadgetNewDocument, false);
      setBool(kGadgetMerge, false);
      setBool(kGadgetUpdate, true);
      enable(kGadgetEarlierImports, true);
      options_.importMode = kImportUpdate;
    }
  }
}

// Preset 1001 holds the settings of the earlier import chosen for an update, read from
// its marker tag; without such a choice it is an empty container, which is not listed.
void cDialog::rebuildEarlierPreset() {
  bool update = false;
  getBool(kGadgetUpdate, update);
  const int32_t first = listSelectedRow(kGadgetEarlierImports, 0);
  const host::BaseTag* tag = nullptr;
  // Only the first selected row is used, and only the current marker tag type is read, not the
  // older ones.
  if (update && first >= 0 && size_t(first) < earlier_.size()) tag = earlier_[size_t(first)]->getTag(kTagTalvo);
  // When the read succeeds, options_ already holds the tag's settings. They are then stored as the
  // preset and shown.
  if (tag && readOptionsFromTag(tag, options_)) {
    savePreset(options_, kPresetEarlierImport, true, host::loadString(kStringEarlierPreset));
    showOptions();
    return;
  }
  clearPreset(kPresetEarlierImport);
}

void cDialog::refreshPresets() {
  int32_t position = 0;
  getInt32(kGadgetPresets, position);
  // Returns the popup index of the earlier-import preset, or −1 when it is not listed.
  auto earlierPosition = [&]() {
    for (size_t i = 0; i < presets_.size(); ++i)
      if (presets_[i].id == kPresetEarlierImport) return int32_t(i);
    return int32_t(-1);
  };
  const bool listedBefore = earlierPosition() >= 0;
  fillPresets();
  if (const int32_t now = earlierPosition(); now >= 0) {
    setInt32(kGadgetPresets, now);
  } else {
    // Keeps the same preset selected when the earlier-import entry disappears. For example,
    // position 3 becomes 2 if that entry was listed before and is gone now.
    setInt32(kGadgetPresets, std::max(0, position - (listedBefore ? 1 : 0)));
  }
}

// The popup lists the listed presets in their stored order, with a separator after the
// factory settings; the counts of what is listed go back into the preset container.
void cDialog::fillPresets() {
  freeChildren(kGadgetPresets);
  presets_.release();
  // Counts are rebuilt from scratch. firstPresetId is the first listed id, and lastPresetId is the
  // highest listed id.
  options_.presetCount = 0;
  options_.firstPresetId = 0;
  options_.lastPresetId = 0;
  if (const host::Container* stored = host::getWorldPluginData(kPresetContainer)) {
    for (const auto& [key, value] : stored->entries()) {
      const host::Container* preset = value.getContainer();
      if (!preset || !preset->getBool(kPresetListed)) continue;
      PresetEntry* entry = presets_.append();
      // If append fails, the remaining presets are not listed, and the counts cover only those
      // that were.
      if (!entry) break;
      entry->name = preset->getString(kPresetName);
      entry->id = preset->getInt32(kPresetId);
      entry->user = entry->id >= kFirstUserPreset;
      addChild(kGadgetPresets, int32_t(presets_.size()) - 1, entry->name);
      // The separator uses child id -1, so popup positions still match presets_ indices.
      if (entry->id == kPresetFactory) addChild(kGadgetPresets, -1, "");
      if (options_.presetCount++ == 0) options_.firstPresetId = entry->id;
      options_.lastPresetId = std::max(options_.lastPresetId, entry->id);
    }
  }
  storePresetCounts();
}

void cDialog::storePresetCounts() {
  const host::Container* stored = host::getWorldPluginData(kPresetContainer);
  if (!stored) return;
  // Works on a copy of the stored container and writes it back whole. Nothing is stored when the
  // container is absent.
  host::Container presets = *stored;
  presets.setInt32(kPresetKeyCount, options_.presetCount);
  presets.setInt32(kPresetKeyFirst, options_.firstPresetId);
  presets.setInt32(kPresetKeyLast, options_.lastPresetId);
  host::setWorldPluginData(kPresetContainer, presets);
}

const cDialog::PresetEntry* cDialog::chosenPreset() const {
  int32_t position = -1;
  getInt32(kGadgetPresets, position);
  // Null when the popup position is outside the listed presets.
  return position >= 0 && size_t(position) < presets_.size() ? &presets_[size_t(position)] : nullptr;
}

bool cDialog::command(int32_t id, const host::Container& message) {
  return guardEntry("import dialog", false, [&] { return handleCommand(id, message); });
}

bool cDialog::handleCommand(int32_t id, const host::Container& message) {
  bool update = false;
  getBool(kGadgetUpdate, update);
  // Every command first enables the earlier-import list to match the Update checkbox.
  enable(kGadgetEarlierImports, update);

  switch (id) {
    case host::kDialogOk:
    case kGadgetConfirm:
      confirm();
      break;
    case host::kDialogCancel:
    case kGadgetCancel:
      listRemoveAll(kGadgetEarlierImports);
      close(false);
      break;
    case kGadgetHelp: {
      cOpenHelp help;
      help.execute(host::getActiveDocument());
      break;
    }
    case kGadgetInsertion:
      // Choosing Update with nothing selected selects the first row, so the earlier-import preset
      // can be built from it.
      if (update && listSelectionCount(kGadgetEarlierImports) == 0 && !earlier_.empty()) {
        const int32_t firstRow = 0;
        listSetSelection(kGadgetEarlierImports, std::span(&firstRow, 1));
      }
      rebuildEarlierPreset();
      refreshPresets();
      break;
    case kGadgetEarlierImports:
      if (message.getInt32(host::kListMessageKey) == host::kListSelectionChanged) {
        rebuildEarlierPreset();
        refreshPresets();
      }
      break;
    case kGadgetPresets:
    case kGadgetApplyPreset:
      if (const PresetEntry* preset = chosenPreset()) {
        loadPreset(options_, preset->id);
        showOptions();
        enablePresetButtons(preset->user);
      }
      break;
    case kGadgetPresetOverwrite:
      if (const PresetEntry* preset = chosenPreset()) {
        readOptions();
        savePreset(options_, preset->id, true, preset->name);
      }
      break;
    case kGadgetPresetRename:
      if (const PresetEntry* preset = chosenPreset()) {
        host::String name = preset->name;
        int32_t position = 0;
        getInt32(kGadgetPresets, position);
        if (host::renameDialog(name) && renamePreset(preset->id, name)) {
          fillPresets();
          setInt32(kGadgetPresets, position);
        }
      }
      break;
    case kGadgetPresetNew: {
      host::String name = host::loadString(kStringNewPreset);
      if (!host::renameDialog(name)) break;
      // The new id is one past the highest listed id, but never below kFirstUserPreset.
      const int32_t presetId = std::max(options_.lastPresetId + 1, kFirstUserPreset);
      options_.presetCount += 1;
      options_.lastPresetId = presetId;
      storePresetCounts();
      readOptions();
      savePreset(options_, presetId, true, name);
      fillPresets();
      // Selects the last popup row, where the new preset is expected after the refill.
      setInt32(kGadgetPresets, int32_t(presets_.size()) - 1);
      enablePresetButtons(true);
      break;
    }
    case kGadgetPresetDelete:
      if (const PresetEntry* preset = chosenPreset()) {
        const int32_t presetId = preset->id;
        clearPreset(presetId);
        options_.presetCount -= 1;
        // fillPresets below recounts from the container, so these adjustments are replaced by the
        // listed values.
        if (presetId == options_.lastPresetId) options_.lastPresetId -= 1;
        storePresetCounts();
        fillPresets();
        setInt32(kGadgetPresets, 0);
        enablePresetButtons(false);
      }
      break;
    case 12104:
    case 12107:
      getInt32(12104, options_.splitByMaterial);
      getInt32(12107, options_.materialSplitMode);
      enable(12107, options_.splitByMaterial);
      enableEmptyObjects();
      break;
    case 12112: {
      host::String separator;
      // An emptied separator field is reset to "::".
      if (getString(12112, separator) && separator.empty()) setString(12112, "::");
      break;
    }
    case 12201:
    case 12204:
    case 12210:
      getInt32(12210, options_.createMaterials);
      getInt32(12201, options_.assignMaterials);
      getInt32(12204, options_.useTextures);
      enableMaterials();
      break;
    case 12370:
      getInt32(12370, options_.phong);
      enable(kGroupPhong, options_.phong);
      break;
    case 12380:
      getInt32(12380, options_.createUVW);
      enable(kGroupUvw, options_.createUVW);
      break;
    case 12405:
      getFloat(12405, options_.scale);
      break;
    case 12407:
    case 12408:
    case 12409:
      deriveScale();
      showOptions();
      break;
    case 12501:
    case 12504:
      getInt32(12501, options_.optimize);
      getInt32(12504, options_.optimizePoints);
      enableOptimize();
      break;
    case 12510:
      getInt32(12512, options_.untriangulateNgons);
      getInt32(12510, options_.untriangulate);
      enableUntriangulate();
      break;
    case 12512:
      getInt32(12512, options_.untriangulateNgons);
      getInt32(12510, options_.untriangulate);
      // Unlike enableUntriangulate, this branch locks the box but does not set
      // untriangulateUseAngle in the record.
      if (options_.untriangulateNgons) {
        setBool(12511, true);
        enable(12511, false);
      } else {
        enable(12511, options_.untriangulate);
      }
      break;
    case 12603:
      getInt32(12603, options_.sortObjects);
      enable(12604, options_.sortObjects);
      break;
    default:
      break;
  }
  // Every command is reported as handled, including unknown ids.
  return true;
}

}  // namespace talvo
