#pragma once
// The first difference between a recomputed document and a claimed one,
// both as value trees: a depth-first walk that visits object members in
// ascending byte order of their keys and array elements by index, and names
// the place by a path such as $.routes[1].path_points[3].x. The improvement
// verifiers report it as their first mismatch.
#include <cstdint>
#include <optional>
#include <string>

#include "base/err/error.hpp"
#include "base/json/json.hpp"
#include "physical_local_runner/command_handlers.hpp"
#include "physical_local_runner/detail/json_record.hpp"

namespace quor_physical_local_runner {

enum class VerificationMismatchReasonV0 : std::uint8_t {
  MissingField = 0,         // a member of the expected side is absent from the claim
  UnexpectedField = 1,      // a member of the claim is absent from the expected side
  ArrayLengthMismatch = 2,  // two arrays of different lengths (their elements are not compared)
  ValueMismatch = 3,        // anything else that differs: kind or value
};

// The first mismatch record of every improvement verifier: what differs,
// where, and the two whole values (null for an absent side; two lengths for
// arrays of different lengths).
struct VerificationFirstMismatchV0 {
  VerificationMismatchReasonV0 reason{};
  std::string field_path;
  quor_json::Value expected_value;
  quor_json::Value actual_value;
  friend bool operator==(const VerificationFirstMismatchV0&, const VerificationFirstMismatchV0&) = default;
};

// Walks `expected` (the recomputed side) and `actual` (the claim) from `path`.
[[nodiscard]] std::optional<VerificationFirstMismatchV0> first_json_mismatch(const std::string& path,
                                                                             const quor_json::Value& expected,
                                                                             const quor_json::Value& actual);

// The identity of a verification: SHA-256 of the compact JSON array of the
// verifier id, its version and the three digests of request, claim and
// canonical outcome.
[[nodiscard]] std::string verification_identity_sha256(std::string_view verifier_id, std::string_view version,
                                                       std::string_view requested_input_sha256,
                                                       std::string_view claimed_outcome_sha256,
                                                       std::string_view canonical_outcome_sha256);

// The handler kind of an improvement verifier's error: the five kinds
// InvalidContract, HardLimitExceeded, BaselineUnroutable,
// NonCanonicalMaterialization, SerializationFailed in this order. An
// unroutable baseline is bad input of the verifier.
template <class VerificationError>
HandlerFailure verification_handler_failure(VerificationError e) {
  switch (static_cast<std::uint8_t>(e)) {
    case 0:
    case 2: return HandlerFailure::InvalidContract;
    case 1: return HandlerFailure::LimitExceeded;
    case 3: return HandlerFailure::NonCanonicalMaterialization;
    default: return HandlerFailure::Serialization;
  }
}

}  // namespace quor_physical_local_runner

template <>
struct quor_base::EnumTable<quor_physical_local_runner::VerificationMismatchReasonV0> {
  static constexpr std::array<EnumRow, 4> rows{{{"missing_field", ""},
                                                {"unexpected_field", ""},
                                                {"array_length_mismatch", ""},
                                                {"value_mismatch", ""}}};
};

QUOR_PLR_RECORD(VerificationFirstMismatchV0, field<&T::reason>("reason"), field<&T::field_path>("field_path"),
                field<&T::expected_value>("expected_value"), field<&T::actual_value>("actual_value"))
