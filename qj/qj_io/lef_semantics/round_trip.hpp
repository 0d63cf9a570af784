#pragma once
// The LEF entry of an inspection and the proof that the canonical text is
// faithful: parse, write canonically, re-read with the same parser and with
// the independent reader, and record four SHA-256 digests.
#include <string>

#include "qj/qj_io/lef_semantics/model.hpp"

namespace qj_io::lef_semantics {

struct LefSemanticCanonicalVerificationV1 {
  std::string semantic_sha256;
  std::string canonical_lef_sha256;
  std::string independent_readback_sha256;
  std::uint64_t canonical_byte_length = 0;
  bool independently_verified = false;
  friend bool operator==(const LefSemanticCanonicalVerificationV1&,
                         const LefSemanticCanonicalVerificationV1&) = default;
};

struct LefSemanticRoundTripV1 {
  std::string schema;
  std::string subset_id;
  std::string source_sha256;
  std::string semantic_sha256;
  std::string canonical_lef_sha256;
  std::uint64_t canonical_byte_length = 0;
  std::string independent_readback_sha256;
  bool independently_verified = false;
  LefSemanticModelV1 model;
  friend bool operator==(const LefSemanticRoundTripV1&, const LefSemanticRoundTripV1&) = default;
};

std::string sha256_hex(std::string_view bytes);
LefResult<std::string> semantic_sha256(const LefSemanticModelV1& model);
LefResult<LefSemanticCanonicalVerificationV1> verify_lef_semantic_round_trip_v1(const LefSemanticModelV1& model);
LefResult<LefSemanticRoundTripV1> parse_and_verify_lef_semantic_subset_v1(quor_base::ByteView bytes);

// Counts recomputed from a model: layers, vias, sites, macros, pins over all
// macros, ports over all pins, and rectangles of via, port and obstruction
// geometries; nullopt on an overflow.
struct LefModelCounts {
  std::uint64_t layers = 0, vias = 0, sites = 0, macros = 0, pins = 0, ports = 0, rectangles = 0;
};
std::optional<LefModelCounts> lef_model_counts(const LefSemanticModelV1& model);

}  // namespace qj_io::lef_semantics

namespace quor_json {
template <>
struct Describe<qj_io::lef_semantics::LefSemanticRoundTripV1> {
  using T = qj_io::lef_semantics::LefSemanticRoundTripV1;
  static constexpr auto json =
      record<T>("LefSemanticRoundTripV1", field<&T::schema>("schema"), field<&T::subset_id>("subset_id"),
                field<&T::source_sha256>("source_sha256"), field<&T::semantic_sha256>("semantic_sha256"),
                field<&T::canonical_lef_sha256>("canonical_lef_sha256"),
                field<&T::canonical_byte_length>("canonical_byte_length"),
                field<&T::independent_readback_sha256>("independent_readback_sha256"),
                field<&T::independently_verified>("independently_verified"), field<&T::model>("model"));
};
}  // namespace quor_json
