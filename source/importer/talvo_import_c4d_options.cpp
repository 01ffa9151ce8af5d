/*
 * Defines the table that drives the import options. Each row gives an option's name, its numeric
 * ids, its type, the ImportOptions member it fills, its default and its gadget limits.
 * resetToDefaults, writeOption and readOption dispatch on the member pointer's type through
 * std::visit, so the three stay in step for every row. findOption and optionTable expose the rows,
 * and unitFactor maps a unit index to a length factor.
 */
#include "talvo_import_c4d_options.h"

namespace talvo {
namespace {

using O = ImportOptions;
using T = OptionType;
using G = OptionGadget;

// Shared limit sets: an empty one, and the check and popup kinds with no numeric range.
constexpr GadgetLimits kNone{};
constexpr GadgetLimits kCheck{G::check};
constexpr GadgetLimits kPopup{G::popup};

// 30° and 0.1° in radians, as the stored defaults are written.
constexpr double kPhongAngleDefault = 0.5235987755982988;
constexpr double kUntriangulateAngleDefault = 0.0017453292519943296;

// Row order is the order optionTable yields and findOption searches, and findOption returns the
// first row whose name matches. defaultNumber serves numeric members and defaultText serves string
// and filename members.
const OptionInfo kOptions[] = {
    {"scale", 12405, 30507, 0, T::real, &O::scale, 1.0, nullptr, GadgetLimits{G::number, 0.0001, 1000, 0.1}},
    {"useUnits", 12407, 30509, 0, T::boolean, &O::useUnits, 0, nullptr, kCheck},
    {"unitLength", 12408, 30510, 0, T::real, &O::unitLength, 1.0, nullptr, GadgetLimits{G::number, 0.1, 1000, 0.1}},
    {"unitIndex", 12409, 30511, 30580, T::integer, &O::unitIndex, 2, nullptr, kPopup},
    {"splitByMaterial", 12104, 30206, 0, T::boolean, &O::splitByMaterial, 1, nullptr, kCheck},
    {"splitByStory", 12101, 30202, 0, T::boolean, &O::splitByStory, 0, nullptr, kCheck},
    {"splitByClass", 12102, 30203, 0, T::boolean, &O::splitByClass, 0, nullptr, kCheck},
    {"splitByLayer", 12103, 30204, 0, T::boolean, &O::splitByLayer, 1, nullptr, kCheck},
    {"splitByElement", 12110, 30209, 0, T::boolean, &O::splitByElement, 0, nullptr, kCheck},
    {"nameSeparator", 12112, 30211, 0, T::string, &O::nameSeparator, 0, "::", GadgetLimits{G::text}},
    {"separatorSpaces", 12113, 30212, 0, T::boolean, &O::separatorSpaces, 1, nullptr, kCheck},
    {"createInstances", 12105, 30207, 0, T::boolean, &O::createInstances, 1, nullptr, kCheck},
    {"reservedFlag12106", 12106, 0, 0, T::boolean, &O::reservedFlag12106, 0, nullptr, kNone},
    {"importLights", 12301, 30402, 0, T::boolean, &O::importLights, 1, nullptr, kCheck},
    {"importCameras", 12302, 30403, 0, T::boolean, &O::importCameras, 1, nullptr, kCheck},
    {"createMaterials", 12210, 0, 0, T::boolean, &O::createMaterials, 1, nullptr, kCheck},
    {"assignMaterials", 12201, 30301, 0, T::boolean, &O::assignMaterials, 1, nullptr, kCheck},
    {"noMaterialsFlag", 12203, 0, 0, T::boolean, &O::noMaterialsFlag, 0, nullptr, kNone},
    {"materialSplitMode", 12107, 30208, 30290, T::integer, &O::materialSplitMode, 0, nullptr, kPopup},
    {"textureProjection", 12206, 30302, 30390, T::integer, &O::textureProjection, 6, nullptr, kPopup},
    {"useTextures", 12204, 30303, 0, T::boolean, &O::useTextures, 1, nullptr, kCheck},
    {"textureFolder", 12205, 30304, 0, T::filename, &O::textureFolder, 0, "tex", GadgetLimits{G::filename}},
    {"createUVW", 12380, 30411, 0, T::boolean, &O::createUVW, 1, nullptr, kCheck},
    {"uvwScale", 12381, 30412, 0, T::real, &O::uvwScale, 1.0, nullptr, GadgetLimits{G::number, 0.001, 10000, 0.001}},
    {"phong", 12370, 30407, 0, T::boolean, &O::phong, 1, nullptr, kCheck},
    {"phongAngle", 12371, 30408, 0, T::real, &O::phongAngle, kPhongAngleDefault, nullptr, GadgetLimits{G::angle, 0, 180, 1}},
    {"phongCommand", 12372, 0, 0, T::boolean, &O::phongCommand, 1, nullptr, kCheck},
    {"useFileNormals", 12303, 0, 0, T::boolean, &O::useFileNormals, 1, nullptr, kNone},
    {"normalsCommand", 12304, 30405, 0, T::boolean, &O::normalsCommand, 1, nullptr, kCheck},
    {"optimize", 12501, 30602, 0, T::boolean, &O::optimize, 1, nullptr, kCheck},
    {"optimizePoints", 12504, 30605, 0, T::boolean, &O::optimizePoints, 1, nullptr, kCheck},
    {"optimizeUnusedPoints", 12503, 30604, 0, T::boolean, &O::optimizeUnusedPoints, 1, nullptr, kCheck},
    {"optimizeTolerance", 12505, 30606, 0, T::real, &O::optimizeTolerance, 0.01, nullptr, GadgetLimits{G::number, 0, 10000, 0.01}},
    {"optimizePolygons", 12502, 30603, 0, T::boolean, &O::optimizePolygons, 1, nullptr, kCheck},
    {"untriangulate", 12510, 30608, 0, T::boolean, &O::untriangulate, 1, nullptr, kCheck},
    {"untriangulateUseAngle", 12511, 30609, 0, T::boolean, &O::untriangulateUseAngle, 1, nullptr, kCheck},
    {"untriangulateNgons", 12512, 30610, 0, T::boolean, &O::untriangulateNgons, 0, nullptr, kCheck},
    {"untriangulateAngle", 12513, 30611, 0, T::real, &O::untriangulateAngle, kUntriangulateAngleDefault,
     nullptr, GadgetLimits{G::angle, 0, 90, 0.01}},
    {"reservedFlag12602", 12602, 0, 0, T::boolean, &O::reservedFlag12602, 1, nullptr, kNone},
    {"undo", 12601, 30701, 0, T::boolean, &O::undo, 1, nullptr, kCheck},
    {"removeEmptyObjects", 12606, 30708, 0, T::boolean, &O::removeEmptyObjects, 0, nullptr, kCheck},
    {"sortObjects", 12603, 30702, 0, T::boolean, &O::sortObjects, 1, nullptr, kCheck},
    {"sortOption", 12604, 30703, 0, T::boolean, &O::sortOption, 1, nullptr, kCheck},
    {"centerAtOrigin", 12605, 30704, 0, T::boolean, &O::centerAtOrigin, 0, nullptr, kCheck},
};

}  // namespace

// Fields outside the table are set first; resetToDefaults then gives every table member its
// default, along with the two scales.
ImportOptions::ImportOptions() {
  pluginVersion = kPluginVersion;
  importMode = kImportMerge;
  furtherFlag1 = 1;
  furtherFlag2 = 0;
  furtherFlag3 = 0;
  furtherFlag4 = 1;
  resetToDefaults(*this);
}

void resetToDefaults(ImportOptions& options) {
  for (const OptionInfo& info : kOptions) {
    std::visit(
        [&](auto member) {
          using Field = std::remove_reference_t<decltype(options.*member)>;
          if constexpr (std::is_same_v<Field, int32_t>) {
            // Integer members take the stored default truncated, so 2.0 becomes 2.
            options.*member = int32_t(info.defaultNumber);
          } else if constexpr (std::is_same_v<Field, double>) {
            options.*member = info.defaultNumber;
          } else {
            options.*member = Field(info.defaultText);
          }
        },
        info.field);
  }
  // Neither scale has a table row, so each is reset here explicitly.
  options.effectiveScale = 1.0;
  options.unitScale = 1.0;
}

void writeOption(host::Container& data, int32_t key, int32_t valueBase, const OptionInfo& info,
                 const ImportOptions& options) {
  std::visit(
      [&](auto member) {
        const auto& value = options.*member;
        using Field = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<Field, int32_t>) {
          // Integers are stored offset by valueBase: base 100 and value 2 store 102. readOption
          // subtracts the same base, so both calls must get the same valueBase for a round trip.
          data.setInt32(key, valueBase + value);
        } else if constexpr (std::is_same_v<Field, double>) {
          data.setReal(key, value);
        } else if constexpr (std::is_same_v<Field, host::String>) {
          data.setString(key, value);
        } else {
          // Any member that is not an integer, real or String is written as a filename.
          data.setFilename(key, value);
        }
      },
      info.field);
}

