// What the fuzz targets and the seed writer share: a scratch folder per process, the host
// set up as the plug-in's start sets it up, and a whole import with every dialog answered.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "host/scene.h"
#include "support/scene_writer.h"

namespace talvo_fuzz {

namespace ts = talvo::testsupport;

// A folder of this process (in memory where the system has /dev/shm), removed at exit.
const std::string& scratchFolder();

// Writes the bytes to `name` in the scratch folder and returns the file's path; aborts
// when the file cannot be written, since no run could then mean anything.
std::string writeScratchFile(const std::string& name, const uint8_t* data, size_t size);

// Once per process: the plug-in's resources, the plug-in folder, the console silenced,
// and the material library held loaded (libFuzzer cannot follow code that is unloaded
// and loaded again between runs, and the importer loads it once per import).
void setUpHost();

// The plug-in's tags and node registered, as the plug-in's start registers them; again
// after every resetHost.
void registerPlugins();

// One whole import of `sceneFile` into `document` (in the document list), with the
// options dialog confirmed with every import option on (lights, cameras, instances,
// materials, optimizing, sorting) and the instance dialog answered with instances. The
// preferences and documents folders are folders of this run under the scratch folder.
// Returns the import's status.
int32_t runImport(host::BaseDocument* document, const std::string& sceneFile);

// Back to the state before the run: documents, plug-ins, dialogs, preferences and the
// run's folders forgotten or removed.
void resetHost();

// Scenes the seeds are written from: the example, the kinds scene, and small scenes of
// every version the reader takes.
std::vector<std::pair<std::string, ts::SceneDescription>> seedScenes();

}  // namespace talvo_fuzz
