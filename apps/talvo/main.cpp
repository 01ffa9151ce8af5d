// talvo: the command-line host application. It starts like the host, with its
// preferences and plug-in folders, and runs one subcommand.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cstdlib>
#include <filesystem>

#include "check_update.h"
#include "dump.h"
#include "export.h"
#include "host/app.h"
#include "host/resource.h"
#include "host_start.h"
#include "import.h"
#include "inspect.h"
#include "menu.h"
#include "run.h"
#include "terminal.h"

namespace {

namespace fs = std::filesystem;

// The importer's own subfolder inside the plug-in folder. It becomes the host's plug-in folder,
// and inspect loads its resources from the "res" folder within it.
constexpr const char* kPluginName = "TALVO_import_r16";

fs::path executableFolder() {
  std::error_code ec;
  // Follows the Linux /proc link to the running executable. If the link cannot be read, the
  // working folder is used instead.
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::current_path() : self.parent_path();
}

fs::path defaultPreferencesFolder() {
  // Empty variables count as unset. With XDG_CONFIG_HOME unset and HOME=/home/u, the result is
  // /home/u/.config/talvo. With neither variable set, it is ./.talvo in the working folder.
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) return fs::path(xdg) / "talvo";
  if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home) / ".config" / "talvo";
  return fs::current_path() / ".talvo";
}

