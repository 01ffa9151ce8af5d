#include "talvo_import_c4d_sort.h"

#include "talvo_import_c4d_register.h"

namespace talvo {

bool registerSorterCommand() {
  return registerCommand<cCommandSorter>({.id = kCommandSorter,
                                          .name = {18000, "IDS_SORTERNAME"},
                                          .help = {18001, "IDS_SORTERSTATUS"},
                                          .iconFile = "Talvo_sort.tif"});
}

}  // namespace talvo
