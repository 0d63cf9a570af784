// The Liberty semantic road (parse, canonical text, re-parse, independent
// aggregate re-read, digests) on a library near every limit at once: about
// 38 MB of text in just under 1,000,000 tokens, with nearly 262,144 table
// points of 64-byte decimals. Also at half and a quarter of the size, to
// show the time is linear in the input.
#include <benchmark/benchmark.h>

#include <string>

#include "qj/qj_io/liberty_semantics/round_trip.hpp"

namespace {

constexpr int kFullCells = 10900;
constexpr int kPointsPerTable = 12;

// A 64-byte canonical decimal: the integer part, a point and 62 fraction
// digits that end in a non-zero digit.
std::string decimal(int integer, int salt) {
  std::string d = std::to_string(integer) + ".";
  while (d.size() < 63) d += static_cast<char>('0' + (salt + static_cast<int>(d.size())) % 10);
  d += '7';
  return d.substr(0, 64);
}

std::string list(int salt, bool increasing) {
  std::string s;
  for (int i = 0; i < kPointsPerTable; ++i) {
    if (i > 0) s += ", ";
    s += decimal(increasing ? i : salt % 7, salt + i);
  }
  return s;
}

std::string library(int cells) {
  std::string s;
  s.reserve(static_cast<std::size_t>(cells) * 3600 + 256);
  s += "library(bench) {\n  time_unit : \"1ps\";\n  capacitive_load_unit(1, ff);\n  leakage_power_unit : \"1nW\";\n";
  const std::string index = list(0, true);
  for (int c = 0; c < cells; ++c) {
    const std::string n = std::to_string(c);
    s += "  cell(INV_" + n + ") {\n    area : 1." + n + "1;\n    cell_leakage_power : 0.0" + n + "1;\n";
    s += "    pin(A) {\n      direction : input;\n      capacitance : 0.00" + n + "1;\n    }\n";
    s += "    pin(Y) {\n      direction : output;\n      function : \"!(A)\";\n      timing() {\n";
    s += "        related_pin : \"A\";\n        timing_type : combinational;\n";
    for (const char* table : {"cell_rise", "cell_fall"}) {
      s += std::string("        ") + table + "(explicit_1d) {\n";
      s += "          index_1(\"" + index + "\");\n";
      s += "          values(\"" + list(c, false) + "\");\n        }\n";
    }
    s += "      }\n    }\n  }\n";
  }
  s += "}\n";
  return s;
}

void BM_ParseAndVerifyNearLimits(benchmark::State& state) {
  const std::string text = library(kFullCells / static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto r = qj_io::liberty_semantics::parse_and_verify_liberty_semantic_subset_v1(text);
    if (!r) state.SkipWithError(r.error().display().c_str());
    benchmark::DoNotOptimize(r);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["input_bytes"] = static_cast<double>(text.size());
}

}  // namespace

BENCHMARK(BM_ParseAndVerifyNearLimits)->Arg(4)->Arg(2)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
