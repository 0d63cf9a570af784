#pragma once
// A semantic verification receipt that passes every content rule, for the
// readback tests to change one member at a time.
#include <string>
#include <vector>

#include "base/hash/sha256.hpp"
#include "cli/dispatch/physical_readback.hpp"

namespace physical_test {

using quor_cli::dispatch::physical_readback::PublicPhysicalRoutedLayoutIrSemanticReceiptV0;
using Receipt = PublicPhysicalRoutedLayoutIrSemanticReceiptV0;

inline const std::string kJob = std::string(64, 'a');
inline const std::string kSet = std::string(64, 'b');
inline std::string h(char c) { return std::string(64, c); }

inline void rebind(Receipt& r) {
  std::vector<quor_cli::dispatch::physical::PublicPhysicalMaterializationInput> inputs;
  for (const auto& in : r.inputs) inputs.push_back({in.role, in.artifact_schema, in.sha256});
  r.materialization_input_sha256 =
      quor_base::hash::sha256_hex(quor_cli::dispatch::physical::materialization_input_identity_json(inputs));
}

inline Receipt receipt() {
  Receipt r;
  r.schema = "tessavirn.physical.local-routed-layout-ir-semantic-verification.v0";
  r.job_sha256 = kJob;
  r.set_sha256 = kSet;
  r.manifest = {".tessavirn-output-set.json", 900, kSet};
  r.outputs = {
      {"physical-synthetic-route-centerline-projection.json", "physical-synthetic-route-centerline-projection",
       "route_centerline_projection", "physical-synthetic-route-centerline-projection.v0", 10, h('1')},
      {"layout-ir.json", "physical-layout-ir", "layout_ir", "layout-ir-0", 8388608, h('2')},
      {"physical-routed-layout-ir-materialization-evidence.json", "physical-routed-layout-ir-materialization-evidence",
       "materialization_evidence", "physical-routed-layout-ir-materialization-evidence.v0", 30, h('3')},
      {"physical-routed-layout-ir-materialization-run-envelope.json",
       "physical-routed-layout-ir-materialization-run-envelope", "run_evidence",
       "physical-routed-layout-ir-materialization-run-envelope.v0", 40, h('4')},
  };
  r.inputs = {
      {"physical-layout-ir", "base_layout_ir", "layout-ir-0", h('5')},
      {"physical-synthetic-route-search-problem", "route_search_problem",
       "physical-synthetic-route-search-problem.v0", h('6')},
      {"physical-synthetic-route-demand-track-graph", "route_demand_track_graph",
       "physical-synthetic-route-demand-track-graph.v0", h('7')},
      {"physical-synthetic-route-tree", "route_tree", "physical-synthetic-route-tree.v0", h('8')},
      {"physical-synthetic-route-congestion-summary", "route_congestion_summary",
       "physical-synthetic-route-congestion-summary.v0", h('9')},
      {"physical-synthetic-route-congestion-screening-certificate", "route_congestion_screening_certificate",
       "physical-synthetic-route-congestion-screening-certificate.v0", h('0')},
  };
  r.input_logic = {"tessavirn.logic-netlist.v0", "top \u00e9", h('c'), 12, 4096};
  r.dbu_per_micron = 1000;
  r.die = {-1000000000000000, -5, 1000000000000000, 100};
  r.core = r.die;
  r.counts.rows = 3;
  r.counts.placement_blockages = 2;
  r.counts.routing_blockages = 1;
  r.counts.blockages = 3;
  r.counts.routing_layers = 256;
  r.counts.nets = 12;
  r.counts.endpoints = 262144;
  r.counts.projected_nets = 12;
  r.counts.projected_wires = 7;
  r.counts.routed_segments = 7;
  r.counts.stage_evidence = 16;
  r.counts.distinct_routed_layers = 1;
  r.counts.segment_blockage_work = 21;
  r.total_wire_length_dbu = 1;
  r.geometry_sha256 = h('d');
  r.connectivity_sha256 = h('e');
  for (std::size_t i = 0; i < 5; ++i) r.authority.flags[i] = true;
  rebind(r);
  return r;
}

}  // namespace physical_test
