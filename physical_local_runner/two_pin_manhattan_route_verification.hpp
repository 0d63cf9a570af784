#pragma once
// Decides whether a claimed Manhattan route document is exactly the one the
// router derives from a given request; a differing claim is a verdict, not
// an error.
#include <cstdint>
#include <expected>
#include <string>

#include "physical_local_runner/two_pin_manhattan_route.hpp"
#include "physical_local_runner/command_handlers.hpp"

namespace quor_physical_local_runner {

inline constexpr std::string_view kTwoPinManhattanRouteVerifyInputSchema =
    "tessavirn.physical.cli.two-pin-manhattan-route-verify.input.v0";
inline constexpr std::string_view kTwoPinManhattanRouteVerificationSchema =
    "tessavirn.physical.local-two-pin-manhattan-route-verification.v0";

struct PhysicalTwoPinManhattanRouteVerificationInputV0 {
  std::string schema;
  PhysicalTwoPinManhattanRouteInputV0 original_request;
  PhysicalTwoPinManhattanRouteV0 claimed_result;
  friend bool operator==(const PhysicalTwoPinManhattanRouteVerificationInputV0&,
                         const PhysicalTwoPinManhattanRouteVerificationInputV0&) = default;
};

struct PhysicalTwoPinManhattanRouteVerificationAuthorityV0 {
  bool routing_execution_authority = false;
  bool obstacle_authority = false;
  bool congestion_authority = false;
  bool capacity_authority = false;
  bool layer_authority = false;
  bool via_authority = false;
  bool multi_pin_authority = false;
  bool detailed_routing_authority = false;
  bool drc_authority = false;
  bool timing_authority = false;
  bool signoff_authority = false;
  bool external_tool_authority = false;
  bool cloud_execution_authority = false;
  bool publication_authority = false;
  friend bool operator==(const PhysicalTwoPinManhattanRouteVerificationAuthorityV0&,
                         const PhysicalTwoPinManhattanRouteVerificationAuthorityV0&) = default;
};

enum class PhysicalTwoPinManhattanRouteVerificationError : std::uint8_t { InvalidContract, Serialization };

struct PhysicalTwoPinManhattanRouteVerificationV0 {
  std::string schema;
  std::string verifier_id;
  std::string verifier_version;
  bool verification_performed = false;
  bool rematerialization_performed = false;
  bool routing_execution_performed = false;
  std::string verification_scope;
  bool exact_result_match = false;
  std::string original_request_sha256;
  std::string claimed_result_sha256;
  std::string recomputed_result_sha256;
  PhysicalTwoPinManhattanRouteVerificationAuthorityV0 authority;

  [[nodiscard]] static std::expected<PhysicalTwoPinManhattanRouteVerificationV0,
                                     PhysicalTwoPinManhattanRouteVerificationError>
  verify(const PhysicalTwoPinManhattanRouteVerificationInputV0& input);
  // Writes the document as it stands; no validation step.
  [[nodiscard]] std::expected<std::string, PhysicalTwoPinManhattanRouteVerificationError> canonical_json_bytes() const;
  // The sorted-key value tree of the document.
  [[nodiscard]] quor_json::Value to_json_value() const;

  friend bool operator==(const PhysicalTwoPinManhattanRouteVerificationV0&,
                         const PhysicalTwoPinManhattanRouteVerificationV0&) = default;
};

// A stored route document read back from a value tree (shape and types only).
[[nodiscard]] quor_json::Result<PhysicalTwoPinManhattanRouteV0> read_manhattan_route_json_value(
    const quor_json::Value& value);
// The follow-up of a stored route: its own request against itself.
[[nodiscard]] PhysicalTwoPinManhattanRouteVerificationInputV0 manhattan_verification_input_for_stored(
    const PhysicalTwoPinManhattanRouteV0& stored);

// The "two-pin-manhattan-route-verify" computation; the verdict is
// exact_result_match.
[[nodiscard]] std::expected<HandlerDocument, HandlerFailure> run_two_pin_manhattan_route_verify_cli(
    quor_base::ByteView input);

}  // namespace quor_physical_local_runner

template <>
struct quor_base::EnumTable<quor_physical_local_runner::PhysicalTwoPinManhattanRouteVerificationError> {
  static constexpr std::array<EnumRow, 2> rows{{{"InvalidContract", ""}, {"Serialization", ""}}};
};

QUOR_PLR_RECORD(PhysicalTwoPinManhattanRouteVerificationInputV0, field<&T::schema>("schema"),
                field<&T::original_request>("original_request"), field<&T::claimed_result>("claimed_result"))
QUOR_PLR_RECORD(PhysicalTwoPinManhattanRouteVerificationAuthorityV0,
                field<&T::routing_execution_authority>("routing_execution_authority"),
                field<&T::obstacle_authority>("obstacle_authority"),
                field<&T::congestion_authority>("congestion_authority"),
                field<&T::capacity_authority>("capacity_authority"), field<&T::layer_authority>("layer_authority"),
                field<&T::via_authority>("via_authority"), field<&T::multi_pin_authority>("multi_pin_authority"),
                field<&T::detailed_routing_authority>("detailed_routing_authority"),
                field<&T::drc_authority>("drc_authority"), field<&T::timing_authority>("timing_authority"),
                field<&T::signoff_authority>("signoff_authority"),
                field<&T::external_tool_authority>("external_tool_authority"),
                field<&T::cloud_execution_authority>("cloud_execution_authority"),
                field<&T::publication_authority>("publication_authority"))
QUOR_PLR_RECORD(PhysicalTwoPinManhattanRouteVerificationV0, field<&T::schema>("schema"),
                field<&T::verifier_id>("verifier_id"), field<&T::verifier_version>("verifier_version"),
                field<&T::verification_performed>("verification_performed"),
                field<&T::rematerialization_performed>("rematerialization_performed"),
                field<&T::routing_execution_performed>("routing_execution_performed"),
                field<&T::verification_scope>("verification_scope"),
                field<&T::exact_result_match>("exact_result_match"),
                field<&T::original_request_sha256>("original_request_sha256"),
                field<&T::claimed_result_sha256>("claimed_result_sha256"),
                field<&T::recomputed_result_sha256>("recomputed_result_sha256"), field<&T::authority>("authority"))
