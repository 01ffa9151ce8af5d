// Option presets: named sets of the import options in the plug-in's world-preference
// container, which the host keeps between runs.
//
//   key         value
//   1006        number of presets listed
//   1007        id of the first preset listed
//   1008        highest id of the presets listed
//   preset id   the preset: 11401 its name, 11402 its id, 11403 listed, and every option
//               under its option key
//
// Preset 1001 holds the settings of the earlier import chosen for an update, 1002 the last
// confirmed settings, 1003 the factory defaults, 1010 and up the user's own. A preset
// that is not listed (or deleted: an empty container) is not offered.
#pragma once

#include <cstdint>

#include "host/text.h"
#include "talvo_import_c4d_options.h"

namespace talvo {

constexpr int32_t kPresetContainer = 1027288;
constexpr int32_t kPresetKeyCount = 1006;
constexpr int32_t kPresetKeyFirst = 1007;
constexpr int32_t kPresetKeyLast = 1008;
constexpr int32_t kPresetName = 11401;
constexpr int32_t kPresetId = 11402;
constexpr int32_t kPresetListed = 11403;

constexpr int32_t kPresetEarlierImport = 1001;
constexpr int32_t kPresetLastUsed = 1002;
constexpr int32_t kPresetFactory = 1003;
constexpr int32_t kFirstUserPreset = 1010;

// Stores the options as a preset, creating the preset container when there is none;
// false only when the container cannot be had.
bool savePreset(const ImportOptions& options, int32_t id, bool listed, const host::String& name);
// Fills the options from a preset, with the factory default for a missing key, and sets
// unitScale to 1. False with the options unchanged when there is no preset container;
// false after resetToDefaults when the preset does not exist.
bool loadPreset(ImportOptions& options, int32_t id);
// Replaces a preset by an empty container, so that it is no longer listed.
bool clearPreset(int32_t id);
// Gives a stored preset another name; false when there is no such preset.
bool renamePreset(int32_t id, const host::String& name);

}  // namespace talvo
