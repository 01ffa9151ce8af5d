// The updater's menu command ("Check for Updates"): its plug-in id, its data and its
// registration. Running it contacts no server and leaves the document as it is.
#pragma once

#include <cstdint>

#include "host/plugins.h"

namespace talvo {

constexpr int32_t kCommandUpdater = 1028635;

class cCommandUpdater : public host::CommandData {
 public:
  // Answers success without contacting the update server.
  bool execute(host::BaseDocument* document) override { return true; }
};

// Registers the command; false (with a console line) when a string is missing.
bool registerUpdaterCommand();

}  // namespace talvo
