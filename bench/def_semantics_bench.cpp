// The DEF semantic road (parse, canonical text, re-parse, independent
// inventory readback, digests) on a design at the model limits, and the DEF
// text inventory over a 64 MiB file; each also at half size, to show the
// time is linear in the input.
#include <benchmark/benchmark.h>

#include <string>

#include "qj/qj_io/def_semantics/round_trip.hpp"
#include "qj/qj_io/lef_def/def_inventory.hpp"

namespace {

// A design at the model limits when `divisor` is 1: 4096 rows and
// components, 1024 pins, 65536 nets and special nets, 262144 connections,
// route points, track lines and rectangles.
std::string def_at_limits(int divisor) {
  const int d = divisor;
  std::string s;
  s.reserve(32 << 20);
  s += "VERSION 5.8 ;\nDIVIDERCHAR \"/\" ;\nBUSBITCHARS \"[]\" ;\nDESIGN top ;\nUNITS DISTANCE MICRONS 1000 ;\n";
  s += "DIEAREA ( 0 0 ) ( 100000000 100000000 ) ;\n";
  for (int i = 0; i < 4096 / d; ++i)
    s += "ROW row" + std::to_string(i) + " core 0 " + std::to_string(i * 2720) + " N DO 64 BY 1 STEP 460 0 ;\n";
  for (int i = 0; i < 1024 / d; ++i)
    s += "TRACKS X " + std::to_string(i) + " DO 256 STEP 460 LAYER met1 met2 ;\n";
  const int vias = 65280 / d;
  s += "VIAS " + std::to_string(vias) + " ;\n";
  for (int i = 0; i < vias; ++i) {
    s += "- via" + std::to_string(i) + "\n";
    for (const char* layer : {"met1", "met2", "via1", "met3"}) s += std::string("  + RECT ") + layer + " ( -5 -5 ) ( 5 5 )\n";
    s += ";\n";
  }
  s += "END VIAS\n";
  const int components = 4096 / d;
  s += "COMPONENTS " + std::to_string(components) + " ;\n";
  for (int i = 0; i < components; ++i)
    s += "- u" + std::to_string(i) + " sky_inv_1 + PLACED ( " + std::to_string(i * 10) + " 0 ) N ;\n";
  s += "END COMPONENTS\n";
  const int pins = 1024 / d;
  s += "PINS " + std::to_string(pins) + " ;\n";
  for (int i = 0; i < pins; ++i)
    s += "- p" + std::to_string(i) + " + NET n" + std::to_string(i) +
         " + DIRECTION INPUT + USE SIGNAL + LAYER met2 ( -10 -10 ) ( 10 10 ) + FIXED ( 0 " + std::to_string(i * 10) +
         " ) E ;\n";
  s += "END PINS\n";
  const int nets = 32768 / d;
  auto connections = [&](int net) {
    std::string c;
    for (int k = 0; k < 4; ++k) {
      if (k == 0 && net < pins) {
        c += " ( PIN p" + std::to_string(net) + " )";
      } else {
        c += " ( u" + std::to_string((net + k * 977) % components) + " A" + std::to_string(net) + "_" + std::to_string(k) +
             " )";
      }
    }
    return c;
  };
  s += "NETS " + std::to_string(nets) + " ;\n";
  for (int i = 0; i < nets; ++i) {
    s += "- n" + std::to_string(i) + connections(i) + " + USE SIGNAL\n  + ROUTED met1 ( 0 0 ) ( 100 0 ) ( 100 100 ) ( 200 100 )\n";
    s += "  NEW met2 ( 200 100 ) ( 200 300 ) ( 400 * ) ( * 500 ) ;\n";
  }
  s += "END NETS\nSPECIALNETS " + std::to_string(nets) + " ;\n";
  for (int i = 0; i < nets; ++i) s += "- s" + std::to_string(i) + connections(nets + i) + " + USE POWER ;\n";
  s += "END SPECIALNETS\nEND DESIGN\n";
  return s;
}

// An inventory input of about 64 MiB: one opaque section of long entries.
std::string def_64_mib(int divisor) {
  const int entries = 999990 / divisor;
  std::string s = "VERSION 5.8 ;\nDESIGN big ;\nGROUPS " + std::to_string(entries) + " ;\n";
  s.reserve(static_cast<std::size_t>(entries) * 68 + 64);
  const std::string tail = " alpha beta gamma delta epsilon zeta eta theta kappa ;\n";
  for (int i = 0; i < entries; ++i) s += "- g" + std::to_string(i) + tail;
  s += "END GROUPS\nEND DESIGN\n";
  return s;
}

void BM_ParseAndVerifyAtLimits(benchmark::State& state) {
  const std::string text = def_at_limits(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto r = qj_io::def_semantics::parse_and_verify_def_semantic_subset_v1(text);
    if (!r) state.SkipWithError(r.error().display().c_str());
    benchmark::DoNotOptimize(r);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["input_bytes"] = static_cast<double>(text.size());
}

void BM_InspectDefAscii(benchmark::State& state) {
  const std::string text = def_64_mib(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto r = qj_io::lef_def::inspect_def_ascii(text);
    if (!r) state.SkipWithError(r.error().c_str());
    benchmark::DoNotOptimize(r);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["input_bytes"] = static_cast<double>(text.size());
}

}  // namespace

BENCHMARK(BM_ParseAndVerifyAtLimits)->Arg(2)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InspectDefAscii)->Arg(2)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
