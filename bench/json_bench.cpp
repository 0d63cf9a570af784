// The JSON library on a large netlist-shaped document: strict typed reading,
// canonical writing and identity, with RapidJSON's DOM parse of the same
// bytes as the yardstick.

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/hash/sha256.hpp"
#include "base/json/json.hpp"

namespace json = quor_json;

namespace {

struct Pin {
  std::uint32_t net = 0;
  std::uint32_t bit = 0;
};
struct Cell {
  std::uint64_t id = 0;
  std::string name;
  std::string kind;
  std::vector<std::uint32_t> inputs;
  std::vector<std::uint32_t> outputs;
  std::optional<Pin> clock;
  bool keep = false;
  double delay = 0.0;
};
struct Net {
  std::uint32_t id = 0;
  std::optional<std::string> name;
  std::vector<std::uint32_t> sinks;
};
struct Netlist {
  std::string schema;
  std::string top;
  std::vector<Cell> cells;
  std::vector<Net> nets;
};

}  // namespace

template <>
struct quor_json::Describe<Pin> {
  static constexpr auto json = record<Pin>("Pin", field<&Pin::net>("net"), field<&Pin::bit>("bit"));
};
template <>
struct quor_json::Describe<Cell> {
  static constexpr auto json = record<Cell>("Cell", field<&Cell::id>("id"), field<&Cell::name>("name"),
                                            field<&Cell::kind>("kind"), field<&Cell::inputs>("inputs"),
                                            field<&Cell::outputs>("outputs"), field<&Cell::clock>("clock"),
                                            field<&Cell::keep>("keep"), field<&Cell::delay>("delay"));
};
template <>
struct quor_json::Describe<Net> {
  static constexpr auto json =
      record<Net>("Net", field<&Net::id>("id"), field<&Net::name>("name"), field<&Net::sinks>("sinks"));
};
template <>
struct quor_json::Describe<Netlist> {
  static constexpr auto json = record<Netlist>("Netlist", field<&Netlist::schema>("schema"), field<&Netlist::top>("top"),
                                               field<&Netlist::cells>("cells"), field<&Netlist::nets>("nets"));
};

namespace {

constexpr const char* kKinds[] = {"and", "or", "xor", "not", "buf", "mux", "dff"};

Netlist generate(std::size_t target_bytes) {
  Netlist n;
  n.schema = "logic-netlist-2";
  n.top = "top";
  std::uint64_t x = 0x9e3779b97f4a7c15ULL;
  auto next = [&x]() {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    return x;
  };
  std::size_t estimate = 0;
  std::uint32_t i = 0;
  while (estimate < target_bytes) {
    Cell c;
    c.id = i;
    c.name = "u_core/cell_" + std::to_string(i);
    c.kind = kKinds[next() % 7];
    std::size_t ins = 1 + next() % 4;
    for (std::size_t k = 0; k < ins; ++k) c.inputs.push_back(static_cast<std::uint32_t>(next() % 1000000));
    c.outputs.push_back(i);
    if (c.kind == "dff") c.clock = Pin{1, 0};
    c.keep = next() % 5 == 0;
    c.delay = static_cast<double>(next() % 100000) / 1000.0;
    n.cells.push_back(std::move(c));
    Net net;
    net.id = i;
    if (i % 2 == 0) net.name = "n" + std::to_string(i);
    std::size_t sinks = next() % 4;
    for (std::size_t k = 0; k < sinks; ++k) net.sinks.push_back(static_cast<std::uint32_t>(next() % 1000000));
    n.nets.push_back(std::move(net));
    estimate += 190;
    ++i;
  }
  return n;
}

const Netlist& document() {
  static const Netlist n = generate(50u << 20);
  return n;
}
const std::string& text() {
  static const std::string t = json::to_compact(document());
  return t;
}

void BM_ReadTyped(benchmark::State& state) {
  const std::string& t = text();
  for (auto _ : state) {
    auto r = json::read<Netlist>(t);
    if (!r) state.SkipWithError(r.error().describe().c_str());
    benchmark::DoNotOptimize(r);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(t.size()));
}

void BM_RapidJsonDom(benchmark::State& state) {
  const std::string& t = text();
  for (auto _ : state) {
    rapidjson::Document d;
    d.Parse(t.data(), t.size());
    if (d.HasParseError()) state.SkipWithError("rapidjson parse error");
    benchmark::DoNotOptimize(d);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(t.size()));
}

void BM_ParseValue(benchmark::State& state) {
  const std::string& t = text();
  for (auto _ : state) {
    auto r = json::parse_value(t);
    benchmark::DoNotOptimize(r);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(t.size()));
}

void BM_WriteCanonical(benchmark::State& state) {
  const Netlist& n = document();
  std::size_t bytes = text().size();
  for (auto _ : state) {
    std::string out = json::to_compact(n);
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes));
}


// Yardstick for writing: RapidJSON serialising its DOM of the same document.
void BM_RapidJsonWrite(benchmark::State& state) {
  const std::string& t = text();
  rapidjson::Document d;
  d.Parse(t.data(), t.size());
  for (auto _ : state) {
    rapidjson::StringBuffer sb;
    rapidjson::Writer<rapidjson::StringBuffer> w(sb);
    d.Accept(w);
    benchmark::DoNotOptimize(sb.GetString());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(t.size()));
}

// The same two writers into a buffer kept across iterations: the serialiser
// alone, without the cost of growing fresh memory.
void BM_WriteCanonicalReused(benchmark::State& state) {
  const Netlist& n = document();
  std::size_t bytes = text().size();
  json::StringSink sink;
  for (auto _ : state) {
    sink.out.clear();
    json::write_canonical(n, sink);
    benchmark::DoNotOptimize(sink.out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes));
}

void BM_RapidJsonWriteReused(benchmark::State& state) {
  const std::string& t = text();
  rapidjson::Document d;
  d.Parse(t.data(), t.size());
  rapidjson::StringBuffer sb;
  for (auto _ : state) {
    sb.Clear();
    rapidjson::Writer<rapidjson::StringBuffer> w(sb);
    d.Accept(w);
    benchmark::DoNotOptimize(sb.GetString());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(t.size()));
}

void BM_ContentSha256(benchmark::State& state) {
  const Netlist& n = document();
  std::size_t bytes = text().size();
  for (auto _ : state) {
    std::string id = json::content_sha256(n);
    benchmark::DoNotOptimize(id);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes));
}

void BM_Sha256Only(benchmark::State& state) {
  const std::string& t = text();
  for (auto _ : state) {
    std::string id = quor_base::hash::sha256_hex(t);
    benchmark::DoNotOptimize(id);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(t.size()));
}

}  // namespace

BENCHMARK(BM_ReadTyped)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RapidJsonDom)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseValue)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteCanonical)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RapidJsonWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteCanonicalReused)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RapidJsonWriteReused)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ContentSha256)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sha256Only)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
