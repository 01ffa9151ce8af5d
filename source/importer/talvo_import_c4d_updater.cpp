#include "talvo_import_c4d_updater.h"

#include "talvo_import_c4d_register.h"

namespace talvo {

bool registerUpdaterCommand() {
  return registerCommand<cCommandUpdater>({.id = kCommandUpdater,
                                           .name = {21000, "IDS_UPDATERNAME"},
                                           .help = {21001, "IDS_UPDATERSTATUS"},
                                           .iconFile = "Talvo_update.tif"});
}

}  // namespace talvo
