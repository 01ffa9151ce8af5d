// What the plug-in's entry does for the plug-in: registration of every plug-in of the
// system in a fixed order, the start-up banner, the answers to the host's plug-in
// messages, and the importer's submenu in the host's Plug-ins menu. Also the one way the
// commands and tags register themselves.
#pragma once

#include <cstdint>
#include <new>

#include "host/plugins.h"

namespace talvo {

// The product's name, as the options dialog's title shows it, and its version: the
// start-up banner and the marker tag show both, joined by one space.
constexpr const char* kProductName = "Talvo importer for Cinema4D";
constexpr const char* kProductVersion = "v2.61";

// Registration flags of the commands: hidden from the host's own plug-in list, since the
// importer's submenu lists them.
constexpr int32_t kCommandFlags = host::kPluginHide;
// Registration flags of a tag the user never sees.
constexpr int32_t kHiddenTagFlags = 0x30000000;

// A string resource a registration needs, with the symbol its console line names when
// it is missing.
struct RegistrationString {
  int32_t id;
  const char* symbol;
};

struct CommandRegistration {
  int32_t id;
  RegistrationString name;  // the menu name
  RegistrationString help;  // the status-bar help
  const char* iconFile;     // a picture in res/
};

struct TagRegistration {
  int32_t id;
  RegistrationString name;
  int32_t flags;            // host::kTagVisible or kHiddenTagFlags
  const char* description;  // the description resource
  const char* iconFile;     // a picture in res/; nullptr for none
};

// Plug-in data as the host frees it (with delete); nullptr when memory is short, which
// the host turns into a refused registration or a tag that cannot be made.
template <class Data>
Data* newPluginData() {
  return new (std::nothrow) Data;
}

// Loads the help text, then the name (a missing one prints "Talvo failed to load str: "
// and its symbol, and nothing is registered), then the icon (none when the picture is
// missing), and registers the command that `allocate` makes. False when a string is
// missing or the host refuses the command.
bool registerCommand(const CommandRegistration& command, host::CommandData* (*allocate)());
template <class Command>
bool registerCommand(const CommandRegistration& command) {
  return registerCommand(command, []() -> host::CommandData* { return newPluginData<Command>(); });
}

// Loads the name (a missing one is reported as for a command) and the icon, and registers
// the tag, whose data the host makes with newPluginData for every new tag. False when the
// name is missing or the host refuses the tag.
bool registerTag(const TagRegistration& tag, host::NodeAllocator allocate);
template <class Tag>
bool registerTag(const TagRegistration& tag) {
  return registerTag(tag, []() -> host::NodeData* { return newPluginData<Tag>(); });
}

// The load priority the plug-in answers the host's priority message with.
constexpr int32_t kLoadPriority = 10100;
// Plug-in message: close the document of the parked request.
constexpr int32_t kMessageCloseParkedDocument = 1054062;

// Registers the tags, the commands, the scene loader, the message plug-in and the node
// type in their fixed order. At the first registration that fails, prints
// "Talvo failed to register '<step>'" and returns false; the later ones do not run and
// the earlier ones stay. On success prints the banner.
bool registerAll();

// The host's and the plug-in's own messages: 0 priority (data: int32_t*), 1 resources,
// 1001188 menus, 1027289 run the parked import, 1054062 close the parked document. False
// for any other id.
bool handlePluginMessage(int32_t id, void* data);

// Puts the importer's submenu into the Plug-ins menu of the host's main menu resource:
// right after the first separator that follows "IDM_EXECUTE_LAST", otherwise where the
// host's plug-in menu search puts it. Nothing happens without a Plug-ins menu.
void insertPluginsSubmenu();

}  // namespace talvo
