// The update check: a small version file fetched over HTTPS from the vendor's update
// server into the host's preferences folder, its keys read, the offered version compared
// with this one (2.61), and the person told: an error, that this is the newest version, or
// a dialog with the offered version that opens the download page. It runs from the
// command "Check for Updates" and after an import of a file whose version is unknown.
//
// The version file has one key=value per line (lines end at 10, 13 or 23 and are at most
// 255 characters; the first equals sign splits; spaces around key and value go; keys are
// exact; the first match wins; a missing key reads "UNKNOWN").
//
// The transfer is bounded so that it cannot hold the host: a connect time-out, a speed
// below which it gives up, an overall time-out, and a largest body. Only HTTPS is spoken,
// also after a redirect; the server's certificate is verified; an HTTP error status is a
// failure. The file is written under a temporary name and renamed when complete.
#pragma once

#include <cstdint>
#include <string_view>

#include "host/dialog.h"
#include "host/filename.h"
#include "host/plugins.h"
#include "talvo_import_c4d_header.h"

namespace talvo {

constexpr int32_t kCommandUpdater = 1028635;
constexpr int32_t kUpdateDialogResource = 21500;
constexpr int32_t kStringUpdateFailed = 21002;
constexpr int32_t kStringUpdateCurrent = 21003;

// This plug-in's version as the version file writes it, times 100.
constexpr int32_t kRunningVersion = 261;

// Gadgets of the update dialog.
constexpr int32_t kGadgetUpdateLogo = 21501;
constexpr int32_t kGadgetUpdateRunning = 21502;
constexpr int32_t kGadgetUpdateOffered = 21503;
constexpr int32_t kGadgetUpdateDate = 21504;
constexpr int32_t kGadgetUpdateChangeLog = 21505;
constexpr int32_t kGadgetUpdateClose = 21506;
constexpr int32_t kGadgetUpdateDownload = 21507;

// How the version file is fetched. The process has one set; tests point it at a server of
// their own and trust its certificate.
struct UpdateTransport {
  host::String server = "https://updates.talvo.example";  // scheme and host of the update server
  host::String caFile;                                     // certificates to trust; empty: the system's
  long connectTimeout = 10;                                // seconds
  long lowSpeedLimit = 16;                                 // bytes per second ...
  long lowSpeedTime = 15;                                  // ... for this many seconds ends it
  long timeout = 45;                                       // seconds for the whole transfer
  int64_t maxBody = int64_t(1) << 20;                      // bytes
};
UpdateTransport& updateTransport();

// One check's information.
struct UpdateInfo {
  host::String name;
  host::String version;
  host::String date;
  host::String download;  // the address of the download page
  host::String url;       // the version file's address, at most 255 characters
  host::Filename localFile;
};

// Empties the keys and sets the address and the local file.
void prepareUpdateInfo(UpdateInfo& info);
// Fetches the version file and compares: 0 not fetched or not opened, 1 the same version,
// 2 a newer one offered, 3 an older one.
int32_t checkForUpdate(UpdateInfo& info);
// The check with what the person sees; false only when the update dialog could not be
// made or was closed without choosing the download.
bool runUpdateCheck(UpdateInfo& info);
// Deletes the local file and empties the information.
void releaseUpdateInfo(UpdateInfo& info);
// Downloads an address into a file; true when the whole body arrived. On a failure the
// transfer's reason goes to standard error and no file is left.
bool downloadToFile(const host::Filename& path, const host::String& url);
// The value of a key in a version file's text, by the rules above.
host::String readVersionKey(std::string_view text, std::string_view key);
// Reads the name, version, date and download keys of a version file's text into `info`
// and compares the version offered with the running one: 1 the same, 2 a newer one
// offered, 3 an older one (a version that is no number counts as 0).
int32_t readVersionFile(std::string_view text, UpdateInfo& info);

// The dialog that offers a newer version.
class cUpdateDialog : public host::GeModalDialog {
 public:
  explicit cUpdateDialog(const UpdateInfo& info) : info_(info) {}
  bool createLayout() override;
  bool initValues() override;
  bool command(int32_t id, const host::Container& message) override;

 private:
  const UpdateInfo& info_;
  LogoBmp logo_;
};

class cCommandUpdater : public host::CommandData {
 public:
  // Runs the check; the result of runUpdateCheck.
  bool execute(host::BaseDocument* document) override;
};

// Registers the command; false (with a console line) when a string is missing.
bool registerUpdaterCommand();

}  // namespace talvo
