// Reading back a committed output set whose layout fills the wire budget
// (4,096 placed cells on 64 rows, 65,536 nets, 262,144 endpoints): listing,
// pinning, one bounded read, one hash and one validation per file, the cross
// checks and the second pass. Beside it, the layout alone read, validated,
// re-encoded and hashed: the readback should cost little more than that.
#include <benchmark/benchmark.h>

#include <optional>
#include <string>

#include "base/fs/fs.hpp"
#include "base/hash/sha256.hpp"
#include "base/json/json.hpp"
#include "bench/layout_ir_corpus.hpp"
#include "eda_artifacts/physical_run.hpp"
#include "physical_local_runner/output_set_manifest.hpp"
#include "physical_local_runner/readback/output_set_readback.hpp"

namespace {

namespace lir = quor_eda_artifacts::layout_ir;
namespace rb = quor_physical_local_runner::readback;
namespace pr = quor_physical_local_runner;
using quor_base::hash::sha256_hex;

const std::string kJob = sha256_hex("bench job");
const lir::PhysicalStageResourceBudgetV0 kResources{1, 0, 1073741824};
constexpr std::string_view kVersion = "0.1.0-source-unqualified";

// The budget layout as a unit-site placement would leave it: no blockages,
// layers or wires, the placement's own producer and stage evidence.
lir::LayoutIrV0 unit_site_layout() {
  const auto netlist = layout_ir_corpus::netlist();
  lir::LayoutIrV0 d = layout_ir_corpus::built(netlist, 0);
  d.producer = {"quor_physical_synthetic_unit_site_placement", "0.1.0"};
  d.declared_capabilities = {"integer_dbu_2d", "placed_instances"};
  d.blockages.clear();
  d.routing_layers.clear();
  d.stage_evidence.pop_back();
  d.stage_evidence[0].algorithm_id = "fixed_outline_row_site_projection";
  d.stage_evidence[1].algorithm_id = "seeded_stable_cell_row_major_first_fit";
  for (auto& e : d.stage_evidence) {
    e.producer_id = d.producer.id;
    e.algorithm_version = "0";
    e.deterministic_seed = 7;
    e.granted = kResources;
  }
  auto sealed = lir::LayoutIrV0::seal(std::move(d), netlist);
  return sealed ? std::move(*sealed) : lir::LayoutIrV0{};
}

struct Set {
  quor_base::fs::ScratchDir dir;
  std::string set_sha256;
  std::string layout_bytes;
};

bool write(int dirfd, std::string_view name, std::string_view bytes) {
  auto fd = quor_base::fs::create_exclusive_at(dirfd, name, 0600);
  return fd && quor_base::fs::write_all_fd(fd->get(), bytes);
}

std::optional<Set> make_set() {
  const lir::LayoutIrV0 layout = unit_site_layout();
  auto layout_bytes = layout.canonical_json_bytes();
  if (!layout_bytes) return std::nullopt;
  const std::string layout_sha = sha256_hex(*layout_bytes);
  namespace ea = quor_eda_artifacts;
  ea::PhysicalRunEnvelopeV0 e;
  e.schema = std::string(ea::kPhysicalRunEnvelopeSchemaV0);
  e.run_kind = "synthetic_unit_site_placement.v0";
  e.job_id = "bench-job";
  e.job_sha256 = kJob;
  e.operation_contract_id = "physical-implementation-request.v0";
  e.deterministic_seed = 7;
  e.requested_resources = kResources;
  e.producer = {"physical-local-runner-" + std::string(kVersion),
                "physical-synthetic-unit-site-placement-" + std::string(kVersion),
                "physical-synthetic-unit-site-placement-exact.v0"};
  const auto* kind = ea::find_physical_run_kind(e.run_kind);
  const std::string other(64, '5');
  e.inputs = {{"request", "physical_request", "physical-implementation-request.v0", other},
              {"logic", "logic_netlist", "logic-netlist-2", layout.input_logic.content_sha256},
              {"constraints", "constraints", std::string(kind->constraints), other},
              {"library", "library", std::string(kind->library), other},
              {"target", "process_target", std::string(kind->process_target), other}};
  e.output = {"physical-layout-ir", "layout_ir", "layout-ir-0", layout_sha};
  auto envelope = e.canonical_json_bytes();
  if (!envelope) return std::nullopt;

  pr::PhysicalLocalOutputSetManifestV0 m;
  m.schema = "tessavirn.physical.local-output-set.v0";
  m.job_sha256 = kJob;
  m.operation_contract_id = "physical-implementation-request.v0";
  m.numeric_policy_id = "physical-synthetic-unit-site-placement-exact.v0";
  m.runner_version = std::string(kVersion);
  m.outputs = {{"physical-layout-ir", "layout_ir", "layout-ir-0", layout_sha, layout_bytes->size(), "layout-ir.json"},
               {"physical-run-envelope", "run_evidence", "physical-run-envelope.v0",
                sha256_hex(*envelope), envelope->size(), "physical-run-envelope.json"}};
  const std::string manifest = quor_json::to_compact(m);
  const std::string set_sha = sha256_hex(manifest);

  auto dir = quor_base::fs::ScratchDir::create();
  if (!dir) return std::nullopt;
  auto outputs = quor_base::fs::mkdir_open_at(dir->fd(), "outputs", 0700);
  if (!outputs) return std::nullopt;
  auto job = quor_base::fs::mkdir_open_at(outputs->get(), kJob, 0700);
  if (!job) return std::nullopt;
  auto set = quor_base::fs::mkdir_open_at(job->get(), set_sha, 0700);
  if (!set) return std::nullopt;
  if (!write(set->get(), ".tessavirn-output-set.json", manifest) ||
      !write(set->get(), "physical-run-envelope.json", *envelope) ||
      !write(set->get(), "layout-ir.json", *layout_bytes)) {
    return std::nullopt;
  }
  return Set{std::move(*dir), set_sha, std::move(*layout_bytes)};
}

const std::optional<Set>& corpus() {
  static const std::optional<Set> set = make_set();
  return set;
}

void BM_ReadbackAtWireBudget(benchmark::State& state) {
  const auto& set = corpus();
  if (!set) return state.SkipWithError("fixture set could not be written");
  for (auto _ : state) {
    auto r = rb::read_physical_local_output_set(set->dir.path(), kJob, set->set_sha256);
    if (!r) return state.SkipWithError("readback failed");
    benchmark::DoNotOptimize(r->layout_ir.nets.size());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * set->layout_bytes.size()));
}
BENCHMARK(BM_ReadbackAtWireBudget)->Unit(benchmark::kMillisecond);

// The floor: the layout's own read, validation, canonical bytes and hash.
void BM_LayoutReadValidateHash(benchmark::State& state) {
  const auto& set = corpus();
  if (!set) return state.SkipWithError("fixture set could not be written");
  for (auto _ : state) {
    auto d = lir::LayoutIrV0::read_json(set->layout_bytes);
    if (!d) return state.SkipWithError("layout does not read");
    auto canonical = d->canonical_json_bytes();
    if (!canonical) return state.SkipWithError("layout does not validate");
    benchmark::DoNotOptimize(sha256_hex(*canonical));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * set->layout_bytes.size()));
}
BENCHMARK(BM_LayoutReadValidateHash)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
