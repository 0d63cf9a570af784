#pragma once
// A committed routed layout IR output set read back through the pinned
// workspace root, and the mapping check that re-derives every routed
// segment from the base layout and the committed projection.
#include <cstdint>
#include <expected>
#include <string_view>
#include <vector>

#include "eda_artifacts/layout_ir/layout_ir.hpp"
#include "eda_artifacts/physical_route_centerline_projection.hpp"
#include "physical_local_runner/routed_layout_ir_materialization/output_set.hpp"

namespace quor_physical_local_runner::routed_layout_ir_materialization {

enum class ReadbackFailure : std::uint8_t { Identity, Io, DirectoryContents, Changed, Manifest, Document, Digest };

struct PhysicalRoutedLayoutIrLocalOutputSetReadbackV0 {
  std::string job_sha256;
  std::string set_sha256;
  PhysicalRoutedLayoutIrLocalOutputSetManifestV0 manifest;
  quor_eda_artifacts::physical_route_centerline_projection::PhysicalSyntheticRouteCenterlineProjectionV0 projection;
  quor_eda_artifacts::layout_ir::LayoutIrV0 layout_ir;
  quor_eda_artifacts::physical_routed_layout_ir_materialization::PhysicalRoutedLayoutIrMaterializationEvidenceV0
      evidence;
  RunEnvelope run_envelope;
};

[[nodiscard]] std::expected<PhysicalRoutedLayoutIrLocalOutputSetReadbackV0, ReadbackFailure> read_from_pinned_root(
    int pinned_root, std::string_view job_sha256, std::string_view set_sha256);

// True on a mismatch: the routed layout must be the base layout with the
// routing stage's capabilities and evidence, and each net's segments the
// wire edges of the first projection net of the same logic net, on a base
// routing layer at its minimum width. Linear in nets, edges and layers.
[[nodiscard]] bool verify_independent_mapping(
    const quor_eda_artifacts::layout_ir::LayoutIrV0& base,
    const std::vector<quor_eda_artifacts::physical_route_centerline_projection::PhysicalSyntheticNetRouteCenterlineV0>&
        projection_nets,
    const quor_eda_artifacts::layout_ir::LayoutIrV0& routed);

}  // namespace quor_physical_local_runner::routed_layout_ir_materialization
