// Reading, validating and identifying a large generated logic netlist.
// The document is written as text by a small generator here, so the numbers
// measure only the reader, the validator and the hasher.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "eda_artifacts/logic_netlist.hpp"

namespace {

using quor_eda_artifacts::LogicNetlist;

constexpr std::uint32_t kInputBits = 64;

void append_net(std::string& out, std::uint32_t id) {
  out += "{\"net\":";
  out += std::to_string(id);
  out += '}';
}

// A valid logic-netlist-2 document with `cells` cells: clock and reset ports,
// a 64-bit input bus, a mix of all eight kinds reading earlier nets, and a
// 64-bit output bus over the last cells. Every other net is named. With
// `tag_last` each kind names its "op" after its fields instead of first.
std::string generate(std::uint32_t cells, bool tag_last = false) {
  const std::uint32_t first_cell_net = 2 + kInputBits;
  const std::uint32_t nets = first_cell_net + cells;
  std::string out;
  // Generous, so the text is never copied while it grows: pages reserved
  // but not touched stay out of the resident set the benchmark measures.
  out.reserve(std::size_t{cells} * 160 + std::size_t{nets} * 32 + 4096);
  out += R"({"schema":"logic-netlist-2","top":"bench_top","input_sha256":")";
  out += std::string(64, 'a');
  out += R"(","ports":[{"name":"clk","direction":"input","bits_lsb0":[{"net":0}]},)";
  out += R"({"name":"rst","direction":"input","bits_lsb0":[{"net":1}]},)";
  out += R"({"name":"in","direction":"input","bits_lsb0":[)";
  for (std::uint32_t b = 0; b < kInputBits; ++b) {
    if (b) out += ',';
    append_net(out, 2 + b);
  }
  out += R"(]},{"name":"out","direction":"output","bits_lsb0":[)";
  for (std::uint32_t b = 0; b < kInputBits; ++b) {
    if (b) out += ',';
    append_net(out, nets - 1 - b);
  }
  out += R"(]}],"nets":[)";
  for (std::uint32_t n = 0; n < nets; ++n) {
    if (n) out += ',';
    out += "{\"id\":";
    out += std::to_string(n);
    if (n % 2 == 0) {
      out += ",\"name\":\"n";
      out += std::to_string(n);
      out += '"';
    }
    out += '}';
  }
  out += R"(],"cells":[)";
  std::uint64_t seed = 0x9E3779B97F4A7C15ULL;
  auto pick = [&](std::uint32_t below) {  // an earlier data net, never clk or rst
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return 2 + static_cast<std::uint32_t>((seed >> 33) % (below - 2));
  };
  for (std::uint32_t c = 0; c < cells; ++c) {
    const std::uint32_t output = first_cell_net + c;
    if (c) out += ',';
    out += "{\"id\":";
    out += std::to_string(c);
    out += ",\"name\":\"u";
    out += std::to_string(c);
    out += "\",\"output\":";
    out += std::to_string(output);
    out += ",\"kind\":{";
    std::string op;
    std::string fields;
    switch (c % 8) {
      case 0: case 1: case 2: {
        static constexpr const char* ops[] = {"and", "or", "xor"};
        op = ops[c % 8];
        fields += "\"a\":";
        append_net(fields, pick(output));
        fields += ",\"b\":";
        append_net(fields, pick(output));
        break;
      }
      case 3: case 4:
        op = c % 8 == 3 ? "not" : "buf";
        fields += "\"a\":";
        append_net(fields, pick(output));
        break;
      case 5:
        op = "mux";
        fields += "\"select\":";
        append_net(fields, pick(output));
        fields += ",\"when_false\":\"zero\",\"when_true\":";
        append_net(fields, pick(output));
        break;
      case 6:
        op = "dff_posedge";
        fields += "\"clock\":{\"net\":0},\"d\":";
        append_net(fields, pick(output));
        break;
      default:
        op = "dff_posedge_async_reset";
        fields += "\"clock\":{\"net\":0},\"d\":";
        append_net(fields, pick(output));
        fields += ",\"reset\":{\"net\":1},\"reset_polarity\":\"active_low\",\"reset_value\":\"one\"";
        break;
    }
    const std::string tag = "\"op\":\"" + op + '"';
    if (tag_last) {
      out += fields + ',' + tag;
    } else {
      out += tag + ',' + fields;
    }
    out += "}}";
  }
  out += "]}";
  return out;
}

long max_rss_bytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss * 1024L;
}

void BM_ReadValidateIdentify(benchmark::State& state) {
  const std::string doc = generate(static_cast<std::uint32_t>(state.range(0)));
  const long rss_before = max_rss_bytes();
  for (auto _ : state) {
    auto netlist = LogicNetlist::read_json(doc);
    if (!netlist) {
      state.SkipWithError(netlist.error().describe().c_str());
      return;
    }
    if (auto valid = netlist->validate(); !valid) {
      state.SkipWithError(valid.error().message().c_str());
      return;
    }
    auto id = netlist->content_sha256();
    benchmark::DoNotOptimize(id);
  }
  const long rss_after = max_rss_bytes();
  const auto size = static_cast<double>(doc.size());
  state.counters["file_MiB"] = size / (1024.0 * 1024.0);
  // Peak resident memory per byte of text: in all (the text included), and
  // above what the process held once the text was generated (the netlist,
  // the validator's tables and the reader's buffers).
  state.counters["peak_rss_per_file_byte"] = static_cast<double>(rss_after) / size;
  state.counters["added_rss_per_file_byte"] = static_cast<double>(rss_after - rss_before) / size;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(doc.size()));
}
BENCHMARK(BM_ReadValidateIdentify)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Read(benchmark::State& state) {
  const std::string doc = generate(static_cast<std::uint32_t>(state.range(0)));
  for (auto _ : state) {
    auto netlist = LogicNetlist::read_json(doc);
    benchmark::DoNotOptimize(netlist);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(doc.size()));
}
BENCHMARK(BM_Read)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same netlist with every "op" after the kind's fields: the reader has to
// look ahead for the tag before it can read the fields.
void BM_ReadTagLast(benchmark::State& state) {
  const std::string doc = generate(static_cast<std::uint32_t>(state.range(0)), true);
  for (auto _ : state) {
    auto netlist = LogicNetlist::read_json(doc);
    if (!netlist) {
      state.SkipWithError(netlist.error().describe().c_str());
      return;
    }
    benchmark::DoNotOptimize(netlist);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(doc.size()));
}
BENCHMARK(BM_ReadTagLast)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Validate(benchmark::State& state) {
  auto netlist = LogicNetlist::read_json(generate(static_cast<std::uint32_t>(state.range(0))));
  if (!netlist) {
    state.SkipWithError("generated netlist does not read");
    return;
  }
  for (auto _ : state) {
    auto valid = netlist->validate();
    benchmark::DoNotOptimize(valid);
  }
}
BENCHMARK(BM_Validate)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Identify(benchmark::State& state) {
  auto netlist = LogicNetlist::read_json(generate(static_cast<std::uint32_t>(state.range(0))));
  if (!netlist) {
    state.SkipWithError("generated netlist does not read");
    return;
  }
  for (auto _ : state) {
    auto id = netlist->content_sha256();
    benchmark::DoNotOptimize(id);
  }
}
BENCHMARK(BM_Identify)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
