#include "physical_local_runner/two_pin_manhattan_route_verification.hpp"

#include "physical_local_runner/two_pin_manhattan_route_congestion.hpp"

namespace quor_physical_local_runner {

namespace {
using Error = PhysicalTwoPinManhattanRouteVerificationError;
}  // namespace

std::expected<PhysicalTwoPinManhattanRouteVerificationV0, PhysicalTwoPinManhattanRouteVerificationError>
PhysicalTwoPinManhattanRouteVerificationV0::verify(const PhysicalTwoPinManhattanRouteVerificationInputV0& input) {
  if (input.schema != kTwoPinManhattanRouteVerifyInputSchema) return std::unexpected(Error::InvalidContract);
  auto recomputed = PhysicalTwoPinManhattanRouteV0::materialize(input.original_request);
  if (!recomputed) return std::unexpected(Error::InvalidContract);
  if (!recomputed->validate()) return std::unexpected(Error::InvalidContract);

  PhysicalTwoPinManhattanRouteVerificationV0 doc;
  doc.claimed_result_sha256 = canonical_sha256(input.claimed_result);
  doc.recomputed_result_sha256 = canonical_sha256(*recomputed);
  doc.exact_result_match = PhysicalTwoPinManhattanRouteV0::equals(input.claimed_result, *recomputed);
  doc.original_request_sha256 = recomputed->requested_input_sha256;
  doc.schema = kTwoPinManhattanRouteVerificationSchema;
  doc.verifier_id = "two_pin_manhattan_route_exact_rematerialization";
  doc.verifier_version = "0";
  doc.verification_performed = true;
  doc.rematerialization_performed = true;
  doc.routing_execution_performed = false;
  doc.verification_scope = "offline_exact_route_result_rematerialization";
  doc.authority = {};
  return doc;
}

std::expected<std::string, PhysicalTwoPinManhattanRouteVerificationError>
PhysicalTwoPinManhattanRouteVerificationV0::canonical_json_bytes() const {
  return quor_json::to_compact(*this);
}

quor_json::Value PhysicalTwoPinManhattanRouteVerificationV0::to_json_value() const { return quor_json::to_value(*this); }

quor_json::Result<PhysicalTwoPinManhattanRouteV0> read_manhattan_route_json_value(const quor_json::Value& value) {
  return quor_json::read_value<PhysicalTwoPinManhattanRouteV0>(value);
}

PhysicalTwoPinManhattanRouteVerificationInputV0 manhattan_verification_input_for_stored(
    const PhysicalTwoPinManhattanRouteV0& stored) {
  return {std::string(kTwoPinManhattanRouteVerifyInputSchema), stored.requested_input, stored};
}

std::expected<HandlerDocument, HandlerFailure> run_two_pin_manhattan_route_verify_cli(quor_base::ByteView input) {
  auto request = read_handler_input<PhysicalTwoPinManhattanRouteVerificationInputV0>(input);
  if (!request) return std::unexpected(request.error());
  auto fold = [](PhysicalTwoPinManhattanRouteVerificationError e) {
    switch (e) {
      case PhysicalTwoPinManhattanRouteVerificationError::InvalidContract: return HandlerFailure::InvalidContract;
      case PhysicalTwoPinManhattanRouteVerificationError::Serialization: return HandlerFailure::Serialization;
    }
    return HandlerFailure::Serialization;
  };
  auto doc = PhysicalTwoPinManhattanRouteVerificationV0::verify(*request);
  if (!doc) return std::unexpected(fold(doc.error()));
  auto bytes = doc->canonical_json_bytes();
  if (!bytes) return std::unexpected(fold(bytes.error()));
  return HandlerDocument{std::move(*bytes), doc->exact_result_match};
}

}  // namespace quor_physical_local_runner
