/*
 * Implements the marker tag that stores an import's settings. init fills a new tag with factory
 * defaults, and writeOptionsToTag records one import's options, the scene file's identity and the
 * centre. readOptionsFromTag and readStoredCenter bring these values back into ImportOptions. Both
 * directions walk optionTable and use each entry's tagKey and tagValueBase, so an option whose
 * tagKey is 0 is never stored or read. getDDescription shows only a title and a notice as static
 * text.
 */
#include "talvo_import_c4d_tag_talvo.h"

#include "host/resource.h"
#include "host/scene.h"
#include "talvo_import_c4d_guard.h"
#include "talvo_import_c4d_loader.h"
#include "talvo_import_c4d_register.h"

namespace talvo {
namespace {

constexpr const char* kNotice =
    "These settings record the import and are read by later updates; they cannot be edited.";

// Keys the tag's initialisation leaves unwritten: element split and the separator.
bool initSkips(int32_t tagKey) {
  return tagKey == 30209 || tagKey == 30211 || tagKey == 30212;
}

}  // namespace

bool cTagTalvoPlugin::init(host::Container& data) {
  return guardEntry("marker tag", false, [&] {
    ImportOptions defaults;
    for (const OptionInfo& info : optionTable()) {
      // The keys skipped here are still written by writeOptionsToTag, so a tag only holds them
      // once an import has been recorded.
      if (info.tagKey == 0 || initSkips(info.tagKey)) continue;
      writeOption(data, info.tagKey, info.tagValueBase, info, defaults);
    }
    // The centre is zeroed here, which matches the 0.0 that readStoredCenter uses for a missing
    // key.
    data.setReal(kTagKeyCenterX, 0.0);
    data.setReal(kTagKeyCenterY, 0.0);
    data.setReal(kTagKeyCenterZ, 0.0);
    return true;
  });
}

bool cTagTalvoPlugin::getDDescription(const host::Container& data, host::Description& description,
                                      int32_t singleId) {
  return guardEntry("marker tag", false, [&] {
    description.resource = "ttalvotag";
    // A singleId of 0 asks for every entry; any other value adds only the matching entry, or
    // nothing when it is neither the title nor the notice.
    if (singleId == 0 || singleId == kTagKeyTitle)
      description.entries.push_back(
          {kTagKeyTitle, host::kDescriptionStaticText, host::String(kProductName) + " " + kProductVersion});
    if (singleId == 0 || singleId == kTagKeyNotice)
      description.entries.push_back({kTagKeyNotice, host::kDescriptionStaticText, kNotice});
    description.loaded = true;
    return true;
  });
}

bool registerTalvoTag() {
  return registerTag<cTagTalvoPlugin>({.id = kTagTalvo,
                                       .name = {15000, "IDS_TAG_TALVO"},
                                       .flags = host::kTagVisible,
                                       .description = "ttalvotag",
                                       .iconFile = "Talvo_tag.tif"});
}

bool writeOptionsToTag(host::BaseTag* tag, const ImportOptions& options, const SceneLoader& loader) {
  if (!tag) return false;
  host::Container& data = tag->getDataInstance();
  data.setString(kTagKeyVersionName, loader.header.versionName);
  data.setString(kTagKeyFileDirectory, options.sceneFilePath.directory().string());
  data.setString(kTagKeyFileName, options.sceneFilePath.file().string());
  data.setString(kTagKeyHeaderText, loader.header.headerString2);
  for (const OptionInfo& info : optionTable())
    if (info.tagKey != 0) writeOption(data, info.tagKey, info.tagValueBase, info, options);
  data.setReal(kTagKeyCenterX, options.originNew[0]);
  data.setReal(kTagKeyCenterY, options.originNew[1]);
  data.setReal(kTagKeyCenterZ, options.originNew[2]);
  return true;
}

bool readOptionsFromTag(const host::BaseTag* tag, ImportOptions& options) {
  if (!tag) return false;
  const host::Container& data = tag->getData();
  for (const OptionInfo& info : optionTable())
    if (info.tagKey != 0) readOption(data, info.tagKey, info.tagValueBase, info, options);
  readStoredCenter(data, options);
  return true;
}

void readStoredCenter(const host::Container& data, ImportOptions& options) {
  // Each axis falls back to 0.0 on its own, so a tag that lacks only the Z key yields (x, y, 0).
  options.originNew[0] = data.getReal(kTagKeyCenterX, 0.0);
  options.originNew[1] = data.getReal(kTagKeyCenterY, 0.0);
  options.originNew[2] = data.getReal(kTagKeyCenterZ, 0.0);
}

}  // namespace talvo