void readOption(const host::Container& data, int32_t key, int32_t valueBase, const OptionInfo& info,
                ImportOptions& options) {
  std::visit(
      [&](auto member) {
        auto& value = options.*member;
        using Field = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<Field, int32_t>) {
          // The fallback is offset too, so a missing key reads back as the row's default. With
          // base 100 and default 6, the fallback 106 becomes 6.
          value = data.getInt32(key, valueBase + int32_t(info.defaultNumber)) - valueBase;
        } else if constexpr (std::is_same_v<Field, double>) {
          value = data.getReal(key, info.defaultNumber);
        } else if constexpr (std::is_same_v<Field, host::String>) {
          value = data.getString(key, info.defaultText);
        } else {
          value = data.getFilename(key, host::Filename(info.defaultText));
        }
      },
      info.field);
}

// The span views a static array, so it stays valid for the whole program.
std::span<const OptionInfo> optionTable() {
  return kOptions;
}

// Linear search by exact name; an unknown name gives nullptr.
const OptionInfo* findOption(std::string_view name) {
  for (const OptionInfo& info : kOptions)
    if (name == info.name) return &info;
  return nullptr;
}

double unitFactor(int32_t unitIndex) {
  static constexpr double kFactors[kUnitCount] = {1000.0,      1.0,      0.01,   0.001,  0.000001,
                                                  0.000000001, 1609.344, 0.9144, 0.3048, 0.0254};
  // An index outside 0 to kUnitCount-1 gives 1.0, the same factor as index 1. The default unit
  // index 2 gives 0.01.
  return unitIndex >= 0 && unitIndex < kUnitCount ? kFactors[unitIndex] : 1.0;
}

}  // namespace talvo
