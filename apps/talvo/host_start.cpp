#include "host_start.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "host/app.h"

extern char** environ;

namespace talvo_app {
namespace {

// The system's default application: xdg-open where there is a display; without one the
// request is printed on standard error instead, so a person can open it by hand.
bool openWithSystem(const host::String& pathOrAddress) {
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if ((!display || !*display) && (!wayland || !*wayland)) {
    std::fprintf(stderr, "talvo: open %s\n", pathOrAddress.c_str());
    return true;
  }
  std::vector<char*> argv = {const_cast<char*>("xdg-open"), const_cast<char*>(pathOrAddress.c_str()), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv.data(), environ) != 0) {
    std::fprintf(stderr, "talvo: cannot open %s: xdg-open is missing\n", pathOrAddress.c_str());
    return false;
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

void startHost(const std::string& pluginFolder, const std::string& menuFile) {
  host::String error;
  if (!host::app::loadMenuResources(menuFile, &error))
    std::fprintf(stderr, "talvo: menus: %s\n", error.c_str());
  std::vector<host::String> problems;
  host::app::loadPlugins(pluginFolder, &problems);
  for (const host::String& problem : problems) std::fprintf(stderr, "talvo: plug-in %s\n", problem.c_str());
  host::app::buildMenus();
  host::app::setDefaultApplication(openWithSystem);
}

}  // namespace talvo_app
