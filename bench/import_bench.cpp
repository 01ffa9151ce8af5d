// Whole imports through talvo's File menu, as a user runs them: the benchmark scene of
// N and 2N polygons with the factory options and with optimizing and untriangulating
// off, each timed with its peak memory; the same geometry as a Wavefront OBJ file read
// by Assimp with identical vertices joined, which is what a user would do without the
// importer.
//
//   import_bench [--polygons N] [--runs R]     (N defaults to 2,000,000; the best of R = 3 runs)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench_scene.h"
#include "run_program.h"

#if TALVO_BENCH_ASSIMP
#include <assimp/cimport.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#endif

namespace {

std::vector<std::string> importArgs(const std::string& folder, const std::string& scene, bool optimizing) {
  if (optimizing) return talvo_bench::importArgs(folder, scene);
  return talvo_bench::importArgs(folder, scene, {"--set", "optimize=0", "--set", "untriangulate=0"});
}

}  // namespace

int main(int argc, char** argv) {
  const auto [polygons, runs] = talvo_bench::parseRunOptions(argc, argv);
  const talvo_bench::BenchSceneFile half("import_half", polygons / 2);
  const talvo_bench::BenchSceneFile full("import_full", polygons, true);
  const std::string folder = std::filesystem::path(full.scene()).parent_path().string();

  std::printf("%-40s %10s %10s\n", "run", "seconds", "peak MB");
  const talvo_bench::Measure factoryHalf = talvo_bench::bestOf(runs, importArgs(folder, half.scene(), true));
  const talvo_bench::Measure factory = talvo_bench::bestOf(runs, importArgs(folder, full.scene(), true));
  const talvo_bench::Measure plainHalf = talvo_bench::bestOf(runs, importArgs(folder, half.scene(), false));
  const talvo_bench::Measure plain = talvo_bench::bestOf(runs, importArgs(folder, full.scene(), false));
  auto row = [](const std::string& what, const talvo_bench::Measure& m) {
    std::printf("%-40s %10.3f %10.1f\n", what.c_str(), m.seconds, m.peakMegabytes);
  };
  const std::string n = std::to_string(polygons / 2), n2 = std::to_string(polygons);
  row("factory options, " + n + " polygons", factoryHalf);
  row("factory options, " + n2 + " polygons", factory);
  row("no optimizing, " + n + " polygons", plainHalf);
  row("no optimizing, " + n2 + " polygons", plain);
  std::printf("doubling, factory options:   %.2fx\n", factory.seconds / factoryHalf.seconds);
  std::printf("doubling, no optimizing:     %.2fx\n", plain.seconds / plainHalf.seconds);

#if TALVO_BENCH_ASSIMP
  double assimpSeconds = 0.0;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    const aiScene* scene = aiImportFile(full.obj().c_str(), aiProcess_JoinIdenticalVertices);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!scene) talvo_bench::fail("Assimp could not read the OBJ file");
    aiReleaseImport(scene);
    if (i == 0 || s < assimpSeconds) assimpSeconds = s;
  }
  std::printf("%-40s %10.3f\n", ("Assimp OBJ, " + n2 + " polygons").c_str(), assimpSeconds);
  std::printf("ours / Assimp, factory options: %.2f\n", factory.seconds / assimpSeconds);
  std::printf("ours / Assimp, no optimizing:   %.2f\n", plain.seconds / assimpSeconds);
#endif
  return 0;
}
