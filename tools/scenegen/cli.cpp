/*
 * Command-line entry point that uses CLI11 to parse exactly one of three subcommands. "example"
 * and "kinds" build a fixed scene description and write it with writeSceneFile. "big" builds a
 * BigScene from the options, writes the scene file, optionally writes an OBJ copy, and prints a
 * summary to stderr. Each failure prints a "scenegen:" message and returns 1.
 */
#include <CLI/CLI.hpp>
#include <cstdio>
#include <exception>

#include "scenegen/scenegen.h"

namespace talvo::scenegen {

int runScenegen(int argc, char** argv) {
  CLI::App app{"Writes example and benchmark scene files.", "scenegen"};
  // Running the tool with no subcommand, or with two, is a parse error handled below.
  app.require_subcommand(1);

  std::string exampleOut;
  CLI::App* example = app.add_subcommand("example", "write the example house (version 2.50)");
  example->add_option("OUT", exampleOut, "scene file to write")->required();

  std::string kindsOut;
  CLI::App* kinds = app.add_subcommand("kinds", "write the example with a light of every kind");
  kinds->add_option("OUT", kindsOut, "scene file to write")->required();

  std::string bigOut;
  std::string objOut;
  BigSceneOptions options;
  CLI::App* big = app.add_subcommand("big", "write a benchmark building with an exact polygon count");
  big->add_option("OUT", bigOut, "scene file to write")->required();
  // This range is the one the BigScene constructor enforces, so a bad value fails here as a parse
  // error instead of as an exception later.
  big->add_option("--polygons", options.polygons, "number of polygon records")
      ->required()
      ->check(CLI::Range(int64_t(1), kMaxBigScenePolygons));
  big->add_option("--repeats", options.repeats, "further placements of the first library part")
      ->check(CLI::Range(0, kMaxBigSceneRepeats));
  big->add_option("--obj", objOut, "also write the geometry as Wavefront OBJ");
  // The seed keeps the value the default-constructed BigSceneOptions gives it, and help prints
  // that default.
  big->add_option("--seed", options.seed, "generator seed")->capture_default_str();

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // app.exit prints either the help text or the parse error, and returns the matching exit code.
    return app.exit(e);
  }

  if (example->parsed() || kinds->parsed()) {
    // Both fixed scenes use the same write path and differ only in which description is built.
    const std::string& out = example->parsed() ? exampleOut : kindsOut;
    if (!testsupport::writeSceneFile(example->parsed() ? makeExampleScene() : makeKindsScene(), out)) {
      std::fprintf(stderr, "scenegen: cannot write %s\n", out.c_str());
      return 1;
    }
    return 0;
  }

  // The BigScene constructor throws std::invalid_argument or std::logic_error when the plan is
  // rejected, so those end here with exit code 1.
  try {
    const BigScene scene(options);
    testsupport::SceneWriter writer(bigOut);
    if (!writer.ok() || !scene.write(writer)) {
      std::fprintf(stderr, "scenegen: cannot write %s\n", bigOut.c_str());
      return 1;
    }
    // The OBJ file is written only after the scene file has succeeded.
    if (!objOut.empty() && !scene.writeObj(objOut)) {
      std::fprintf(stderr, "scenegen: cannot write %s\n", objOut.c_str());
      return 1;
    }
    const BigSceneSummary& s = scene.summary();
    // writer.offset() supplies the byte count after finish() has run inside scene.write.
    std::fprintf(stderr,
                 "scenegen: %s: %lld polygons, %lld points, %lld elements (%lld placed, %lld library parts), "
                 "%llu bytes\n",
                 bigOut.c_str(), (long long)s.polygons, (long long)s.points, (long long)s.elements,
                 (long long)s.placedElements, (long long)s.libraryParts, (unsigned long long)writer.offset());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "scenegen: %s\n", e.what());
    return 1;
  }
  return 0;
}

}  // namespace talvo::scenegen
