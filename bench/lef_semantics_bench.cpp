// The LEF semantic road (parse, canonical text, re-parse, independent
// readback, digests) on a library at the limits: 4096 macros, 65536 pins and
// 262144 rectangles (about 15 MB), and at half size to show the time grows
// linearly with the macros.
#include <benchmark/benchmark.h>

#include <string>

#include "qj/qj_io/lef_semantics/round_trip.hpp"

namespace {

std::string library(int divisor) {
  const int macros = 4096 / divisor;
  std::string s;
  s.reserve(16 << 20);
  s += "VERSION 5.8 ;\nUNITS\n  DATABASE MICRONS 1000 ;\nEND UNITS\n";
  for (const char* layer : {"met1", "met2"})
    s += std::string("LAYER ") + layer + "\n  TYPE ROUTING ;\n  DIRECTION HORIZONTAL ;\n  PITCH 0.46 ;\n  WIDTH 0.14 ;\nEND " +
         layer + "\n";
  s += "SITE unithd\n  CLASS CORE ;\n  SYMMETRY Y ;\n  SIZE 0.46 BY 2.72 ;\nEND unithd\n";
  for (int m = 0; m < macros; ++m) {
    const std::string name = "cell_" + std::to_string(m);
    s += "MACRO " + name + "\n  CLASS CORE ;\n  ORIGIN 0 0 ;\n  SIZE 4.6 BY 2.72 ;\n  SYMMETRY X Y R90 ;\n  SITE unithd ;\n";
    for (int p = 0; p < 16; ++p) {
      // Pin names and rectangles in reverse order, so the canonical order has work to do.
      const std::string pin = "P" + std::to_string(15 - p);
      s += "  PIN " + pin + "\n    DIRECTION INPUT ;\n    USE SIGNAL ;\n    PORT\n      LAYER met1 ;\n";
      for (int r = 3; r >= 0; --r)
        s += "      RECT 0." + std::to_string(r + 1) + " 0.1" + std::to_string(p % 10) + " 1." + std::to_string(r + 1) +
             " 2.5 ;\n";
      s += "    END\n  END " + pin + "\n";
    }
    s += "END " + name + "\n";
  }
  s += "END LIBRARY\n";
  return s;
}

void BM_ParseAndVerifyLibrary(benchmark::State& state) {
  const std::string text = library(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto r = qj_io::lef_semantics::parse_and_verify_lef_semantic_subset_v1(text);
    if (!r) state.SkipWithError(r.error().display().c_str());
    benchmark::DoNotOptimize(r);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["input_bytes"] = static_cast<double>(text.size());
}

}  // namespace

BENCHMARK(BM_ParseAndVerifyLibrary)->Arg(2)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
