/*
 * Checks for a newer version of the plug-in. prepareUpdateInfo builds the version file's address
 * and local path, and checkForUpdate downloads the file through downloadToFile with libcurl. It
 * then reads the file back with readWhole and passes the text to readVersionFile, which pulls keys
 * out with readVersionKey and compares the offered version with kRunningVersion. runUpdateCheck
 * turns the result (0 to 3) into a message box, or for a newer version into the modal
 * cUpdateDialog. UpdateInfo must be prepared first and released last, and the single
 * UpdateTransport supplies the server and the transfer limits.
 */
#include "talvo_import_c4d_updater.h"

#include <curl/curl.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "common/array.h"
#include "host/file.h"
#include "host/memory.h"
#include "host/resource.h"
#include "host/ui.h"
#include "talvo_import_c4d_diagnostics.h"
#include "talvo_import_c4d_guard.h"
#include "talvo_import_c4d_register.h"

namespace talvo {
namespace {

// %d takes kHostRelease, so the path names the version file for release 16.
constexpr const char* kVersionPath = "/files/updates/TALVO_importer_for_C4D_R%d_version.ini";
constexpr int32_t kHostRelease = 16;
constexpr const char* kLocalFile = "TALVO_importer_for_C4D_version.ini";
constexpr const char* kVendorSite = "www.talvo.example";
constexpr const char* kChangeLog =
    "https://www.talvo.example/products/talvo-importer-for-cinema-4d/changelog/";
constexpr size_t kLongestLine = 255;

// Where the received bytes go, and how many the transfer may bring.
struct Sink {
  host::BaseFile* file = nullptr;
  int64_t written = 0;
  // limit comes from UpdateTransport::maxBody, the same bound given to CURLOPT_MAXFILESIZE_LARGE;
  // writeBody applies it to the bytes that actually arrive.
  int64_t limit = 0;
};

size_t writeBody(char* data, size_t size, size_t count, void* user) {
  Sink& sink = *static_cast<Sink*>(user);
  const size_t bytes = size * count;
  // Past the limit the transfer stops: libcurl takes a short write as an error.
  if (sink.written + int64_t(bytes) > sink.limit) return 0;
  sink.written += int64_t(bytes);
  // A failed write to the file also returns 0, so curl_easy_perform ends with a write error and
  // downloadToFile discards the file.
  return sink.file->writeBytes(data, int64_t(bytes)) ? bytes : 0;
}

bool isSpace(char c) {
  // Only the space character counts, so a tab stays part of a key or value; the line "version\t=
  // 2.7" does not match the key version.
  return c == ' ';
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
  return s;
}

// The whole file through the host's file interface, in host memory; false when it cannot
// be opened or held.
bool readWhole(const host::Filename& name, common::Array<char>& out) {
  host::BaseFile file;
  if (!file.open(name, host::FileMode::read)) return false;
  char buffer[4096];
  bool held = true;
  // Reads 4096-byte chunks until readBytes returns 0 or less, or until growing the array fails.
  // Only a failed growth makes the result false; a read error just ends the loop and keeps what
  // was already held.
  for (int64_t got; held && (got = file.readBytes(buffer, sizeof buffer, true)) > 0;) {
    const size_t at = out.size();
    held = out.resizeUninitialized(at + size_t(got));
    if (held) std::memcpy(out.data() + at, buffer, size_t(got));
  }
  file.close();
  return held;
}

}  // namespace

UpdateTransport& updateTransport() {
  static UpdateTransport transport;
  return transport;
}

void prepareUpdateInfo(UpdateInfo& info) {
  info.name.clear();
  info.version.clear();
  info.date.clear();
  info.download.clear();
  char path[256];
  std::snprintf(path, sizeof path, kVersionPath, kHostRelease);
  char url[256];
  std::snprintf(url, sizeof url, "%s%s", updateTransport().server.c_str(), path);
  info.url = url;
  info.localFile = host::hostFolder(host::kPathPreferences) + host::Filename(kLocalFile);
}

host::String readVersionKey(std::string_view text, std::string_view key) {
  size_t at = 0;
  while (at < text.size()) {
    // A line ends at 10, 13 or 23, or after 255 characters, which leaves the rest for the
    // next line.
    size_t end = at;
    while (end < text.size() && end - at < kLongestLine && text[end] != 10 && text[end] != 13 &&
           text[end] != 23)
      ++end;
    const std::string_view line = text.substr(at, end - at);
    // The terminator itself is skipped, but nothing is skipped after a cut at 255 characters. With
    // "a=1\r\nb=2", the \r ends the line a=1, the \n then gives an empty line that is passed over,
    // and b=2 follows.
    at = end < text.size() && (text[end] == 10 || text[end] == 13 || text[end] == 23) ? end + 1 : end;
    const size_t equals = line.find('=');
    if (line.empty() || equals == std::string_view::npos) continue;
    // Only the first equals sign splits the line, so "download = a=b" yields a=b, and the first
    // line whose key matches returns at once.
    if (trimmed(line.substr(0, equals)) == key) return host::stringFrom8Bit(trimmed(line.substr(equals + 1)));
  }
  return "UNKNOWN";
}

bool downloadToFile(const host::Filename& path, const host::String& url) {
  CURL* curl = curl_easy_init();
  if (!curl) return false;
  host::createFolder(path.directory());  // a preferences folder not made yet
  // The host writes the file whole or not at all: only a whole body takes the file's name.
  host::BaseFile file;
  Sink sink{&file, 0, updateTransport().maxBody};
  if (!file.open(path, host::FileMode::write)) {
    curl_easy_cleanup(curl);
    return false;
  }
  const UpdateTransport& t = updateTransport();
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, writeBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
  // HTTPS only, also where a redirect leads; an error status is a failure.
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
  // Bounded in time and size, so a stalled or endless server cannot hold the host.
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, t.connectTimeout);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, t.lowSpeedLimit);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, t.lowSpeedTime);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, t.timeout);
  curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(t.maxBody));
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  if (!t.caFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, t.caFile.c_str());
  const CURLcode rc = curl_easy_perform(curl);
  curl_easy_cleanup(curl);
  if (rc != CURLE_OK) {
    std::fprintf(stderr, "curl_easy_perform() failed: %s\n", curl_easy_strerror(rc));
    // Every failure ends here, from a refused connection to the size limit or an HTTP error
    // status.
    file.discard();
    return false;
  }
  // Success also depends on close, which is where the complete body takes the file's name.
  return file.close();
}

