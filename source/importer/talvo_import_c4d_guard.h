// The wall between the plug-in and the host: every call the host makes into the plug-in
// runs inside guardEntry, so that a C++ exception never unwinds into the host (which
// would end the host process). The plug-in's own memory goes through host memory and
// reports failure as a status; what can still throw is the standard library behind host
// texts, and the guard turns that into a failed call.
#pragma once

#include <cstdio>
#include <exception>
#include <new>

#include "talvo_import_c4d_diagnostics.h"

namespace talvo {

namespace detail {
// Prints "Talvo: <entry> failed: <reason>" on the console; printing may itself fail when
// memory is short, and then the line goes to standard error.
void reportEscapedException(const char* entry, const char* reason) noexcept;
}  // namespace detail

// Runs `body` for the host entry named `entry`; when an exception escapes it, prints one
// console line and returns `failed` instead.
template <class Result, class Body>
Result guardEntry(const char* entry, Result failed, Body&& body) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    detail::reportEscapedException(entry, "out of memory");
  } catch (const std::exception& e) {
    detail::reportEscapedException(entry, e.what());
  } catch (...) {
    detail::reportEscapedException(entry, "unknown exception");
  }
  return failed;
}

}  // namespace talvo
