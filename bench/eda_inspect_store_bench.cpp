// The inspection receipt store: storing, showing and listing 1,000 small
// receipts, and one receipt of about 60 MiB (a GDS receipt stored by source
// replay), in a fresh workspace each time.
#include <benchmark/benchmark.h>

#include <optional>
#include <string>
#include <vector>

#include "base/fs/fs.hpp"
#include "base/hash/sha256.hpp"
#include "bench/layout_fixtures.hpp"
#include "qj/qj_io/eda_artifact_inspect/inspect.hpp"
#include "qj/qj_io/eda_artifact_inspect_store/store.hpp"

namespace {

namespace ins = qj_io::eda_artifact_inspect;
namespace st = qj_io::eda_artifact_inspect_store;

std::vector<std::string> small_receipts(int n) {
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i) {
    auto r = ins::inspect_eda_artifact_json_v1(ins::EdaArtifactInspectRequestV1::create(
        ins::EdaArtifactInspectFormatV1::SdcLegacy, "create_clock c" + std::to_string(i) + "\n"));
    out.push_back(std::move(*r));
  }
  return out;
}

void BM_StoreThousand(benchmark::State& state) {
  auto receipts = small_receipts(1000);
  for (auto _ : state) {
    state.PauseTiming();
    std::optional<quor_base::fs::ScratchDir> dir(*quor_base::fs::ScratchDir::create());
    auto store = st::EdaArtifactInspectStore::open(dir->path());
    state.ResumeTiming();
    for (const auto& r : receipts) {
      auto m = store->store_receipt_json(r);
      if (!m) state.SkipWithError(m.error().message().c_str());
    }
    state.PauseTiming();
    dir.reset();
    state.ResumeTiming();
  }
}

void BM_ListAndShowThousand(benchmark::State& state) {
  auto receipts = small_receipts(1000);
  auto dir = quor_base::fs::ScratchDir::create();
  auto store = st::EdaArtifactInspectStore::open(dir->path());
  for (const auto& r : receipts) (void)store->store_receipt_json(r);
  for (auto _ : state) {
    auto all = store->list();
    if (!all || all->size() != 1000) state.SkipWithError("list failed");
    for (const auto& m : *all) benchmark::DoNotOptimize(store->load_receipt_json(m.entry_id));
  }
}

void BM_LargeReceipt(benchmark::State& state) {
  std::string source = layout_fixtures::long_names(915);
  auto receipt = ins::inspect_eda_artifact_json_v1(
      ins::EdaArtifactInspectRequestV1::create(ins::EdaArtifactInspectFormatV1::Gds, source));
  if (!receipt) {
    state.SkipWithError(receipt.error().message().c_str());
    return;
  }
  state.counters["receipt_bytes"] = static_cast<double>(receipt->size());
  std::string id = quor_base::hash::sha256_hex(*receipt);
  for (auto _ : state) {
    state.PauseTiming();
    std::optional<quor_base::fs::ScratchDir> dir(*quor_base::fs::ScratchDir::create());
    auto store = st::EdaArtifactInspectStore::open(dir->path());
    state.ResumeTiming();
    auto replay = st::EdaArtifactInspectStore::verify_gds_source_replay(*receipt, source);
    auto m = store->store_verified_gds_source_replay(*replay);
    if (!m) state.SkipWithError(m.error().message().c_str());
    auto shown = store->load_receipt_json(id);
    auto listed = store->list();
    benchmark::DoNotOptimize(shown);
    benchmark::DoNotOptimize(listed);
    state.PauseTiming();
    dir.reset();
    state.ResumeTiming();
  }
}

}  // namespace

BENCHMARK(BM_StoreThousand)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ListAndShowThousand)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LargeReceipt)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK_MAIN();
