// The main() of the bench programs that bench/compare.sh also runs one operation at a time:
//   bench_<name> --op OPERATION IN.bmp OUT.bmp
// reads IN, applies the operation (or nothing for "copy") and writes OUT; any other command line
// runs the program's benchmarks.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/core/exceptions.h"
#include "platform/core/strings.h"
#include "platform/graphics/bitmap.h"

namespace vlbench {

// Applies an operation to the bitmap; false when the operation is not known.
using ApplyOperation = bool (*)(const std::string& op, vl::TBitmap& bitmap);

inline int BenchMain(int argc, char** argv, ApplyOperation apply) {
  if (argc == 5 && std::strcmp(argv[1], "--op") == 0) {
    try {
      vl::TBitmap b;
      b.LoadFromFile(vl::W(argv[3]));
      if (std::strcmp(argv[2], "copy") != 0 && !apply(argv[2], b)) {
        std::fprintf(stderr, "unknown operation: %s\n", argv[2]);
        return 2;
      }
      b.SaveToFile(vl::W(argv[4]));
      return 0;
    } catch (const vl::Exception& e) {
      std::fprintf(stderr, "%s\n", e.what());
      return 1;
    }
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace vlbench
