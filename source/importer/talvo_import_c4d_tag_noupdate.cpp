/*
 * Registers cTagUpdatePlugin as the visible no-update tag under kTagNoUpdate, with name string
 * 15003, the tupdatetag description and its own icon.
 */
#include "talvo_import_c4d_tag_noupdate.h"

#include "talvo_import_c4d_register.h"

namespace talvo {

bool registerNoUpdateTag() {
  return registerTag<cTagUpdatePlugin>({.id = kTagNoUpdate,
                                        .name = {15003, "IDS_TAG_NOUPDATE"},
                                        .flags = host::kTagVisible,
                                        .description = "tupdatetag",
                                        .iconFile = "Talvo_noupdate.tif"});
}

}  // namespace talvo
