// The claims of the materialization recomputed from the documents: each
// projected net is one tree of single-layer wires, the counts and lengths
// add up, the evidence and run envelope name this job, these inputs and
// these files, and the layout's routed segments are exactly the wires.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "base/json/json.hpp"
#include "physical_local_runner/routed_layout_ir_semantic_verify/semantic_verify.hpp"

namespace quor_physical_local_runner::semantic_verify {

namespace {

std::unexpected<VerifyError> fail(VerifyError e) { return std::unexpected(e); }

constexpr std::int64_t kMaxCoordinate = 1000000000000000;
bool coordinate_ok(std::int64_t v) { return v >= -kMaxCoordinate && v <= kMaxCoordinate; }

SemanticMaterializationAuthorityV0 required_authority() {
  SemanticMaterializationAuthorityV0 a;
  a.local_owned_runner = true;
  a.single_layer_centerline_projection = true;
  a.routed_layout_ir_materialization = true;
  a.immutable_local_publication = true;
  return a;
}

struct NodePosition {
  const std::string* layer_id = nullptr;
  std::uint16_t layer_ordinal = 0;
  SemanticDbuPointV0 point;
  bool same(const std::string& id, std::uint16_t ordinal, const SemanticDbuPointV0& p) const {
    return *layer_id == id && layer_ordinal == ordinal && point == p;
  }
};

}  // namespace

Verified<void> validate_projection_net_topology(const std::vector<SemanticProjectionEdgeV0>& edges) {
  const std::size_t e = edges.size();
  if (e == 0) return fail(VerifyError::InvalidArtifact);
  if (e > 4096) return fail(VerifyError::LimitExceeded);
  for (const auto& edge : edges) {
    const auto [parent, child] = std::visit(
        [](const auto& x) { return std::pair{x.parent_node_ordinal, x.child_node_ordinal}; }, edge);
    if (parent > e || child > e) return fail(VerifyError::InvalidArtifact);
  }
  std::vector<std::optional<NodePosition>> position(e + 1);
  std::vector<std::uint8_t> in_degree(e + 1, 0);
  std::vector<std::vector<std::uint32_t>> children(e + 1);
  for (const auto& edge : edges) {
    const auto* w = std::get_if<edge::Wire>(&edge);
    if (!w || w->parent_node_ordinal == w->child_node_ordinal) return fail(VerifyError::InvalidArtifact);
    auto place = [&](std::uint32_t node, const SemanticDbuPointV0& p) {
      if (!position[node]) {
        position[node] = NodePosition{&w->layer_id, w->layer_ordinal, p};
        return true;
      }
      return position[node]->same(w->layer_id, w->layer_ordinal, p);
    };
    if (!place(w->parent_node_ordinal, w->start) || !place(w->child_node_ordinal, w->end)) {
      return fail(VerifyError::InvalidArtifact);
    }
    if (in_degree[w->child_node_ordinal] != 0) return fail(VerifyError::InvalidArtifact);
    in_degree[w->child_node_ordinal] = 1;
    children[w->parent_node_ordinal].push_back(w->child_node_ordinal);
  }
  std::optional<std::uint32_t> root;
  for (std::size_t n = 0; n <= e; ++n) {
    if (!position[n]) return fail(VerifyError::InvalidArtifact);
    if (in_degree[n] == 0) {
      if (root) return fail(VerifyError::InvalidArtifact);
      root = static_cast<std::uint32_t>(n);
    }
  }
  if (!root) return fail(VerifyError::InvalidArtifact);
  std::vector<std::uint8_t> reached(e + 1, 0);
  std::vector<std::uint32_t> stack{*root};
  std::size_t count = 0;
  while (!stack.empty()) {
    const auto n = stack.back();
    stack.pop_back();
    if (reached[n]) return fail(VerifyError::InvalidArtifact);
    reached[n] = 1;
    ++count;
    for (auto c : children[n]) stack.push_back(c);
  }
  if (count != e + 1) return fail(VerifyError::InvalidArtifact);
  return {};
}

Verified<ProjectionSummary> validate_projection(const SemanticProjectionV0& projection,
                                                const SemanticLayoutIrV0& layout, std::string_view runner_version) {
  const auto& p = projection.producer;
  // 1. Contract values.
  if (runner_version.size() < kRunnerVersionSuffix.size() || !runner_version.ends_with(kRunnerVersionSuffix) ||
      projection.schema != kProjectionSchema || p.id != kMaterializationProducerId ||
      p.version != runner_version.substr(0, runner_version.size() - kRunnerVersionSuffix.size()) ||
      p.algorithm_id != kProjectionAlgorithm || p.algorithm_version != "0" || projection.nets.empty()) {
    return fail(VerifyError::IdentityMismatch);
  }
  // 2. Producer texts.
  if (p.version.size() > 256) return fail(VerifyError::LimitExceeded);
  if (!valid_identifier(p.id) || !valid_identifier(p.version) || !valid_identifier(p.algorithm_id) ||
      !valid_identifier(p.algorithm_version)) {
    return fail(VerifyError::InvalidArtifact);
  }
  // 3. Identities.
  if (!valid_sha256(projection.route_tree_sha256) || !valid_sha256(projection.route_demand_track_graph_sha256) ||
      !valid_sha256(projection.route_congestion_summary_sha256) ||
      !valid_sha256(projection.route_congestion_screening_certificate_sha256)) {
    return fail(VerifyError::InvalidArtifact);
  }
  // 4.-6. Net count, order and edge total.
  if (projection.nets.size() > 256) return fail(VerifyError::LimitExceeded);
  for (std::size_t i = 1; i < projection.nets.size(); ++i) {
    if (projection.nets[i - 1].logic_net >= projection.nets[i].logic_net) return fail(VerifyError::NonCanonicalJson);
  }
  std::uint64_t total_edges = 0;
  for (const auto& net : projection.nets) {
    total_edges += net.edges.size();
    if (total_edges > 4096) return fail(VerifyError::LimitExceeded);
  }
  // 7. Each net and wire.
  std::unordered_set<std::string_view> layers;
  std::uint64_t total_length = 0;
  for (const auto& net : projection.nets) {
    if (net.logic_net >= layout.nets.size()) return fail(VerifyError::IdentityMismatch);
    for (std::size_t k = 0; k < net.edges.size(); ++k) {
      const auto& edge = net.edges[k];
      const auto ordinal = std::visit([](const auto& x) { return x.source_edge_ordinal; }, edge);
      if (ordinal != k) return fail(VerifyError::NonCanonicalJson);
      const auto* w = std::get_if<edge::Wire>(&edge);
      if (!w) return fail(VerifyError::InvalidArtifact);
      if (w->layer_id.size() > 256) return fail(VerifyError::LimitExceeded);
      if (w->layer_ordinal >= layout.routing_layers.size()) return fail(VerifyError::IdentityMismatch);
      const auto& layer = layout.routing_layers[w->layer_ordinal];
      if (!valid_identifier(w->layer_id) || w->layer_id != layer.id) return fail(VerifyError::InvalidArtifact);
      if (w->parent_node_ordinal == w->child_node_ordinal || w->track_ordinal > 0xFFFFF) {
        return fail(VerifyError::InvalidArtifact);
      }
      if (!coordinate_ok(w->start.x) || !coordinate_ok(w->start.y) || !coordinate_ok(w->end.x) ||
          !coordinate_ok(w->end.y)) {
        return fail(VerifyError::InvalidArtifact);
      }
      const auto& die = layout.die;
      for (const auto* pt : {&w->start, &w->end}) {
        if (pt->y < die.y_min || pt->y > die.y_max || pt->x < die.x_min || pt->x > die.x_max) {
          return fail(VerifyError::InvalidArtifact);
        }
      }
      if (w->start == w->end) return fail(VerifyError::InvalidArtifact);
      if (w->start.x != w->end.x) {
        if (w->start.y != w->end.y || layer.preferred_direction != SemanticRoutingDirectionV0::Horizontal) {
          return fail(VerifyError::InvalidArtifact);
        }
      } else if (layer.preferred_direction != SemanticRoutingDirectionV0::Vertical) {
        return fail(VerifyError::InvalidArtifact);
      }
      if (w->length_dbu == 0) return fail(VerifyError::InvalidArtifact);
      // Coordinates are bounded by 10^15, so the differences cannot overflow.
      const auto dx = static_cast<std::uint64_t>(w->start.x > w->end.x ? w->start.x - w->end.x : w->end.x - w->start.x);
      const auto dy = static_cast<std::uint64_t>(w->start.y > w->end.y ? w->start.y - w->end.y : w->end.y - w->start.y);
      std::uint64_t manhattan = 0;
      if (__builtin_add_overflow(dx, dy, &manhattan)) return fail(VerifyError::LimitExceeded);
      if (manhattan != w->length_dbu) return fail(VerifyError::InvalidArtifact);
      if (__builtin_add_overflow(total_length, w->length_dbu, &total_length)) {
        return fail(VerifyError::LimitExceeded);
      }
      layers.insert(w->layer_id);
    }
    if (auto ok = validate_projection_net_topology(net.edges); !ok) return std::unexpected(ok.error());
  }
  // 8. One layer, some wires.
  if (total_edges == 0 || layers.size() != 1) return fail(VerifyError::InvalidArtifact);
  return ProjectionSummary{total_edges, 0, 1, total_length};
}

Verified<void> validate_input_refs(const std::vector<SemanticRunArtifactRefV0>& inputs) {
  if (inputs.size() != std::size(kMaterializationInputs)) return fail(VerifyError::IdentityMismatch);
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const auto& in = inputs[i];
    for (const std::string* text : {&in.artifact_id, &in.role, &in.artifact_schema}) {
      if (text->size() > 256) return fail(VerifyError::LimitExceeded);
      if (!valid_identifier(*text)) return fail(VerifyError::InvalidArtifact);
    }
    const auto& row = kMaterializationInputs[i];
    if (in.artifact_id != row.artifact_id || in.role != row.role || in.artifact_schema != row.artifact_schema ||
        !valid_sha256(in.sha256)) {
      return fail(VerifyError::IdentityMismatch);
    }
  }
  return {};
}

