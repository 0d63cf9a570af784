// The typed product command envelope on a 16 MiB handler document: the
// dispatcher reads the output into a value tree, writes it again with sorted
// keys and hashes it. The yardstick is the JSON library's own read of the same
// bytes into a value tree plus its canonical write.

#include <benchmark/benchmark.h>

#include <string>

#include "base/json/json.hpp"
#include "physical_local_runner/operation/dispatcher.hpp"

namespace pr = quor_physical_local_runner;
namespace op = quor_physical_local_runner::operation;

namespace {

struct Empty {
  std::uint64_t n = 0;
};

// A route-shaped document with unsorted keys: nets of path points.
std::string make_document(std::size_t target_bytes) {
  std::string doc = R"({"schema":"tessavirn.physical.local-multi-net-obstacle-route.v0","routes":[)";
  for (std::size_t net = 0; doc.size() < target_bytes; ++net) {
    if (net) doc += ',';
    doc += R"({"net_id":"net-)" + std::to_string(net) + R"(","path_points":[)";
    for (int p = 0; p < 32; ++p) {
      if (p) doc += ',';
      doc += R"({"y":)" + std::to_string(net * 7 + p) + R"(,"x":)" + std::to_string(p * 13) + "}";
    }
    doc += R"(],"bend_count":3,"unit_edge_wirelength":)" + std::to_string(net) + "}";
  }
  doc += R"(],"routing_succeeded":true})";
  return doc;
}

const std::string& document() {
  static const std::string doc = make_document(16u << 20);
  return doc;
}

std::expected<pr::HandlerDocument, pr::HandlerFailure> big(quor_base::ByteView) {
  return pr::HandlerDocument{document(), true};
}

}  // namespace

template <>
struct quor_json::Describe<Empty> {
  static constexpr auto json = record<Empty>("Empty", field<&Empty::n>("n"));
};

static void BM_DispatchSixteenMiBDocument(benchmark::State& state) {
  const pr::CommandHandlerRow row{"placement-seed-grid", pr::HandlerGroup::Product,
                                  pr::PhysicalLocalRunnerError::Usage, &pr::rewrite_handler_input<Empty>, &big};
  (void)document();
  for (auto _ : state) {
    auto r = op::execute_command_v1_inner(op::physical_command_request_v1({"placement-seed-grid", R"({"n":1})"}),
                                          std::span<const pr::CommandHandlerRow>(&row, 1));
    benchmark::DoNotOptimize(r->result.artifact.content_sha256);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * document().size()));
}
BENCHMARK(BM_DispatchSixteenMiBDocument)->Unit(benchmark::kMillisecond);

static void BM_JsonReadAndCanonicalWrite(benchmark::State& state) {
  (void)document();
  for (auto _ : state) {
    auto v = quor_json::parse_value(document());
    std::string out = quor_json::to_compact_value(*v);
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * document().size()));
}
BENCHMARK(BM_JsonReadAndCanonicalWrite)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
