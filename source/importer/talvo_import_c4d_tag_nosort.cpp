/*
 * Defines the no-sort tag: init sets its one parameter, kNoSortKeepOrder, to true; getDDescription
 * lists only that parameter; registerNoSortTag registers the class as a visible tag with its
 * description resource and icon.
 */
#include "talvo_import_c4d_tag_nosort.h"

#include "host/resource.h"
#include "talvo_import_c4d_guard.h"
#include "talvo_import_c4d_register.h"

namespace talvo {

bool cTagSortPlugin::init(host::Container& data) {
  return guardEntry("no-sort tag", false, [&] {
    data.setBool(kNoSortKeepOrder, true);
    return true;
  });
}

bool cTagSortPlugin::getDDescription(const host::Container& data, host::Description& description,
                                     int32_t singleId) {
  return guardEntry("no-sort tag", false, [&] {
    description.resource = "tsorttag";
    // This entry is added whatever singleId asks for, and its label reuses string 15002, the tag's
    // registered name.
    description.entries.push_back({kNoSortKeepOrder, host::kValueInteger, host::loadString(15002)});
    description.loaded = true;
    return true;
  });
}

bool registerNoSortTag() {
  return registerTag<cTagSortPlugin>({.id = kTagNoSort,
                                      .name = {15002, "IDS_TAG_NOSORT"},
                                      .flags = host::kTagVisible,
                                      .description = "tsorttag",
                                      .iconFile = "Talvo_nosort.tif"});
}

}  // namespace talvo
