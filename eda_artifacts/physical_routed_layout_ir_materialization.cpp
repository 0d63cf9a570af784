// The routed layout IR materialisation: its documents' checks and the
// materialisation of a single-layer projection into the base layout IR.
#include "eda_artifacts/physical_routed_layout_ir_materialization.hpp"

#include <limits>
#include <set>

#include "base/num/checked.hpp"
#include "eda_artifacts/content_identity.hpp"
#include "eda_artifacts/detail/physical_rules.hpp"

namespace quor_eda_artifacts::physical_routed_layout_ir_materialization {

namespace {

using Error = PhysicalRoutedLayoutIrMaterializationError;
using Kind = PhysicalRoutedLayoutIrMaterializationErrorKind;
using Evidence = PhysicalRoutedLayoutIrMaterializationEvidenceV0;
using Envelope = PhysicalRoutedLayoutIrMaterializationRunEnvelopeV0;
using Identity = PhysicalRoutedLayoutIrMaterializationInputIdentityV0;
using Authority = PhysicalRoutedLayoutIrAuthorityV0;
using layout_ir::LayoutIrV0;
namespace cp = physical_route_centerline_projection;

constexpr std::uint32_t kMaxRoutedNets = 256;
constexpr std::uint32_t kMaxWires = 4096;
constexpr std::uint64_t kMaxSegmentBlockageWork = std::uint64_t{1} << 23;
constexpr std::uint64_t kMaxMemoryBytes = std::uint64_t{512} << 20;
constexpr std::size_t kMaxBaseStageRecords = 15;
constexpr std::string_view kIntegerDbu = "integer_dbu_2d";
constexpr std::string_view kManhattanRoutes = "manhattan_routes";
constexpr std::string_view kPlacedInstances = "placed_instances";

std::unexpected<Error> fail(Kind kind) { return std::unexpected(Error{kind}); }

bool authority_holds(const Authority& a) { return a == Authority{}; }

MaterializationResult<void> check_slots(const std::vector<PhysicalRunArtifactRefV0>& refs,
                                        std::span<const ArtifactSlot> slots) {
  if (refs.size() != slots.size()) return fail(Kind::Invalid);
  for (std::size_t i = 0; i < refs.size(); ++i) {
    if (refs[i].role != slots[i].role || refs[i].artifact_schema != slots[i].artifact_schema ||
        !detail::is_digest(refs[i].sha256)) {
      return fail(Kind::Invalid);
    }
  }
  return {};
}

}  // namespace

std::string sha256_hex(quor_base::ByteView bytes) { return quor_eda_artifacts::hash_bytes(bytes); }

MaterializationResult<void> validate_input_refs(const std::vector<PhysicalRunArtifactRefV0>& refs) {
  return check_slots(refs, kStageInputs);
}

quor_json::Result<Authority> Authority::read_json(quor_base::ByteView bytes) { return quor_json::read<Authority>(bytes); }
void Authority::write_json(std::string& out) const { out += quor_json::to_compact(*this); }
void PhysicalRoutedLayoutIrMaterializationHashInputV0::write_json(std::string& out) const {
  out += quor_json::to_compact(*this);
}

Identity Identity::of(std::string numeric_policy_id, const std::vector<PhysicalRunArtifactRefV0>& refs) {
  Identity id{std::string(kInputIdentitySchemaV0), std::move(numeric_policy_id), {}};
  id.inputs.reserve(refs.size());
  for (const auto& r : refs) id.inputs.push_back({r.role, r.artifact_schema, r.sha256});
  return id;
}

MaterializationResult<std::string> Identity::canonical_json_bytes() const {
  if (inputs.size() != kStageInputs.size()) return fail(Kind::Invalid);
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    if (inputs[i].role != kStageInputs[i].role || inputs[i].artifact_schema != kStageInputs[i].artifact_schema ||
        !detail::is_digest(inputs[i].sha256)) {
      return fail(Kind::Invalid);
    }
  }
  if (schema != kInputIdentitySchemaV0 || numeric_policy_id != kNumericPolicyId) return fail(Kind::Invalid);
  return quor_json::to_compact(*this);
}