int32_t checkForUpdate(UpdateInfo& info) {
  host::deleteFile(info.localFile);
  if (!downloadToFile(info.localFile, info.url)) return 0;
  common::Array<char> bytes;
  if (!readWhole(info.localFile, bytes)) return 0;
  return readVersionFile(std::string_view(bytes.data(), bytes.size()), info);
}

int32_t readVersionFile(std::string_view text, UpdateInfo& info) {
  info.name = readVersionKey(text, "name");
  info.version = readVersionKey(text, "version");
  info.date = readVersionKey(text, "date");
  info.download = readVersionKey(text, "download");
  bool error = false;
  // A version that does not convert, or that converts to infinity or NaN, counts as 0; 0 is below
  // kRunningVersion, so the result is 3.
  double number = host::toReal(info.version, &error);
  if (error || !std::isfinite(number)) number = 0.0;
  // In hundredths (2.61 is 261). A number past what an int32 holds stays newer or older
  // than this version instead of converting out of range.
  const double hundredths = number * 100.0 + 0.0001;
  const int32_t offered = hundredths >= double(INT32_MAX)   ? INT32_MAX
                          : hundredths <= double(INT32_MIN) ? INT32_MIN
                                                            : int32_t(hundredths);
  if (offered == kRunningVersion) {
    printLine("Network Version: You already have the newest version");
    return 1;
  }
  if (offered > kRunningVersion) {
    printLine("Network Version: You are running an OLD version, Updating...");
    return 2;
  }
  printLine("Network Version: Bigger! Interesting");
  return 3;
}

bool runUpdateCheck(UpdateInfo& info) {
  host::setMousePointer(host::kPointerBusy);
  const int32_t result = checkForUpdate(info);
  host::setMousePointer(host::kPointerNormal);
  if (result == 0) {
    host::messageBox(host::kIconStop, host::loadString(kStringUpdateFailed));
    return true;
  }
  // Results 1 and 3, the same version or an older one, both show the up-to-date message.
  if (result != 2) {
    host::messageBox(host::kIconInfo, host::loadString(kStringUpdateCurrent));
    return true;
  }
  // The dialog keeps a reference to info, which outlives the dialog because the dialog is deleted
  // before this function returns.
  cUpdateDialog* dialog = host::newObject<cUpdateDialog>(info);
  if (!dialog) return false;
  const bool chosen = dialog->open();
  host::deleteObject(dialog);
  return chosen;
}

void releaseUpdateInfo(UpdateInfo& info) {
  // The file is deleted before the reset, because after the reset localFile no longer names it.
  host::deleteFile(info.localFile);
  info = UpdateInfo();
}

bool cUpdateDialog::createLayout() {
  return guardEntry("update dialog", false, [&] {
    if (!loadDialogResource(kUpdateDialogResource)) return false;
    logo_.loadPicture("Talvo_logo.tif");
    attachUserArea(kGadgetUpdateLogo, logo_);
    return true;
  });
}

bool cUpdateDialog::initValues() {
  return guardEntry("update dialog", false, [&] {
    setString(kGadgetUpdateRunning, "2.61");
    setString(kGadgetUpdateChangeLog, kVendorSite);
    setString(kGadgetUpdateOffered, info_.version);
    setString(kGadgetUpdateDate, info_.date);
    return true;
  });
}

bool cUpdateDialog::command(int32_t id, const host::Container& message) {
  return guardEntry("update dialog", false, [&] {
    if (id == kGadgetUpdateChangeLog) host::openWithDefaultApplication(kChangeLog);
    // Close and the host's cancel both end the dialog with false, the result that runUpdateCheck
    // returns when the download is not chosen.
    if (id == kGadgetUpdateClose || id == host::kDialogCancel) close(false);
    if (id == kGadgetUpdateDownload) {
      // Opening the download page and then closing with true is the only path that makes the
      // dialog's result true.
      host::openWithDefaultApplication(info_.download);
      close(true);
    }
    return true;
  });
}

bool cCommandUpdater::execute(host::BaseDocument*) {
  // info exists only for this call and is prepared, checked and released in that order, so the
  // local file is deleted once the check ends.
  return guardEntry("update check", false, [] {
    UpdateInfo info;
    prepareUpdateInfo(info);
    const bool result = runUpdateCheck(info);
    releaseUpdateInfo(info);
    return result;
  });
}

bool registerUpdaterCommand() {
  return registerCommand<cCommandUpdater>({.id = kCommandUpdater,
                                           .name = {21000, "IDS_UPDATERNAME"},
                                           .help = {21001, "IDS_UPDATERSTATUS"},
                                           .iconFile = "Talvo_update.tif"});
}

}  // namespace talvo
