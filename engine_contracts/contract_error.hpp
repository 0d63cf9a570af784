#pragma once
#include <array>
#include <cstdint>
#include <cstddef>
#include <string>
#include <string_view>

#include "base/err/error.hpp"

namespace quor_engine_contracts {

// The alternatives of every check on the job and result documents, in their
// fixed order (positions are observable through debug texts).
enum class EngineContractErrorKind : std::uint8_t {
  UnsupportedSchema,
  InvalidField,
  TooManyArtifacts,
  DuplicateArtifactId,
  InvalidResultState,
  JobIdMismatch,
  CancellationIdMismatch,
  PlacementMismatch,
  JobDigestMismatch,
  FallbackDenied,
  InvalidFallback,
  Serialization,
};

// One contract violation: the first one a check meets. Field paths and
// reasons are static texts of this library; `owned` holds the schema text
// found, the duplicated artifact id or the writer's message.
struct EngineContractError {
  EngineContractErrorKind kind{};
  std::string_view field;   // UnsupportedSchema, InvalidField, TooManyArtifacts
  std::string_view reason;  // InvalidField, InvalidResultState, InvalidFallback
  std::string owned;        // UnsupportedSchema (found), DuplicateArtifactId (id), Serialization (message)
  std::size_t actual = 0;   // TooManyArtifacts
  std::size_t limit = 0;    // TooManyArtifacts

  static EngineContractError unsupported_schema(std::string_view field, std::string_view found);
  static EngineContractError invalid_field(std::string_view field, std::string_view reason);
  static EngineContractError too_many_artifacts(std::string_view field, std::size_t actual, std::size_t limit);
  static EngineContractError duplicate_artifact_id(std::string_view id);
  static EngineContractError invalid_result_state(std::string_view reason);
  static EngineContractError invalid_fallback(std::string_view reason);
  static EngineContractError serialization(std::string_view message);
  static EngineContractError of(EngineContractErrorKind kind);  // the alternatives without data

  // The user-facing message, no trailing full stop or line end.
  std::string display() const;
  // Alternative name plus its data; only for internal-fault messages.
  std::string debug_text() const;

  bool operator==(const EngineContractError&) const = default;
};

}  // namespace quor_engine_contracts

template <>
struct quor_base::EnumTable<quor_engine_contracts::EngineContractErrorKind> {
  // name: the alternative's name; message: the fixed text or its template.
  static constexpr std::array<EnumRow, 12> rows{{
      {"UnsupportedSchema", "unsupported {field} `{found}`"},
      {"InvalidField", "invalid {field}: {reason}"},
      {"TooManyArtifacts", "{field} contains {actual} artifacts, exceeding limit {limit}"},
      {"DuplicateArtifactId", "duplicate artifact id `{id}`"},
      {"InvalidResultState", "invalid result state: {reason}"},
      {"JobIdMismatch", "result job id does not match the job"},
      {"CancellationIdMismatch", "result cancellation id does not match the job"},
      {"PlacementMismatch", "resolved placement does not match the requested placement"},
      {"JobDigestMismatch", "result provenance does not bind the submitted job"},
      {"FallbackDenied", "device fallback was not authorized"},
      {"InvalidFallback", "invalid device fallback: {reason}"},
      {"Serialization", "serialization failed: {message}"},
  }};
};
