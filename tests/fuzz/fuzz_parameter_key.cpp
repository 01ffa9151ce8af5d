// The parameter-key decoder on arbitrary names. As the reader passes them (8-bit text made
// UTF-8), a recognised key has the "C4D" prefix and parts that fit in 63 bytes; on raw
// bytes too, the decoder never reads or writes outside the name.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "host/text.h"
#include "talvo_import_c4d_loader.h"
#include "talvo_import_c4d_status.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  talvo::ParameterKey key;
  const int32_t rc = talvo::decodeParameterKey(host::stringFrom8Bit(bytes), key);
  if (rc != talvo::kStatusOk && rc != talvo::kStatusReadFailed) std::abort();
  if (key.recognised) {
    if (rc != talvo::kStatusOk || key.prefix != "C4D") std::abort();
    if (key.fullName != key.prefix + "_" + key.group + "_" + key.parameter) std::abort();
    if (key.group.size() > 63 || key.parameter.size() > 63) std::abort();
  }
  talvo::ParameterKey raw;
  (void)talvo::decodeParameterKey(std::string(bytes), raw);
  return 0;
}
