#pragma once
// The documents of an output set, each valid on its own, must also belong
// together: one job, contract, numeric policy, runner build, producer,
// seed, resource grant and input digest across the manifest, the run
// envelope, the layout and the pin documents; and the layout must have
// exactly the structure, reservations, IO terminals and stage evidence that
// the run kind's producer writes. Every failure is IdentityMismatch.
#include <optional>
#include <string_view>

#include "eda_artifacts/layout_ir/layout_ir.hpp"
#include "physical_local_runner/output_set_manifest.hpp"
#include "physical_local_runner/readback/output_set_documents.hpp"
#include "physical_local_runner/readback/root_pinning.hpp"

namespace quor_physical_local_runner::readback {

using CrossCheck = std::expected<void, ReadbackError>;
using quor_eda_artifacts::layout_ir::LayoutIrV0;
using quor_eda_artifacts::layout_ir::PhysicalImplementationStageV0;
using quor_eda_artifacts::layout_ir::PhysicalStageEvidenceV0;

[[nodiscard]] CrossCheck validate_cross_identity(const PhysicalLocalOutputSetManifestV0& manifest,
                                                 const RunEnvelopeFacts& envelope, const LayoutIrV0& layout,
                                                 const PlacedPinAccessFacts* pin_access,
                                                 const PinTrackAccessQualificationFacts* pin_track,
                                                 std::string_view job_sha256);

namespace detail {
// The same, with the layout's canonical digest given: the readback has
// already proved the layout file canonical and hashed its bytes.
[[nodiscard]] CrossCheck validate_cross_identity_with_layout_digest(
    const PhysicalLocalOutputSetManifestV0& manifest, const RunEnvelopeFacts& envelope, const LayoutIrV0& layout,
    const PlacedPinAccessFacts* pin_access, const PinTrackAccessQualificationFacts* pin_track,
    std::string_view job_sha256, std::string_view layout_canonical_sha256);
}  // namespace detail

[[nodiscard]] CrossCheck validate_placed_pin_access_identity(const RunEnvelopeFacts& envelope,
                                                             const LayoutIrV0& layout,
                                                             const PlacedPinAccessFacts* pin_access);
[[nodiscard]] CrossCheck validate_pin_track_access_qualification_identity(
    const RunEnvelopeFacts& envelope, const PlacedPinAccessFacts* pin_access,
    const PinTrackAccessQualificationFacts* pin_track);

[[nodiscard]] CrossCheck validate_fixed_floorplan_layout(const RunEnvelopeFacts& envelope, const LayoutIrV0& layout);
[[nodiscard]] CrossCheck validate_unit_site_placement_layout(const RunEnvelopeFacts& envelope,
                                                             const LayoutIrV0& layout);
[[nodiscard]] CrossCheck validate_blockage_aware_unit_site_placement_layout(const RunEnvelopeFacts& envelope,
                                                                            const LayoutIrV0& layout);
[[nodiscard]] CrossCheck validate_multi_row_macro_reservation_placement_layout(const RunEnvelopeFacts& envelope,
                                                                               const LayoutIrV0& layout);
[[nodiscard]] CrossCheck validate_io_edge_reservation_placement_layout(const RunEnvelopeFacts& envelope,
                                                                       const LayoutIrV0& layout);
[[nodiscard]] CrossCheck validate_io_terminal_placement_layout(const RunEnvelopeFacts& envelope,
                                                               const LayoutIrV0& layout);
[[nodiscard]] CrossCheck validate_io_pad_placement_layout(const RunEnvelopeFacts& envelope, const LayoutIrV0& layout);

// Every IO terminal maps one to one onto an IO reservation ("io/" + its
// reservation id) and onto a top-port endpoint of its logic net.
[[nodiscard]] bool io_terminal_bijection_is_exact(const LayoutIrV0& layout);

// A completed record of `stage` by the given producer and algorithm
// (version "0") over `input_sha256`, with an output, the envelope's seed and
// exactly the envelope's requested resources granted.
[[nodiscard]] bool valid_completed_stage(const PhysicalStageEvidenceV0& record, PhysicalImplementationStageV0 stage,
                                         std::string_view producer_id, std::string_view algorithm_id,
                                         std::string_view input_sha256, const RunEnvelopeFacts& envelope);

}  // namespace quor_physical_local_runner::readback
