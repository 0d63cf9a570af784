#pragma once
// The DEF road of an inspection: a DEF file parsed into its canonical
// model, written as canonical DEF text, re-parsed and read back by the
// independent DEF text inventory, and certified by digests.
#include <string>

#include "qj/qj_io/def_semantics/model.hpp"
#include "qj/qj_io/lef_def/inventory.hpp"

namespace qj_io::def_semantics {

struct DefSemanticCanonicalVerificationV1 {
  std::string semantic_sha256;
  std::string canonical_def_sha256;
  std::string independent_readback_sha256;
  std::uint64_t canonical_byte_length = 0;
  bool independently_verified = false;
  friend bool operator==(const DefSemanticCanonicalVerificationV1&,
                         const DefSemanticCanonicalVerificationV1&) = default;
};

struct DefSemanticRoundTripV1 {
  std::string schema;
  std::string subset_id;
  std::string source_sha256;
  std::string semantic_sha256;
  std::string canonical_def_sha256;
  std::uint64_t canonical_byte_length = 0;
  std::string independent_readback_sha256;
  bool independently_verified = false;
  DefSemanticModelV1 model;
  friend bool operator==(const DefSemanticRoundTripV1&, const DefSemanticRoundTripV1&) = default;
};

DefResult<DefSemanticCanonicalVerificationV1> verify_def_semantic_round_trip_v1(const DefSemanticModelV1& model);
DefResult<DefSemanticRoundTripV1> parse_and_verify_def_semantic_subset_v1(quor_base::ByteView bytes);

// The readback record of an inventory, field for field.
IndependentDefReadbackV1 independent_readback(const lef_def::SemanticSubsetInspection& inventory);

// The counts the DEF text inventory must report for the canonical text of
// a canonical model (recounted from the model); nullopt on an overflow or a
// route without points.
struct DefModelCounts {
  std::uint64_t rows = 0, tracks = 0, track_lines = 0, track_layer_references = 0, vias = 0, components = 0,
                placed_components = 0, fixed_components = 0, pins = 0, placed_pins = 0, nets = 0, special_nets = 0,
                connections = 0, routes = 0, route_points = 0, route_segments = 0, rectangles = 0;
};
std::optional<DefModelCounts> def_model_counts(const DefSemanticModelV1& model);

}  // namespace qj_io::def_semantics

namespace quor_json {
template <>
struct Describe<qj_io::def_semantics::DefSemanticRoundTripV1> {
  using T = qj_io::def_semantics::DefSemanticRoundTripV1;
  static constexpr auto json =
      record<T>("DefSemanticRoundTripV1", field<&T::schema>("schema"), field<&T::subset_id>("subset_id"),
                field<&T::source_sha256>("source_sha256"), field<&T::semantic_sha256>("semantic_sha256"),
                field<&T::canonical_def_sha256>("canonical_def_sha256"),
                field<&T::canonical_byte_length>("canonical_byte_length"),
                field<&T::independent_readback_sha256>("independent_readback_sha256"),
                field<&T::independently_verified>("independently_verified"), field<&T::model>("model"));
};
}  // namespace quor_json
