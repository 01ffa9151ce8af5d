/*
 * Registers cTagNewNullPlugin under kTagNewNull with kHiddenTagFlags instead of host::kTagVisible,
 * a null icon file and name string 15001.
 */
#include "talvo_import_c4d_tag_null.h"

#include "talvo_import_c4d_register.h"

namespace talvo {

bool registerNewNullTag() {
  return registerTag<cTagNewNullPlugin>({.id = kTagNewNull,
                                         .name = {15001, "IDS_TAG_NEWNULL"},
                                         .flags = kHiddenTagFlags,
                                         .description = "tnewnulltag",
                                         .iconFile = nullptr});
}

}  // namespace talvo