Verified<std::string> materialization_input_sha256(const std::vector<SemanticRunArtifactRefV0>& inputs) {
  SemanticHashInputDocument doc{std::string(kInputIdentitySchema), std::string(kNumericPolicy), {}};
  doc.inputs.reserve(inputs.size());
  for (const auto& in : inputs) doc.inputs.push_back({in.role, in.artifact_schema, in.sha256});
  return quor_json::content_sha256(doc);
}

Verified<void> validate_evidence_and_run(const SemanticEvidenceV0& evidence, const SemanticRunEnvelopeV0& run,
                                         const SemanticOutputSetManifestV0& manifest,
                                         const SemanticProjectionV0& projection, const SemanticLayoutIrV0& layout,
                                         std::uint64_t layout_segment_count, const ProjectionSummary& summary,
                                         std::string_view job_sha256) {
  const auto authority = required_authority();
  // 1. Evidence contract.
  if (evidence.schema != kEvidenceSchema || evidence.numeric_policy_id != kNumericPolicy ||
      evidence.producer.numeric_policy_id != kNumericPolicy || !(evidence.authority == authority)) {
    return fail(VerifyError::IdentityMismatch);
  }
  // 2. Run contract.
  if (run.schema != kRunEnvelopeSchema || run.run_kind != kRunKind || run.operation_contract_id != kOperationContract ||
      run.job_sha256 != job_sha256 || run.producer.numeric_policy_id != kNumericPolicy ||
      !(run.authority == authority)) {
    return fail(VerifyError::IdentityMismatch);
  }
  // 3. Texts.
  if (run.job_id.size() > 256 || evidence.producer.runner_build_id.size() > 256 ||
      evidence.producer.engine_build_id.size() > 256) {
    return fail(VerifyError::LimitExceeded);
  }
  if (!valid_identifier(run.job_id) || !valid_identifier(evidence.producer.runner_build_id) ||
      !valid_identifier(evidence.producer.engine_build_id)) {
    return fail(VerifyError::InvalidArtifact);
  }
  // 4. Inputs and their identity.
  if (!(evidence.inputs == run.inputs)) return fail(VerifyError::IdentityMismatch);
  if (auto ok = validate_input_refs(evidence.inputs); !ok) return ok;
  auto identity = materialization_input_sha256(evidence.inputs);
  if (!identity) return std::unexpected(identity.error());
  if (*identity != evidence.materialization_input_sha256) return fail(VerifyError::IdentityMismatch);
  // 5. Input identities.
  const auto& in = evidence.inputs;
  if (evidence.base_layout_ir_sha256 != in[0].sha256 || projection.route_demand_track_graph_sha256 != in[2].sha256 ||
      projection.route_tree_sha256 != in[3].sha256 || projection.route_congestion_summary_sha256 != in[4].sha256 ||
      projection.route_congestion_screening_certificate_sha256 != in[5].sha256) {
    return fail(VerifyError::IdentityMismatch);
  }
  // 6. Build identities.
  if (!(evidence.producer == run.producer) ||
      evidence.producer.runner_build_id != "physical-local-runner-" + manifest.runner_version ||
      evidence.producer.engine_build_id != "physical-routed-layout-ir-materialization-" + manifest.runner_version) {
    return fail(VerifyError::IdentityMismatch);
  }
  // 7. Resources and seed.
  const auto& r = run.requested_resources;
  if (r.cpu_threads != 1 || r.gpu_devices != 0 || r.memory_bytes < 1 || r.memory_bytes > 536870912 ||
      run.deterministic_seed != projection.deterministic_seed) {
    return fail(VerifyError::InvalidArtifact);
  }
  // 8. Run outputs.
  if (run.outputs.size() != 3 || manifest.outputs.size() < 3) return fail(VerifyError::IdentityMismatch);
  for (std::size_t i = 0; i < 3; ++i) {
    const auto& o = run.outputs[i];
    const auto& row = kManifestOutputs[i];
    if (o.artifact_id != row.artifact_id || o.role != row.role || o.artifact_schema != row.artifact_schema ||
        o.sha256 != manifest.outputs[i].sha256) {
      return fail(VerifyError::IdentityMismatch);
    }
  }
  // 9. Work bound.
  std::uint64_t work = 0;
  if (__builtin_mul_overflow(summary.wire_count, std::uint64_t{layout.blockages.size()}, &work) || work > 8388608) {
    return fail(VerifyError::LimitExceeded);
  }
  // 10. Output identities.
  if (evidence.route_centerline_projection_sha256 != manifest.outputs[0].sha256 ||
      evidence.output_layout_ir_sha256 != manifest.outputs[1].sha256 ||
      evidence.output_geometry_sha256 != layout.geometry_sha256 ||
      evidence.output_connectivity_sha256 != layout.connectivity_sha256) {
    return fail(VerifyError::IdentityMismatch);
  }
  // 11. Counts.
  if (evidence.routed_net_count != projection.nets.size() || evidence.wire_count != summary.wire_count ||
      evidence.via_count != 0 || summary.via_count != 0 || evidence.distinct_layer_count != 1 ||
      summary.distinct_layer_count != 1 || evidence.output_segment_count != layout_segment_count ||
      summary.wire_count != layout_segment_count || evidence.total_wire_length_dbu != summary.total_wire_length_dbu ||
      evidence.segment_blockage_work != work) {
    return fail(VerifyError::IdentityMismatch);
  }
  // 12. The routing stage record.
  if (layout.stage_evidence.empty()) return fail(VerifyError::IdentityMismatch);
  const auto& last = layout.stage_evidence.back();
  if (last.stage != SemanticPhysicalStageV0::Routing || last.status != SemanticStageStatusV0::Completed ||
      last.producer_id != kMaterializationProducerId || last.algorithm_id != kRoutingStageAlgorithm ||
      last.algorithm_version != "0" || !last.output_sha256 || *last.output_sha256 != manifest.outputs[0].sha256 ||
      last.unavailable_reason || last.deterministic_seed != run.deterministic_seed || last.granted.cpu_threads != 1 ||
      last.granted.gpu_devices != 0 || last.granted.memory_bytes != r.memory_bytes) {
    return fail(VerifyError::IdentityMismatch);
  }
  return {};
}

