#pragma once

namespace talvo_app {

// Runs the importer's update check command on a new document, as the host's menu would.
// The update dialog, when a newer version is offered, is printed on standard output as a
// person would see it and closed without downloading; message boxes go to standard error
// as always. Returns the process exit code: 0 when the check told its result, 1 when it
// could not fetch the version file (the stop message) or the command is missing or failed.
int runCheckUpdate();

}  // namespace talvo_app
