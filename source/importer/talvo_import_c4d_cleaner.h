// The cleaner's menu command ("Remove Empty Nulls"): its plug-in id, its data and its
// registration. Running it leaves the document as it is.
#pragma once

#include <cstdint>

#include "host/plugins.h"

namespace talvo {

constexpr int32_t kCommandCleaner = 1027292;

class cCommandCleaner : public host::CommandData {
 public:
  // Answers success and leaves the document as it is.
  bool execute(host::BaseDocument* document) override { return true; }
};

// Registers the command; false (with a console line) when a string is missing.
bool registerCleanerCommand();

}  // namespace talvo