Verified<void> validate_projection_mapping(const std::vector<SemanticProjectionNetV0>& nets,
                                           const SemanticLayoutIrV0& layout) {
  std::size_t cursor = 0;
  for (const auto& pnet : nets) {
    while (true) {
      if (cursor >= layout.nets.size()) return fail(VerifyError::IdentityMismatch);
      const auto& lnet = layout.nets[cursor];
      if (lnet.logic_net == pnet.logic_net) break;
      if (!lnet.routed_segments.empty()) return fail(VerifyError::IdentityMismatch);
      ++cursor;
    }
    const auto& segments = layout.nets[cursor].routed_segments;
    if (segments.size() != pnet.edges.size()) return fail(VerifyError::IdentityMismatch);
    for (std::size_t k = 0; k < segments.size(); ++k) {
      const auto* w = std::get_if<edge::Wire>(&pnet.edges[k]);
      if (!w || w->layer_ordinal >= layout.routing_layers.size()) return fail(VerifyError::IdentityMismatch);
      const auto& s = segments[k];
      if (s.layer_id != w->layer_id || !(s.start == w->start) || !(s.end == w->end) ||
          s.width_dbu != layout.routing_layers[w->layer_ordinal].minimum_width_dbu) {
        return fail(VerifyError::IdentityMismatch);
      }
    }
    ++cursor;
  }
  for (; cursor < layout.nets.size(); ++cursor) {
    if (!layout.nets[cursor].routed_segments.empty()) return fail(VerifyError::IdentityMismatch);
  }
  return {};
}

}  // namespace quor_physical_local_runner::semantic_verify
