/*
 * Sends the importer's messages to the host console, to message boxes and to the status bar, and
 * checks whether the user wants to cancel. printLine is the shared output path. cancelRequested
 * prints a banner before asking. reportEscapedException writes to stderr when printLine itself
 * throws.
 */
#include "talvo_import_c4d_diagnostics.h"
#include "talvo_import_c4d_guard.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "host/resource.h"
#include "host/ui.h"

namespace talvo {

namespace {
constexpr int32_t kCancelQuestion = 14000;
}

// Formats into a 2048-byte buffer. Longer output is cut short by vsnprintf, and every line feed is
// removed, so the console always gets exactly one line.
void printLine(const char* format, ...) {
  char buffer[2048];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  // A negative result is an encoding error, and the buffer contents are unspecified then, so an
  // empty line is printed instead.
  if (n < 0) buffer[0] = '\0';
  // Line feeds are dropped in place: the buffer is the line.
  char* out = buffer;
  for (const char* p = buffer; *p; ++p)
    if (*p != '\n') *out++ = *p;
  host::consoleLine(host::stringFrom8Bit(std::string_view(buffer, size_t(out - buffer))));
}

void showStop(const host::String& text) {
  host::messageBox(host::kIconStop + host::kBoxOk, text);
}
void showWarning(const host::String& text) {
  host::messageBox(host::kIconExclamation + host::kBoxOk, text);
}
void showInfo(const host::String& text) {
  host::messageBox(host::kIconInfo + host::kBoxOk, text);
}

// Returns true only when Escape is held and the user answers Yes. eventAdd is called only in that
// case.
bool cancelRequested() {
  if (!host::isKeyHeld(host::kKeyEscape)) return false;
  printLine("%s", kBlockLine);
  printLine("CANCELED");
  printLine("%s", kBlockLine);
  const int32_t answer =
      host::messageBox(host::kIconQuestion + host::kBoxYesNo, host::loadString(kCancelQuestion));
  if (answer != host::kAnswerYes) return false;
  host::eventAdd();
  return true;
}

void reportProgress(int32_t done, int32_t total) {
  // A total of 0 would divide by zero; show no progress rather than a bogus number.
  if (total == 0) {
    host::statusSetPercent(0);
    return;
  }
  // Truncates toward zero. For example, done 1 and total 3 give 33.33, which is shown as 33.
  host::statusSetPercent(int32_t(std::trunc(double(done) / double(total) * 100.0)));
}

void statusText(int32_t resourceId) {
  host::statusSetText(host::loadString(resourceId));
}

void statusClear() {
  host::statusClear();
}

double elapsedSeconds(int32_t milliseconds) {
  return double(milliseconds) * 0.001;
}

namespace detail {

// Must not throw, so a failure inside printLine falls back to plain stderr output with the same
// text.
void reportEscapedException(const char* entry, const char* reason) noexcept {
  try {
    printLine("Talvo: %s failed: %s", entry, reason);
  } catch (...) {
    std::fprintf(stderr, "Talvo: %s failed: %s\n", entry, reason);
  }
}

}  // namespace detail

host::String loadRegistrationString(int32_t resourceId, const char* symbol) {
  host::String text = host::loadString(resourceId);
  // An empty result counts as a failed load. The empty text is still returned to the caller.
  if (text.empty()) printLine("Talvo failed to load str: %s", symbol);
  return text;
}

}  // namespace talvo
