#include "talvo_import_c4d_cleaner.h"

#include "talvo_import_c4d_register.h"

namespace talvo {

bool registerCleanerCommand() {
  return registerCommand<cCommandCleaner>({.id = kCommandCleaner,
                                           .name = {19000, "IDS_CLEANERNAME"},
                                           .help = {19001, "IDS_CLEANERSTATUS"},
                                           .iconFile = "Talvo_delnull.tif"});
}

}  // namespace talvo
