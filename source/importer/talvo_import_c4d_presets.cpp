/*
 * Reads and writes option presets in the plug-in's world container. Every change copies the stored
 * container, edits the copy and writes the whole copy back. A preset holds every option of
 * optionTable under its option key, with value base 0.
 */
#include "talvo_import_c4d_presets.h"

#include "host/prefs.h"

namespace talvo {

bool savePreset(const ImportOptions& options, int32_t id, bool listed, const host::String& name) {
  const host::Container* stored = host::getWorldPluginData(kPresetContainer);
  host::Container presets(kPresetContainer);
  if (stored) {
    presets = *stored;
  } else {
    // A missing container is seeded with the last-used and factory presets as first and last
    // listed ids and a count of 1. It is stored and read back before the preset is added.
    presets.setInt32(kPresetKeyFirst, kPresetLastUsed);
    presets.setInt32(kPresetKeyLast, kPresetFactory);
    presets.setInt32(kPresetKeyCount, 1);
    if (!host::setWorldPluginData(kPresetContainer, presets) || !host::getWorldPluginData(kPresetContainer))
      return false;
  }

  const host::Container* existing = presets.getContainer(id);
  // An existing preset is edited in place, so keys that the option table does not write stay.
  host::Container preset = existing ? *existing : host::Container(id);
  preset.setString(kPresetName, name);
  preset.setInt32(kPresetId, id);
  preset.setBool(kPresetListed, listed);
  for (const OptionInfo& info : optionTable()) writeOption(preset, info.key, 0, info, options);
  presets.setContainer(id, preset);

  // Only a listed id above the highest listed one raises the count and the last id: with last
  // 1012, saving 1013 listed gives last 1013 and a count one higher. Saving at a lower id leaves
  // both as they are.
  if (listed && presets.getInt32(kPresetKeyLast) < id) {
    presets.setInt32(kPresetKeyCount, presets.getInt32(kPresetKeyCount) + 1);
    presets.setInt32(kPresetKeyFirst, kPresetLastUsed);
    presets.setInt32(kPresetKeyLast, id);
  }
  return host::setWorldPluginData(kPresetContainer, presets);
}

bool loadPreset(ImportOptions& options, int32_t id) {
  const host::Container* presets = host::getWorldPluginData(kPresetContainer);
  if (!presets) return false;
  const host::Container* preset = presets->getContainer(id);
  if (!preset) {
    resetToDefaults(options);
    return false;
  }
  for (const OptionInfo& info : optionTable()) readOption(*preset, info.key, 0, info, options);
  // unitScale is 1 after a load, whatever the preset held.
  options.unitScale = 1.0;
  return true;
}

bool clearPreset(int32_t id) {
  const host::Container* stored = host::getWorldPluginData(kPresetContainer);
  if (!stored) return false;
  host::Container presets = *stored;
  // The id keeps an empty container rather than losing its entry; the count and the first and last
  // ids do not change.
  presets.setContainer(id, host::Container(id));
  return host::setWorldPluginData(kPresetContainer, presets);
}

bool renamePreset(int32_t id, const host::String& name) {
  const host::Container* stored = host::getWorldPluginData(kPresetContainer);
  const host::Container* preset = stored ? stored->getContainer(id) : nullptr;
  if (!preset) return false;
  host::Container renamed = *preset;
  renamed.setString(kPresetName, name);
  host::Container presets = *stored;
  presets.setContainer(id, renamed);
  return host::setWorldPluginData(kPresetContainer, presets);
}

}  // namespace talvo