MaterializationResult<std::string> Identity::content_sha256() const {
  auto bytes = canonical_json_bytes();
  if (!bytes) return std::unexpected(bytes.error());
  return sha256_hex(*bytes);
}

quor_json::Result<Evidence> Evidence::read_json(quor_base::ByteView bytes) { return quor_json::read<Evidence>(bytes); }
void Evidence::write_json(std::string& out) const { out += quor_json::to_compact(*this); }

MaterializationResult<void> Evidence::validate() const {
  if (schema != kEvidenceSchemaV0 || numeric_policy_id != kNumericPolicyId ||
      producer.numeric_policy_id != numeric_policy_id || !authority_holds(authority) || routed_net_count < 1 ||
      routed_net_count > kMaxRoutedNets || wire_count < 1 || wire_count > kMaxWires || via_count != 0 ||
      distinct_layer_count != 1 || output_segment_count != wire_count ||
      segment_blockage_work > kMaxSegmentBlockageWork) {
    return fail(Kind::Invalid);
  }
  if (auto v = validate_input_refs(inputs); !v) return v;
  for (const std::string* digest : {&materialization_input_sha256, &route_centerline_projection_sha256,
                                    &base_layout_ir_sha256, &output_layout_ir_sha256, &output_geometry_sha256,
                                    &output_connectivity_sha256}) {
    if (!detail::is_digest(*digest)) return fail(Kind::Invalid);
  }
  auto identity = Identity::of(numeric_policy_id, inputs).content_sha256();
  if (!identity) return std::unexpected(identity.error());
  if (*identity != materialization_input_sha256 || inputs[0].sha256 != base_layout_ir_sha256) {
    return fail(Kind::Invalid);
  }
  return {};
}

MaterializationResult<std::string> Evidence::canonical_json_bytes() const {
  if (auto v = validate(); !v) return std::unexpected(v.error());
  return quor_json::to_compact(*this);
}

MaterializationResult<std::string> Evidence::content_sha256() const {
  auto bytes = canonical_json_bytes();
  if (!bytes) return std::unexpected(bytes.error());
  return sha256_hex(*bytes);
}

quor_json::Result<Envelope> Envelope::read_json(quor_base::ByteView bytes) { return quor_json::read<Envelope>(bytes); }
void Envelope::write_json(std::string& out) const { out += quor_json::to_compact(*this); }

MaterializationResult<void> Envelope::validate() const {
  const auto& r = requested_resources;
  if (schema != kRunEnvelopeSchemaV0 || run_kind != kRunKind || operation_contract_id != kOperationContractId ||
      r.cpu_threads != 1 || r.gpu_devices != 0 || r.memory_bytes < 1 || r.memory_bytes > kMaxMemoryBytes ||
      producer.numeric_policy_id != kNumericPolicyId || !authority_holds(authority) || outputs.size() != 3 ||
      !detail::is_digest(job_sha256)) {
    return fail(Kind::Invalid);
  }
  if (auto v = validate_input_refs(inputs); !v) return v;
  return check_slots(outputs, kStageOutputs);
}

MaterializationResult<std::string> Envelope::canonical_json_bytes() const {
  if (auto v = validate(); !v) return std::unexpected(v.error());
  return quor_json::to_compact(*this);
}

