#pragma once
// The physical implementation request "physical-implementation-request.v0":
// the first input of every physical stage. It names the stage's four other
// inputs (logic netlist, constraints, library, process target) by artifact
// id, schema and content SHA-256, and carries the run's seed.
//
// Reading settles form only; validate() decides the rules. The request's
// identity is the SHA-256 of canonical_json_bytes().
#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "base/bytes.hpp"
#include "base/err/error.hpp"
#include "base/json/json.hpp"
#include "eda_artifacts/logic_netlist.hpp"

namespace quor_eda_artifacts {

inline constexpr std::string_view kPhysicalImplementationRequestSchemaV0 = "physical-implementation-request.v0";

struct PhysicalArtifactIdentityV0 {
  std::string artifact_id;
  std::string artifact_schema;
  std::string content_sha256;
  friend bool operator==(const PhysicalArtifactIdentityV0&, const PhysicalArtifactIdentityV0&) = default;
};

enum class PhysicalImplementationRequestErrorKind : std::uint8_t {
  LogicNetlist,
  SchemaMismatch,
  InvalidField,
  InvalidSha256,
  UnsupportedLogicNetlistSchema,
  DuplicateArtifactId,
  LogicNetlistSchemaMismatch,
  LogicNetlistSha256Mismatch,
  Serialization,
};

// The first rule a request breaks. `text` is the schema found, the field
// path, the artifact schema or id, or the writer's message, by kind.
struct PhysicalImplementationRequestError {
  PhysicalImplementationRequestErrorKind kind = PhysicalImplementationRequestErrorKind::SchemaMismatch;
  std::string text;
  std::optional<LogicNetlistError> logic_netlist;

  // The kind's name with its payload, for people.
  std::string message() const;
  friend bool operator==(const PhysicalImplementationRequestError&,
                         const PhysicalImplementationRequestError&) = default;

  static PhysicalImplementationRequestError of(PhysicalImplementationRequestErrorKind kind, std::string_view text = {});
  static PhysicalImplementationRequestError netlist(LogicNetlistError e);
};

struct PhysicalImplementationRequestV0 {
  std::string schema;
  PhysicalArtifactIdentityV0 logic_netlist;
  PhysicalArtifactIdentityV0 constraints;
  PhysicalArtifactIdentityV0 library;
  PhysicalArtifactIdentityV0 process_target;
  std::uint64_t deterministic_seed = 0;
  friend bool operator==(const PhysicalImplementationRequestV0&, const PhysicalImplementationRequestV0&) = default;

  using Error = PhysicalImplementationRequestError;

  // One whole document, object or array form. Form only.
  [[nodiscard]] static quor_json::Result<PhysicalImplementationRequestV0> read_json(quor_base::ByteView bytes);
  // A deep copy that shares nothing with this request.
  PhysicalImplementationRequestV0 clone() const { return *this; }

  [[nodiscard]] std::expected<void, Error> validate() const;
  [[nodiscard]] std::expected<void, Error> validate_against_logic_netlist(const LogicNetlist& netlist) const;
  // Validates, then the compact form in declaration order.
  [[nodiscard]] std::expected<std::string, Error> canonical_json_bytes() const;
};

// True for the three logic netlist generations.
bool is_logic_netlist_schema(std::string_view schema);

}  // namespace quor_eda_artifacts

template <>
struct quor_base::EnumTable<quor_eda_artifacts::PhysicalImplementationRequestErrorKind> {
  static constexpr std::array<EnumRow, 9> rows{{
      {"LogicNetlist", ""},
      {"SchemaMismatch", ""},
      {"InvalidField", ""},
      {"InvalidSha256", ""},
      {"UnsupportedLogicNetlistSchema", ""},
      {"DuplicateArtifactId", ""},
      {"LogicNetlistSchemaMismatch", ""},
      {"LogicNetlistSha256Mismatch", ""},
      {"Serialization", ""},
  }};
};

template <>
struct quor_json::Describe<quor_eda_artifacts::PhysicalArtifactIdentityV0> {
  using T = quor_eda_artifacts::PhysicalArtifactIdentityV0;
  static constexpr auto json =
      record<T>("PhysicalArtifactIdentityV0", field<&T::artifact_id>("artifact_id"),
                field<&T::artifact_schema>("artifact_schema"), field<&T::content_sha256>("content_sha256"));
};
template <>
struct quor_json::Describe<quor_eda_artifacts::PhysicalImplementationRequestV0> {
  using T = quor_eda_artifacts::PhysicalImplementationRequestV0;
  static constexpr auto json = record<T>(
      "PhysicalImplementationRequestV0", field<&T::schema>("schema"), field<&T::logic_netlist>("logic_netlist"),
      field<&T::constraints>("constraints"), field<&T::library>("library"),
      field<&T::process_target>("process_target"), field<&T::deterministic_seed>("deterministic_seed"));
};