fs::path defaultDocumentsFolder() {
  if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home) / "Documents";
  return fs::current_path();
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"talvo: the command-line host of the scene importer"};
  // Exactly one subcommand is required, so CLI11 rejects a command line with none or with several.
  app.require_subcommand(1);

  std::string prefs;
  std::string documents;
  std::string plugins;
  std::string menus;
  bool yes = false;
  bool no = false;
  app.add_option("--prefs", prefs, "the host's preferences folder");
  app.add_option("--documents", documents, "the host's documents folder (where the importer keeps its material files)");
  app.add_option("--plugins", plugins, "the plug-in folder");
  app.add_option("--menus", menus, "the host's menu resources (a JSON file)");
  auto* yesFlag = app.add_flag("--yes", yes, "answer Yes to questions");
  // --yes and --no cannot be given together. With neither, the terminal asks the question.
  app.add_flag("--no", no, "answer No to questions")->excludes(yesFlag);

  talvo_app::InspectRequest inspect;
  CLI::App* inspectCommand = app.add_subcommand("inspect", "check and read a scene file as an import would");
  inspectCommand->add_option("FILE", inspect.file, "the scene file")->required();
  inspectCommand->add_option("--scale", inspect.scale, "length scale")->check(CLI::PositiveNumber);
  inspectCommand->add_option("--uvw-scale", inspect.uvwScale, "texture coordinate scale")
      ->check(CLI::PositiveNumber);
  inspectCommand->add_flag("--json", inspect.json, "print the reader's tables as JSON");

  talvo_app::DumpRequest dump;
  CLI::App* dumpCommand = app.add_subcommand("dump", "print a document file as JSON");
  dumpCommand->add_option("DOC", dump.file, "the document file")->required();
  dumpCommand->add_flag("--geometry", dump.geometry, "print the point, polygon and UVW arrays too");

  talvo_app::ImportRequest import;
  CLI::App* importCommand = app.add_subcommand("import", "import a scene file as a user would");
  importCommand->add_option("FILE", import.file, "the scene file")->required();
  importCommand->add_option("--via", import.via, "the host's File menu, or the importer's menu command")
      ->check(CLI::IsMember({"file", "menu"}));
  importCommand->add_option("--into", import.into, "a document file to load and make active first");
  importCommand->add_option("-o,--output", import.out,
                            "save the active document afterwards: as glTF 2.0 for a .glb or .gltf name, "
                            "else as a document file");
  importCommand->add_option("--mode", import.answers.mode, "options dialog: new, merge or update");
  importCommand->add_option("--set", import.answers.sets,
                            "options dialog: NAME=VALUE for an option or gadget id");
  importCommand->add_option("--preset", import.answers.preset, "options dialog: choose the preset of that name");
  importCommand->add_option("--save-preset", import.answers.savePreset,
                            "options dialog: save the settings as a new preset of that name");
  importCommand->add_flag("--show-dialogs", import.answers.showDialogs,
                          "print each dialog on standard error when it opens and when it is confirmed");
  importCommand->add_option("--update-target", import.answers.updateTarget,
                            "options dialog: the earlier import to update");
  importCommand->add_option("--instances", import.answers.instances,
                            "instance dialog: objects|instances|instances+locked|none, or NAME=CHOICE,...");
  importCommand->add_flag("--cancel", import.answers.cancel, "options dialog: cancel it");
  importCommand->add_flag("--undo", import.undo, "undo the import's undo group afterwards");

  talvo_app::ExportRequest exportRequest;
  CLI::App* exportCommand = app.add_subcommand("export", "write a document file as glTF 2.0");
  exportCommand->add_option("DOC", exportRequest.file, "the document file")->required();
  exportCommand->add_option("OUT", exportRequest.out, "the glTF file to write: .glb, or .gltf")->required();

  CLI::App* checkUpdateCommand =
      app.add_subcommand("check-update", "run the importer's update check and print what it shows");

  CLI::App* menuCommand = app.add_subcommand("menu", "print the host's Plug-ins menu after start-up");

  talvo_app::RunRequest run;
  CLI::App* runCommand = app.add_subcommand("run", "run a registered command on a document, as the host's menu would");
  runCommand->add_option("COMMAND-ID", run.command, "the command's plug-in id")->required();
  runCommand->add_option("DOC", run.file, "the document file")->required();
  runCommand->add_option("--select", run.select,
                         "select the object at PATH (names from the top level down, joined by \"/\"; "
                         "\"\\/\" is a \"/\" in a name)")
      ->allow_extra_args(false);
  runCommand->add_flag("--undo", run.undo, "undo the command's undo group afterwards");
  runCommand->add_option("-o,--output", run.out, "save the document to this file (default: back to DOC)");

  // On --help or a parse error, CLI11_PARSE returns from main with CLI11's exit code, before any
  // folder is set.
  CLI11_PARSE(app, argc, argv);

  // The plug-in folder defaults to "plugins" beside the executable. The host receives only the
  // importer's subfolder through setPluginFolder, while startHost receives the whole folder.
  const fs::path pluginFolder = plugins.empty() ? executableFolder() / "plugins" : fs::path(plugins);
  const fs::path ownFolder = pluginFolder / kPluginName;
  host::app::setPluginFolder(ownFolder.string());
  host::app::setPreferencesFolder((prefs.empty() ? defaultPreferencesFolder() : fs::path(prefs)).string());
  host::app::setDocumentsFolder((documents.empty() ? defaultDocumentsFolder() : fs::path(documents)).string());
  // --yes wins over --no here only in form, since the two flags exclude each other.
  talvo_app::setUpTerminal(yes ? talvo_app::Answer::yes
                               : (no ? talvo_app::Answer::no : talvo_app::Answer::ask));

  // dump and export return here, before the host's menus and plug-in libraries are started.
  if (*dumpCommand) return talvo_app::runDump(dump);
  if (*exportCommand) return talvo_app::runExport(exportRequest);

  // The host proper: its menus and every plug-in library of the plug-in folder.
  if (*importCommand || *menuCommand || *runCommand || *checkUpdateCommand) {
    std::string error;
    // The options-dialog answers are checked before the host starts, so bad answers end with exit
    // code 2 without loading any plug-in.
    if (*importCommand && !talvo_app::checkAnswers(import.answers, &error)) {
      std::fprintf(stderr, "talvo: %s\n", error.c_str());
      return 2;
    }
    // The menu resources default to resource/menus.json beside the executable.
    const fs::path menuFile =
        menus.empty() ? executableFolder() / "resource" / "menus.json" : fs::path(menus);
    talvo_app::startHost(pluginFolder.string(), menuFile.string());
    // Exactly one subcommand is set, so the chain picks it, and import is the case left over.
    const int code = *menuCommand          ? talvo_app::runMenu()
                     : *runCommand         ? talvo_app::runCommand(run)
                     : *checkUpdateCommand ? talvo_app::runCheckUpdate()
                                           : talvo_app::runImport(import);
    // The plug-ins are ended after every host subcommand, whatever its result, and the
    // subcommand's code is returned afterwards.
    host::app::endPlugins();
    return code;
  }

  // inspect runs the reader linked into the host, which needs the plug-in's resources.
  if (!host::initResource((ownFolder / "res").string())) {
    std::fprintf(stderr, "talvo: no plug-in resources in %s\n", (ownFolder / "res").c_str());
    return 2;
  }
  if (*inspectCommand) return talvo_app::runInspect(inspect);
  return 2;
}
