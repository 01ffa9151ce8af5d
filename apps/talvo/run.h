#pragma once

#include <string>
#include <vector>

namespace talvo_app {

struct RunRequest {
  std::string command;              // the command's plug-in id in decimal
  std::string file;                 // the document file
  std::vector<std::string> select;  // object paths to select
  bool undo = false;                // undo the command's undo group afterwards
  std::string out;                  // where to save; empty: back to `file`
};

// The names of an object path from the top level down: the path's parts between "/",
// where "\/" stands for a "/" inside a name. "a\/b/c" gives "a/b", "c".
std::vector<std::string> splitObjectPath(const std::string& path);

// Runs a registered command on a document on the started host, as the host's menu runs
// it: loads the document, makes it the active document, selects the objects the paths
// name (in place of its saved selection; with no path the saved selection stays), runs
// the command when it reports itself enabled, with `undo` undoes its undo group, and
// saves the document. Returns the process exit code: 0 on success; 1 when the command is
// disabled or fails, there is nothing to undo, or the document cannot be written; 2 when
// the document cannot be loaded, the id names no command or a path no object. The file
// is written only on success.
int runCommand(const RunRequest& request);

}  // namespace talvo_app
