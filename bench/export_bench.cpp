// The glTF export of whole imports through talvo: how long writing the .glb adds to the
// import of the benchmark building (best of R runs of each, side by side), and how much
// 10,000 instances of one library part add to the file.
//
//   export_bench [--polygons N] [--runs R]     (N defaults to 2,000,000; R to 3)
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_scene.h"
#include "run_program.h"

namespace {

double megabytes(const std::string& file) { return double(std::filesystem::file_size(file)) / 1e6; }

}  // namespace

int main(int argc, char** argv) {
  const auto [polygons, runs] = talvo_bench::parseRunOptions(argc, argv);
  constexpr int32_t kRepeats = 10000;
  const talvo_bench::BenchSceneFile plain("export_plain", polygons);
  const talvo_bench::BenchSceneFile repeated("export_repeated", polygons, false, kRepeats);
  const std::string folder = std::filesystem::path(plain.scene()).parent_path().string();
  const std::string glb = folder + "/out.glb";

  // Runs of the import alone and of the import with the export alternate, so that both
  // see the machine alike.
  talvo_bench::Measure import, withExport;
  for (int i = 0; i < runs; ++i) {
    const talvo_bench::Measure a = talvo_bench::bestOf(1, talvo_bench::importArgs(folder, plain.scene()));
    const talvo_bench::Measure b = talvo_bench::bestOf(1, talvo_bench::importArgs(folder, plain.scene(), {"-o", glb}));
    if (i == 0 || a.seconds < import.seconds) import = a;
    if (i == 0 || b.seconds < withExport.seconds) withExport = b;
  }
  const double exportSeconds = withExport.seconds - import.seconds;
  const std::string n = std::to_string(polygons);
  std::printf("%-48s %10s %10s\n", "run", "seconds", "peak MB");
  std::printf("%-48s %10.3f %10.1f\n", ("import, " + n + " polygons").c_str(), import.seconds, import.peakMegabytes);
  std::printf("%-48s %10.3f %10.1f\n", ("import and .glb export, " + n + " polygons").c_str(), withExport.seconds,
              withExport.peakMegabytes);
  std::printf("export / import:                  %.2f\n", exportSeconds / import.seconds);
  std::printf(".glb size:                        %.1f MB\n", megabytes(glb));

  // Sizes with instances on: the building, and the building with the repeats.
  const std::string without = folder + "/plain.glb", with = folder + "/repeated.glb";
  talvo_bench::bestOf(1, talvo_bench::importArgs(folder, plain.scene(), {"--instances", "instances", "-o", without}));
  talvo_bench::bestOf(1, talvo_bench::importArgs(folder, repeated.scene(), {"--instances", "instances", "-o", with}));
  std::printf(".glb with instances:              %.1f MB\n", megabytes(without));
  std::printf(".glb with %d more instances:   %.1f MB (%.0f bytes each)\n", kRepeats, megabytes(with),
              (megabytes(with) - megabytes(without)) * 1e6 / kRepeats);
  std::printf("with / without the instances:     %.3f\n", megabytes(with) / megabytes(without));
  return 0;
}
