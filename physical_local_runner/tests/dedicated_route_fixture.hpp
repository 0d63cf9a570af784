#pragma once
// The small route chain's documents (problem, policy, track graph, the
// bridge's search result, its route tree and the tree's accounting), the
// dedicated stages' jobs over them, and hand-built committed sets that a
// test can break one file at a time.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "base/hash/sha256.hpp"
#include "base/testing/testing.hpp"
#include "eda_artifacts/physical_route_resource_accounting.hpp"
#include "eda_artifacts/physical_route_tree.hpp"
#include "eda_artifacts/tests/route_graph_fixture.hpp"
#include "physical_local_runner/bounded_route_search.hpp"
#include "physical_local_runner/route_resource_accounting.hpp"
#include "physical_local_runner/route_tree_materialization.hpp"
#include "physical_local_runner/tests/job_fixtures.hpp"
#include "physical_runner_bridge/bounded_route_search.hpp"

namespace quor_physical_local_runner::testing::dedicated {

namespace ec = quor_engine_contracts;
namespace br = quor_physical_runner_bridge;
namespace dr = quor_physical_local_runner::dedicated_route;
namespace fx = route_graph_fixture;
namespace brs = quor_eda_artifacts::physical_bounded_route_search_result;
namespace rtr = quor_eda_artifacts::physical_route_tree;
namespace rra = quor_eda_artifacts::physical_route_resource_accounting;
using Stage = dr::DedicatedStage;

struct Docs {
  fx::Chain c;
  brs::PhysicalSyntheticBoundedRouteSearchResultV0 result;
  rtr::PhysicalSyntheticRouteTreeV0 tree;
  rra::PhysicalSyntheticRouteResourceAccountingV0 accounting;
  // Position order of the inputs: problem, policy, graph, result, tree.
  std::array<std::string, 5> bytes;
  std::string accounting_bytes;
};

inline Docs make_docs() {
  Docs d;
  d.c = fx::chain();
  auto searched = br::bounded_route_search::execute_bounded_route_search(
      d.c.problem, d.c.policy, d.c.track_graph,
      {std::string(brs::kSearchProducerId), std::string(brs::kSearchProducerVersion),
       std::string(brs::kSearchAlgorithmId), std::string(brs::kSearchAlgorithmVersion)});
  EXPECT_TRUE(searched);
  if (searched) d.result = std::move(*searched);
  d.tree = fx::checked(rtr::PhysicalSyntheticRouteTreeV0::derive(
                           d.c.problem, d.c.policy, d.c.track_graph, d.result,
                           {std::string(rtr::kTreeProducerId), std::string(rtr::kTreeProducerVersion),
                            std::string(rtr::kTreeAlgorithmId), std::string(rtr::kTreeAlgorithmVersion)}),
                       "tree");
  d.accounting = fx::checked(
      rra::PhysicalSyntheticRouteResourceAccountingV0::derive(
          d.tree, d.c.track_graph,
          {std::string(rra::kAccountingProducerId), std::string(rra::kAccountingProducerVersion),
           std::string(rra::kAccountingAlgorithmId), std::string(rra::kAccountingAlgorithmVersion)}),
      "accounting");
  d.bytes = {*d.c.problem.canonical_json_bytes(), *d.c.policy.canonical_json_bytes(),
             *d.c.track_graph.canonical_json_bytes(), *d.result.canonical_json_bytes(),
             *d.tree.canonical_json_bytes()};
  d.accounting_bytes = *d.accounting.canonical_json_bytes();
  return d;
}

inline const Docs& docs() {
  static const Docs d = make_docs();
  return d;
}

inline constexpr std::array<std::string_view, 5> kInputFiles{"p.json", "q.json", "g.json", "r.json", "t.json"};

// The stage's job over the chain's inputs below inputs/.
inline ec::EngineJobV1 stage_job(Stage stage) {
  const dr::DedicatedStageRow& row = dr::row_of(stage);
  std::vector<ec::EngineArtifactRefV1> inputs;
  for (std::size_t i = 0; i < row.inputs.size(); ++i) {
    auto ref = job_input(std::string(row.inputs[i].role), std::string(row.inputs[i].schema),
                         std::string(kInputFiles[i]));
    ref.sha256 = quor_base::hash::sha256_hex(docs().bytes[i]);
    inputs.push_back(std::move(ref));
  }
  return route_job(std::string(row.operation_id), std::move(inputs));
}

inline void write_inputs(const quor_testing::TempWorkspace& ws) {
  for (std::size_t i = 0; i < kInputFiles.size(); ++i) {
    ws.write("inputs/" + std::string(kInputFiles[i]), docs().bytes[i]);
  }
}

// The stage's document bytes for the chain.
inline const std::string& document_bytes(Stage stage) {
  switch (stage) {
    case Stage::BoundedRouteSearch: return docs().bytes[3];
    case Stage::RouteTreeMaterialization: return docs().bytes[4];
    case Stage::RouteResourceAccounting: break;
  }
  return docs().accounting_bytes;
}

// What the bridge would hand over for these bytes.
inline br::PhysicalBridgeOutputV0 bridge_output(Stage stage, std::string bytes) {
  const dr::DedicatedStageRow& row = dr::row_of(stage);
  br::PhysicalBridgeOutputV0 out;
  out.sha256 = quor_base::hash::sha256_hex(bytes);
  out.bytes = std::move(bytes);
  out.artifact_id = row.document_artifact_id;
  out.role = row.document_role;
  out.artifact_schema = row.document_schema;
  out.numeric_policy_id = row.numeric_policy_id;
  return out;
}

// A set as the stage's builder writes it for the chain, and its three files
// as they will be written (each may be replaced before writing).
struct HandSet {
  Stage stage;
  std::string job_sha256;
  std::string document;
  std::string envelope;
  dr::DedicatedRouteLocalOutputSetManifestV0 manifest;
  std::string manifest_file;  // empty: the manifest's canonical bytes
  std::string set;            // empty: the SHA-256 of the manifest file

