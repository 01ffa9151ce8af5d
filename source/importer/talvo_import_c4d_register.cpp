/*
 * Registers every plug-in of the importer in the order of kSteps, stops at the first failure, and
 * otherwise prints a banner. registerCommand and registerTag load their resource strings and icon
 * before asking the host. handlePluginMessage answers the host's messages. Its menus message calls
 * insertPluginsSubmenu, which looks for the Plug-ins submenu in the main menu resource, puts the
 * importer's submenu there and refreshes the menus.
 */
#include "talvo_import_c4d_register.h"

#include <utility>

#include "host/menu.h"
#include "host/plugin_entry.h"
#include "host/resource.h"
#include "talvo_import_c4d_bitmap.h"
#include "talvo_import_c4d_cleaner.h"
#include "talvo_import_c4d_command.h"
#include "talvo_import_c4d_diagnostics.h"
#include "talvo_import_c4d_direct.h"
#include "talvo_import_c4d_message.h"
#include "talvo_import_c4d_sort.h"
#include "talvo_import_c4d_tag_nosort.h"
#include "talvo_import_c4d_tag_noupdate.h"
#include "talvo_import_c4d_tag_null.h"
#include "talvo_import_c4d_tag_talvo.h"
#include "talvo_import_c4d_updater.h"

namespace talvo {
namespace {

constexpr int32_t kInitialBuildYear = 2024;
constexpr const char* kVendorSite = "https://www.talvo.example";
constexpr const char* kSubmenuTitle = "Talvo";
constexpr const char* kExecuteLast = "IDM_EXECUTE_LAST";

struct RegistrationStep {
  const char* name;  // as the failure line names it
  bool (*run)();
};

// Table order is registration order, so the four tags register before any command.
constexpr RegistrationStep kSteps[] = {
    {"TalvoTag", registerTalvoTag},
    {"NewNullTag", registerNewNullTag},
    {"SortTag", registerNoSortTag},
    {"UpdateTag", registerNoUpdateTag},
    {"LoaderCommand", registerImportCommands},
    {"Sorter", registerSorterCommand},
    {"Cleaner", registerCleanerCommand},
    {"Updater", registerUpdaterCommand},
    {"LoaderDirect", registerSceneLoader},
    {"ReceiveMessage", registerReceiveMessage},
    {"ObjNode", registerObjectNode},
};

host::MenuEntry importerSubmenu() {
  using host::MenuEntry;
  return MenuEntry::container({
      MenuEntry::title(kSubmenuTitle),
      MenuEntry::command(host::pluginCommandText(kCommandImport)),
      MenuEntry::separator(),
      MenuEntry::command(host::pluginCommandText(kCommandSorter)),
      MenuEntry::command(host::pluginCommandText(kCommandCleaner)),
      MenuEntry::separator(),
      MenuEntry::command(host::pluginCommandText(kCommandUpdater)),
  });
}

// The first submenu, depth first, with a title entry of that text.
host::MenuEntry* findTitledSubmenu(host::MenuEntry& menu, const char* title) {
  // Depth first: a submenu's own title entries are checked before its nested submenus.
  for (host::MenuEntry& entry : menu.entries) {
    if (entry.kind != host::kMenuSubmenu) continue;
    for (const host::MenuEntry& inner : entry.entries)
      if (inner.kind == host::kMenuTitle && inner.text == title) return &entry;
    if (host::MenuEntry* found = findTitledSubmenu(entry, title)) return found;
  }
  return nullptr;
}

}  // namespace

bool registerCommand(const CommandRegistration& command, host::CommandData* (*allocate)()) {
  // The help text is loaded before the name, and either one missing stops the registration.
  // allocate runs only after both strings exist.
  const host::String help = loadRegistrationString(command.help.id, command.help.symbol);
  if (help.empty()) return false;
  const host::String name = loadRegistrationString(command.name.id, command.name.symbol);
  if (name.empty()) return false;
  const OwnedBitmap icon = loadResourceBitmap(command.iconFile);
  return host::registerCommandPlugin(command.id, name, kCommandFlags, icon.get(), help, allocate());
}

bool registerTag(const TagRegistration& tag, host::NodeAllocator allocate) {
  const host::String name = loadRegistrationString(tag.name.id, tag.name.symbol);
  if (name.empty()) return false;
  // With no icon file, an empty bitmap is passed.
  const OwnedBitmap icon = tag.iconFile ? loadResourceBitmap(tag.iconFile) : OwnedBitmap();
  return host::registerTagPlugin(tag.id, name, tag.flags, std::move(allocate), tag.description, icon.get());
}

bool registerAll() {
  for (const RegistrationStep& step : kSteps) {
    if (!step.run()) {
      printLine("Talvo failed to register '%s'", step.name);
      return false;
    }
  }
  printLine("! %s", kBlockLine);
  printLine("! %s %s", kProductName, kProductVersion);
  printLine("!");
  printLine("! Initial build %d by %s", kInitialBuildYear, kVendorSite);
  printLine("! %s", kBlockLine);
  return true;
}

bool handlePluginMessage(int32_t id, void* data) {
  switch (id) {
    case host::kMessagePriority:
      // A null data pointer is ignored, and the answer is still true.
      if (data) *static_cast<int32_t*>(data) = kLoadPriority;
      return true;
    case host::kMessageResources:
      // Resources are read from the res folder inside the plug-in folder.
      return host::initResource(host::pluginFolder() + host::Filename("res"));
    case host::kMessageBuildMenus:
      insertPluginsSubmenu();
      return true;
    case kMessageRunParkedImport:
      return runParkedImport();
    case kMessageCloseParkedDocument:
      return closeParkedDocument();
    default:
      return false;
  }
}

void insertPluginsSubmenu() {
  host::MenuEntry* main = host::getMenuResource(host::kMainMenuResource);
  if (!main) return;
  host::MenuEntry* plugins = findTitledSubmenu(*main, host::kPluginsMenuTitle);
  if (!plugins) return;

  bool inserted = false;
  bool afterExecuteLast = false;
  for (size_t i = 0; i < plugins->entries.size(); ++i) {
    const host::MenuEntry& entry = plugins->entries[i];
    if (entry.kind == host::kMenuTitle && entry.text == kSubmenuTitle) break;
    if (entry.kind == host::kMenuCommand && entry.text == kExecuteLast) afterExecuteLast = true;
    // The submenu goes after the first separator that follows the execute-last command: with
    // entries A, IDM_EXECUTE_LAST, B and a separator, it goes after index 3.
    if (entry.kind == host::kMenuSeparator && afterExecuteLast) {
      plugins->insertAfter(i, importerSubmenu());
      inserted = true;
      break;
    }
  }
  // When no insertion point is found, the submenu is appended to the Plug-ins menu that the host's
  // search returns; without one, nothing is added and the menus are not refreshed.
  if (!inserted) {
    host::MenuEntry* found = host::searchPluginMenuResource(host::kPluginsMenuTitle);
    if (!found) return;
    found->append(importerSubmenu());
  }
  printLine("! Talvo use enhanced menus");
  printLine("! -------------------------------------");
  host::updateMenus();
}

}  // namespace talvo