MaterializationResult<PhysicalRoutedLayoutIrMaterializationOutputV0> materialize_physical_routed_layout_ir(
    const LayoutIrV0& base, const physical_route_search_problem::PhysicalSyntheticRouteSearchProblemV0& problem,
    const physical_route_demand::PhysicalSyntheticRouteDemandTrackGraphV0& graph,
    const physical_route_tree::PhysicalSyntheticRouteTreeV0& tree,
    const physical_route_congestion_summary::PhysicalSyntheticRouteCongestionSummaryV0& summary,
    const physical_route_congestion_screening::PhysicalSyntheticRouteCongestionScreeningCertificateV0& certificate,
    std::vector<PhysicalRunArtifactRefV0> refs, PhysicalRunProducerV0 producer,
    layout_ir::PhysicalStageResourceBudgetV0 granted) {
  // The inputs by themselves, then bound to their references and to each other.
  if (!base.validate() || !problem.validate() || !graph.validate() || !tree.validate() || !summary.validate() ||
      !certificate.validate_against_summary(summary)) {
    return fail(Kind::Invalid);
  }
  if (auto v = validate_input_refs(refs); !v) return std::unexpected(v.error());
  auto base_sha = base.content_sha256();
  if (!base_sha) return fail(Kind::Serialization);
  auto problem_sha = problem.content_sha256();
  auto graph_sha = graph.content_sha256();
  auto tree_sha = tree.content_sha256();
  auto summary_sha = summary.content_sha256();
  auto certificate_sha = certificate.content_sha256();
  if (!problem_sha || !graph_sha || !tree_sha || !summary_sha || !certificate_sha) return fail(Kind::Invalid);
  const std::string* identities[] = {&*base_sha, &*problem_sha, &*graph_sha, &*tree_sha, &*summary_sha, &*certificate_sha};
  for (std::size_t i = 0; i < refs.size(); ++i) {
    if (refs[i].sha256 != *identities[i]) return fail(Kind::Invalid);
  }
  if (problem.layout_ir_sha256 != *base_sha || problem.route_demand_track_graph_sha256 != *graph_sha) {
    return fail(Kind::Invalid);
  }
  if (problem.commodities.size() > kMaxRoutedNets || tree.nets.size() > kMaxRoutedNets) return fail(Kind::Invalid);
  const std::vector<std::string> base_capabilities{std::string(kIntegerDbu), std::string(kPlacedInstances)};
  if (base.declared_capabilities != base_capabilities) return fail(Kind::Invalid);
  for (const auto& net : base.nets) {
    if (!net.routed_segments.empty()) return fail(Kind::Invalid);
  }
  if (base.stage_evidence.size() > kMaxBaseStageRecords) return fail(Kind::Invalid);
  for (const auto& e : base.stage_evidence) {
    if (e.stage == layout_ir::PhysicalImplementationStageV0::Routing) return fail(Kind::Invalid);
  }
  if (summary.total_wire_overflow_count != 0 || summary.total_via_overflow_count != 0 ||
      summary.wire_hotspots_truncated || summary.via_hotspots_truncated) {
    return fail(Kind::Invalid);
  }
  if (granted.cpu_threads != 1 || granted.gpu_devices != 0 || granted.memory_bytes < 1 ||
      granted.memory_bytes > kMaxMemoryBytes || producer.numeric_policy_id != kNumericPolicyId) {
    return fail(Kind::Invalid);
  }

  // The projection and its scope: one layer, no via, bounded work.
  auto projection = cp::PhysicalSyntheticRouteCenterlineProjectionV0::derive(
      graph, tree, summary, certificate,
      {std::string(kProducerId), "0.1.0", std::string(cp::kCenterlineAlgorithmId),
       std::string(cp::kCenterlineAlgorithmVersion)});
  if (!projection) return fail(Kind::Invalid);
  auto projection_sha = projection->content_sha256();
  if (!projection_sha) return fail(Kind::Serialization);
  std::set<std::string_view> layers;
  std::uint64_t wires = 0;
  std::uint64_t vias = 0;
  std::uint64_t length = 0;
  for (const auto& net : projection->nets) {
    for (const auto& edge : net.edges) {
      if (const auto* w = std::get_if<cp::centerline_edge::Wire>(&edge)) {
        layers.insert(w->layer_id);
        if (length > std::numeric_limits<std::uint64_t>::max() - w->length_dbu) return fail(Kind::LimitExceeded);
        length += w->length_dbu;
        ++wires;
      } else {
        ++vias;
      }
    }
  }
  const auto work = quor_base::num::mul<std::uint64_t>(wires, base.blockages.size());
  if (!work) return fail(Kind::LimitExceeded);
  if (vias != 0 || layers.size() != 1) return fail(Kind::Unsupported);
  if (*work > kMaxSegmentBlockageWork || wires < 1 || wires > kMaxWires) return fail(Kind::LimitExceeded);

  // The routed copy of the base layout IR.
  auto identity = PhysicalRoutedLayoutIrMaterializationInputIdentityV0::of(std::string(kNumericPolicyId), refs)
                      .content_sha256();
  if (!identity) return std::unexpected(identity.error());
  if (base.stage_evidence.empty() || !base.stage_evidence.back().output_sha256) return fail(Kind::Invalid);
  const std::string chained_input = *base.stage_evidence.back().output_sha256;
  LayoutIrV0 routed = base.clone();
  routed.declared_capabilities = {std::string(kIntegerDbu), std::string(kManhattanRoutes),
                                  std::string(kPlacedInstances)};
  for (const auto& net : projection->nets) {
    layout_ir::LayoutNetV0* target = nullptr;
    for (auto& candidate : routed.nets) {
      if (candidate.logic_net == net.logic_net) {
        target = &candidate;
        break;
      }
    }
    if (target == nullptr) return fail(Kind::Invalid);
    for (const auto& edge : net.edges) {
      const auto* w = std::get_if<cp::centerline_edge::Wire>(&edge);
      if (w == nullptr) return fail(Kind::Unsupported);
      const layout_ir::RoutingLayerV0* layer = nullptr;
      for (const auto& candidate : routed.routing_layers) {
        if (candidate.id == w->layer_id) {
          layer = &candidate;
          break;
        }
      }
      if (layer == nullptr) return fail(Kind::Invalid);
      target->routed_segments.push_back({w->layer_id, w->start, w->end, layer->minimum_width_dbu});
    }
  }
  layout_ir::PhysicalStageEvidenceV0 stage;
  stage.stage = layout_ir::PhysicalImplementationStageV0::Routing;
  stage.status = layout_ir::PhysicalStageStatusV0::Completed;
  stage.producer_id = std::string(kProducerId);
  stage.algorithm_id = std::string(kStageAlgorithmId);
  stage.algorithm_version = "0";
  stage.input_sha256 = chained_input;
  stage.output_sha256 = *projection_sha;
  stage.deterministic_seed = projection->deterministic_seed;
  stage.granted = granted;
  routed.stage_evidence.push_back(std::move(stage));
  auto resealed = LayoutIrV0::reseal_after_routed_materialization(std::move(routed));
  if (!resealed) return fail(Kind::Invalid);
  auto routed_sha = resealed->content_sha256();
  if (!routed_sha) return fail(Kind::Serialization);
  if (projection->nets.size() > std::numeric_limits<std::uint32_t>::max() ||
      wires > std::numeric_limits<std::uint32_t>::max()) {
    return fail(Kind::LimitExceeded);
  }

  Evidence evidence;
  evidence.schema = std::string(kEvidenceSchemaV0);
  evidence.numeric_policy_id = std::string(kNumericPolicyId);
  evidence.materialization_input_sha256 = std::move(*identity);
  evidence.inputs = std::move(refs);
  evidence.route_centerline_projection_sha256 = *projection_sha;
  evidence.base_layout_ir_sha256 = *base_sha;
  evidence.output_layout_ir_sha256 = std::move(*routed_sha);
  evidence.output_geometry_sha256 = resealed->geometry_sha256;
  evidence.output_connectivity_sha256 = resealed->connectivity_sha256;
  evidence.routed_net_count = static_cast<std::uint32_t>(projection->nets.size());
  evidence.wire_count = static_cast<std::uint32_t>(wires);
  evidence.via_count = 0;
  evidence.distinct_layer_count = 1;
  evidence.output_segment_count = static_cast<std::uint32_t>(wires);
  evidence.total_wire_length_dbu = length;
  evidence.segment_blockage_work = *work;
  evidence.producer = std::move(producer);
  evidence.authority = Authority{};
  if (auto v = evidence.validate(); !v) return std::unexpected(v.error());
  return PhysicalRoutedLayoutIrMaterializationOutputV0{std::move(*projection), std::move(*resealed),
                                                       std::move(evidence)};
}

}  // namespace quor_eda_artifacts::physical_routed_layout_ir_materialization