  explicit HandSet(Stage s) : stage(s) {
    const ec::EngineJobV1 job = stage_job(s);
    job_sha256 = job.content_sha256().value();
    auto out = bridge_output(s, document_bytes(s));
    std::string manifest_bytes;
    switch (s) {
      case Stage::BoundedRouteSearch: {
        auto b = bounded_route_search::build_output_set(job, job_sha256, std::move(out), docs().result.deterministic_seed);
        document = b->bridge_output.bytes, envelope = b->run_envelope_bytes, manifest_bytes = b->manifest_bytes;
        break;
      }
      case Stage::RouteTreeMaterialization: {
        auto b = route_tree_materialization::build_output_set(job, job_sha256, std::move(out), docs().tree);
        document = b->bridge_output.bytes, envelope = b->run_envelope_bytes, manifest_bytes = b->manifest_bytes;
        break;
      }
      case Stage::RouteResourceAccounting: {
        auto b = route_resource_accounting::build_output_set(job, job_sha256, std::move(out), docs().accounting);
        document = b->bridge_output.bytes, envelope = b->run_envelope_bytes, manifest_bytes = b->manifest_bytes;
        break;
      }
    }
    manifest = dr::read_manifest(manifest_bytes).value();
  }

  // Replaces a file and states its new size and digest in the manifest.
  void replace_document(std::string bytes) {
    document = std::move(bytes);
    manifest.outputs[0].sha256 = quor_base::hash::sha256_hex(document);
    manifest.outputs[0].size_bytes = document.size();
  }
  void replace_envelope(std::string bytes) {
    envelope = std::move(bytes);
    manifest.outputs[1].sha256 = quor_base::hash::sha256_hex(envelope);
    manifest.outputs[1].size_bytes = envelope.size();
  }

  std::string manifest_bytes() const { return manifest_file.empty() ? dr::manifest_bytes(manifest) : manifest_file; }
  std::string set_sha256() const { return set.empty() ? quor_base::hash::sha256_hex(manifest_bytes()) : set; }
  std::string dir() const { return "outputs/" + job_sha256 + "/" + set_sha256(); }
  std::string file(std::size_t i) const {
    const dr::DedicatedStageRow& row = dr::row_of(stage);
    const std::array<std::string_view, 3> names{row.document_file_name, row.envelope_file_name,
                                                dr::kManifestFileName};
    return dir() + "/" + std::string(names[i]);
  }

  // The three files, each private to the user as the commit leaves them.
  std::string write(const quor_testing::TempWorkspace& ws) const {
    const std::array<std::string, 3> bytes{document, envelope, manifest_bytes()};
    for (std::size_t i = 0; i < 3; ++i) {
      ws.write(file(i), bytes[i]);
      EXPECT_EQ(::chmod(ws.file(file(i)).c_str(), 0600), 0);
    }
    return dir();
  }
};

}  // namespace quor_physical_local_runner::testing::dedicated
