// The version file's reader on arbitrary text: every key it looks up, and the comparison of
// the version offered with the running one.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fuzz_support.h"
#include "talvo_import_c4d_updater.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  talvo_fuzz::setUpHost();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  talvo::UpdateInfo info;
  const int32_t result = talvo::readVersionFile(text, info);
  if (result < 1 || result > 3) std::abort();
  // A value is the rest of one line of at most 255 bytes, each at most 3 bytes in UTF-8.
  for (const host::String* value : {&info.name, &info.version, &info.date, &info.download})
    if (value->size() > 255 * 3) std::abort();
  (void)talvo::readVersionKey(text, "");
  return 0;
}
