#include "physical_local_runner/routed_layout_ir_materialization/readback.hpp"

#include <array>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "base/hash/sha256.hpp"
#include "local_runner/runtime/pinned_output_set.hpp"

namespace quor_physical_local_runner::routed_layout_ir_materialization {

namespace rt = quor_local_runner::runtime;
namespace ea = quor_eda_artifacts;
namespace cp = quor_eda_artifacts::physical_route_centerline_projection;
using quor_base::Bytes;
using F = ReadbackFailure;

namespace {

std::unexpected<F> fail(F f) { return std::unexpected(f); }

F of(rt::ReadbackFault fault) {
  switch (fault) {
    case rt::ReadbackFault::Io: return F::Io;
    case rt::ReadbackFault::InexactFileSet: return F::DirectoryContents;
    case rt::ReadbackFault::Changed: return F::Changed;
    case rt::ReadbackFault::TooLarge: return F::Document;
  }
  return F::Io;
}

// The four outputs then the manifest, the order files are pinned in.
std::array<std::string_view, 5> file_names() {
  return {kOutputRows[0].file_name, kOutputRows[1].file_name, kOutputRows[2].file_name, kOutputRows[3].file_name,
          kManifestFileName};
}
std::array<std::uint64_t, 5> file_bounds() {
  return {kOutputRows[0].bound, kOutputRows[1].bound, kOutputRows[2].bound, kOutputRows[3].bound, kManifestBound};
}

using Pinned = std::vector<rt::PinnedOutputFile>;

std::expected<Pinned, F> pin_all(const rt::PinnedOutputSet& set) {
  Pinned files;
  const auto names = file_names();
  const auto bounds = file_bounds();
  for (std::size_t i = 0; i < names.size(); ++i) {
    auto file = set.pin(names[i], bounds[i], rt::Strictness::SingleLink);
    if (!file) return fail(of(file.error()));
    files.push_back(std::move(*file));
  }
  return files;
}

// Decoded strictly, and written back the very same bytes.
template <class Doc, class Write>
std::optional<Doc> exact(const Bytes& bytes, Write write) {
  auto doc = Doc::read_json(bytes);
  if (!doc) return std::nullopt;
  auto again = write(*doc);
  if (!again || std::string_view(*again) != std::string_view(bytes)) return std::nullopt;
  return std::move(*doc);
}

}  // namespace

std::expected<PhysicalRoutedLayoutIrLocalOutputSetReadbackV0, F> read_from_pinned_root(int pinned_root,
                                                                                        std::string_view job_sha256,
                                                                                        std::string_view set_sha256) {
  if (!quor_base::hash::is_lower_sha256_hex(job_sha256) || !quor_base::hash::is_lower_sha256_hex(set_sha256)) {
    return fail(F::Identity);
  }
  auto set = rt::PinnedOutputSet::open(pinned_root, job_sha256, set_sha256);
  if (!set) return fail(of(set.error()));
  const auto names = file_names();
  if (auto exact_names = set->require_exact_names(names); !exact_names) return fail(of(exact_names.error()));
  auto pinned = pin_all(*set);
  if (!pinned) return fail(pinned.error());

  PhysicalRoutedLayoutIrLocalOutputSetReadbackV0 out;
  out.job_sha256 = std::string(job_sha256);
  out.set_sha256 = std::string(set_sha256);
  auto manifest_bytes = (*pinned)[4].read_bounded();
  if (!manifest_bytes) return fail(of(manifest_bytes.error()));
  if (quor_base::hash::sha256_hex(*manifest_bytes) != set_sha256) return fail(F::Digest);
  auto manifest = read_manifest(*manifest_bytes);
  if (!manifest || quor_json::to_compact(*manifest) != std::string_view(*manifest_bytes)) return fail(F::Document);
  if (!manifest_valid(*manifest, job_sha256)) return fail(F::Manifest);
  out.manifest = std::move(*manifest);

  std::array<Bytes, 4> files;
  for (std::size_t i = 0; i < files.size(); ++i) {
    auto bytes = (*pinned)[i].read_bounded();
    if (!bytes) return fail(of(bytes.error()));
    files[i] = std::move(*bytes);
  }
  for (std::size_t i = 0; i < files.size(); ++i) {
    const auto& entry = out.manifest.outputs[i];
    if (files[i].size() != entry.size_bytes || quor_base::hash::sha256_hex(files[i]) != entry.sha256) {
      return fail(F::Digest);
    }
  }

  auto projection = exact<cp::PhysicalSyntheticRouteCenterlineProjectionV0>(
      files[0], [](const auto& d) { return d.canonical_json_bytes(); });
  if (!projection || !projection->validate()) return fail(F::Document);
  auto layout = exact<ea::layout_ir::LayoutIrV0>(files[1], [](const auto& d) { return d.canonical_json_bytes(); });
  if (!layout || !layout->validate()) return fail(F::Document);
  auto evidence = exact<ea::physical_routed_layout_ir_materialization::PhysicalRoutedLayoutIrMaterializationEvidenceV0>(
      files[2], [](const auto& d) { return d.canonical_json_bytes(); });
  if (!evidence || !evidence->validate()) return fail(F::Document);
  auto envelope = exact<RunEnvelope>(files[3], [](const auto& d) { return d.canonical_json_bytes(); });
  if (!envelope || !envelope->validate()) return fail(F::Document);

  const auto& entries = out.manifest.outputs;
  if (evidence->route_centerline_projection_sha256 != entries[0].sha256 ||
      evidence->output_layout_ir_sha256 != entries[1].sha256) {
    return fail(F::Identity);
  }
  auto evidence_sha = evidence->content_sha256();
  if (!evidence_sha) return fail(F::Document);
  if (*evidence_sha != entries[2].sha256) return fail(F::Identity);
  if (envelope->outputs.size() != 3) return fail(F::Identity);
  for (std::size_t i = 0; i < 3; ++i) {
    const auto& ref = envelope->outputs[i];
    if (ref.role != entries[i].role || ref.artifact_schema != entries[i].artifact_schema ||
        ref.sha256 != entries[i].sha256) {
      return fail(F::Identity);
    }
  }
  if (envelope->job_sha256 != job_sha256 || !(envelope->inputs == evidence->inputs)) return fail(F::Identity);

  for (const auto& file : *pinned) {
    if (auto same = file.verify_unchanged(); !same) return fail(F::Changed);
  }
  if (auto exact_names = set->require_exact_names(names); !exact_names) return fail(F::Changed);
  auto again = pin_all(*set);
  if (!again) return fail(F::Changed);
  for (std::size_t i = 0; i < pinned->size(); ++i) {
    const auto& a = (*pinned)[i].snapshot();
    const auto& b = (*again)[i].snapshot();
    if (a.dev != b.dev || a.ino != b.ino) return fail(F::Changed);
  }
  out.projection = std::move(*projection);
  out.layout_ir = std::move(*layout);
  out.evidence = std::move(*evidence);
  out.run_envelope = std::move(*envelope);
  return out;
}

bool verify_independent_mapping(const ea::layout_ir::LayoutIrV0& base,
                                const std::vector<cp::PhysicalSyntheticNetRouteCenterlineV0>& projection_nets,
                                const ea::layout_ir::LayoutIrV0& routed) {
  ea::layout_ir::LayoutIrV0 stripped = routed;
  stripped.declared_capabilities = base.declared_capabilities;
  stripped.stage_evidence = base.stage_evidence;
  stripped.geometry_sha256 = base.geometry_sha256;
  stripped.connectivity_sha256 = base.connectivity_sha256;
  for (auto& net : stripped.nets) net.routed_segments.clear();
  if (!(stripped == base)) return true;
  const std::vector<std::string> capabilities{"integer_dbu_2d", "manhattan_routes", "placed_instances"};
  if (routed.declared_capabilities != capabilities) return true;
  if (routed.stage_evidence.size() != base.stage_evidence.size() + 1 ||
      routed.stage_evidence.back().stage != ea::layout_ir::PhysicalImplementationStageV0::Routing) {
    return true;
  }

  // The first projection net of each logic net, the first layer of each id.
  std::unordered_map<std::uint32_t, const cp::PhysicalSyntheticNetRouteCenterlineV0*> first_net;
  first_net.reserve(projection_nets.size());
  for (const auto& net : projection_nets) first_net.emplace(net.logic_net, &net);
  std::unordered_map<std::string_view, const ea::layout_ir::RoutingLayerV0*> first_layer;
  first_layer.reserve(base.routing_layers.size());
  for (const auto& layer : base.routing_layers) first_layer.emplace(layer.id, &layer);

  for (const auto& net : routed.nets) {
    const auto found = first_net.find(net.logic_net);
    if (found == first_net.end()) {
      if (!net.routed_segments.empty()) return true;
      continue;
    }
    const auto& edges = found->second->edges;
    if (net.routed_segments.size() != edges.size()) return true;
    for (std::size_t i = 0; i < edges.size(); ++i) {
      const auto* wire = std::get_if<cp::centerline_edge::Wire>(&edges[i]);
      if (wire == nullptr) return true;
      const auto layer = first_layer.find(std::string_view(wire->layer_id));
      if (layer == first_layer.end()) return true;
      const ea::layout_ir::RoutedSegmentV0 expected{wire->layer_id, wire->start, wire->end,
                                                     layer->second->minimum_width_dbu};
      if (!(net.routed_segments[i] == expected)) return true;
    }
  }
  return false;
}

}  // namespace quor_physical_local_runner::routed_layout_ir_materialization
