#pragma once
// The physical run envelope "physical-run-envelope.v0": the evidence record
// of one physical implementation stage run (which kind of stage, for which
// job, under which contract, with which seed, resources and producer, from
// which five inputs into which output). The runner commits it beside the
// stage's outputs; the readback checks it again without re-running.
//
// The producer and artifact reference records are shared with the run
// envelopes and evidence documents of the route stages.
#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.hpp"
#include "base/err/error.hpp"
#include "base/json/json.hpp"
#include "eda_artifacts/layout_ir/layout_ir.hpp"

namespace quor_eda_artifacts {

inline constexpr std::string_view kPhysicalRunEnvelopeSchemaV0 = "physical-run-envelope.v0";
// How an output set lists the envelope.
inline constexpr std::string_view kPhysicalRunEnvelopeFileName = "physical-run-envelope.json";
inline constexpr std::string_view kPhysicalRunEnvelopeArtifactId = "physical-run-envelope";
inline constexpr std::string_view kPhysicalRunEnvelopeRole = "run_evidence";
// The one output every implementation run kind produces.
inline constexpr std::string_view kPhysicalLayoutIrArtifactId = "physical-layout-ir";
inline constexpr std::string_view kPhysicalLayoutIrRole = "layout_ir";

struct PhysicalRunProducerV0 {
  std::string runner_build_id;
  std::string engine_build_id;
  std::string numeric_policy_id;
  friend bool operator==(const PhysicalRunProducerV0&, const PhysicalRunProducerV0&) = default;

  // Appends one compact JSON object, members in declaration order.
  void write_json(std::string& out) const;
  bool equals(const PhysicalRunProducerV0& other) const { return *this == other; }
};

struct PhysicalRunArtifactRefV0 {
  std::string artifact_id;
  std::string role;
  std::string artifact_schema;
  std::string sha256;
  friend bool operator==(const PhysicalRunArtifactRefV0&, const PhysicalRunArtifactRefV0&) = default;

  void write_json(std::string& out) const;
  bool equals(const PhysicalRunArtifactRefV0& other) const { return *this == other; }
};

enum class PhysicalRunEnvelopeErrorKind : std::uint8_t {
  SchemaMismatch,
  UnsupportedRunKind,
  UnsupportedOperationContract,
  InvalidField,
  InvalidSha256,
  InvalidRequestedResources,
  InputCountMismatch,
  InputRoleMismatch,
  InputSchemaMismatch,
  DuplicateArtifactId,
  UnexpectedOutput,
  Serialization,
};

// `text`: the schema, run kind or contract found, the field path, the
// expected role or the writer's message; `count`: the number of inputs.
struct PhysicalRunEnvelopeError {
  PhysicalRunEnvelopeErrorKind kind = PhysicalRunEnvelopeErrorKind::SchemaMismatch;
  std::string text;
  std::uint64_t count = 0;

  std::string message() const;
  friend bool operator==(const PhysicalRunEnvelopeError&, const PhysicalRunEnvelopeError&) = default;

  static PhysicalRunEnvelopeError of(PhysicalRunEnvelopeErrorKind kind, std::string_view text = {});
  static PhysicalRunEnvelopeError input_count(std::uint64_t count);
};

// The schemas a run kind fixes for its constraints, library and process
// target inputs.
struct PhysicalRunKindSchemas {
  std::string_view run_kind;
  std::string_view constraints;
  std::string_view library;
  std::string_view process_target;
};
// The nine implementation run kinds, in their fixed order.
extern const std::array<PhysicalRunKindSchemas, 9> kPhysicalRunKinds;
// Exact, case-sensitive match; nullptr for any other text.
const PhysicalRunKindSchemas* find_physical_run_kind(std::string_view run_kind);

struct PhysicalRunEnvelopeV0 {
  std::string schema;
  std::string run_kind;
  std::string job_id;
  std::string job_sha256;
  std::string operation_contract_id;
  std::uint64_t deterministic_seed = 0;
  layout_ir::PhysicalStageResourceBudgetV0 requested_resources;
  PhysicalRunProducerV0 producer;
  std::vector<PhysicalRunArtifactRefV0> inputs;
  PhysicalRunArtifactRefV0 output;
  friend bool operator==(const PhysicalRunEnvelopeV0&, const PhysicalRunEnvelopeV0&) = default;

  using Error = PhysicalRunEnvelopeError;

  [[nodiscard]] static quor_json::Result<PhysicalRunEnvelopeV0> read_json(quor_base::ByteView bytes);
  [[nodiscard]] std::expected<void, Error> validate() const;
  [[nodiscard]] std::expected<std::string, Error> canonical_json_bytes() const;
};

// The identifier rule on id, role and schema, then the digest rule.
[[nodiscard]] std::expected<void, PhysicalRunEnvelopeError> validate_artifact(const PhysicalRunArtifactRefV0& ref);

}  // namespace quor_eda_artifacts

template <>
struct quor_base::EnumTable<quor_eda_artifacts::PhysicalRunEnvelopeErrorKind> {
  static constexpr std::array<EnumRow, 12> rows{{
      {"SchemaMismatch", ""},
      {"UnsupportedRunKind", ""},
      {"UnsupportedOperationContract", ""},
      {"InvalidField", ""},
      {"InvalidSha256", ""},
      {"InvalidRequestedResources", ""},
      {"InputCountMismatch", ""},
      {"InputRoleMismatch", ""},
      {"InputSchemaMismatch", ""},
      {"DuplicateArtifactId", ""},
      {"UnexpectedOutput", ""},
      {"Serialization", ""},
  }};
};

template <>
struct quor_json::Describe<quor_eda_artifacts::PhysicalRunProducerV0> {
  using T = quor_eda_artifacts::PhysicalRunProducerV0;
  static constexpr auto json =
      record<T>("PhysicalRunProducerV0", field<&T::runner_build_id>("runner_build_id"),
                field<&T::engine_build_id>("engine_build_id"), field<&T::numeric_policy_id>("numeric_policy_id"));
};
template <>
struct quor_json::Describe<quor_eda_artifacts::PhysicalRunArtifactRefV0> {
  using T = quor_eda_artifacts::PhysicalRunArtifactRefV0;
  static constexpr auto json =
      record<T>("PhysicalRunArtifactRefV0", field<&T::artifact_id>("artifact_id"), field<&T::role>("role"),
                field<&T::artifact_schema>("artifact_schema"), field<&T::sha256>("sha256"));
};
template <>
struct quor_json::Describe<quor_eda_artifacts::PhysicalRunEnvelopeV0> {
  using T = quor_eda_artifacts::PhysicalRunEnvelopeV0;
  static constexpr auto json = record<T>(
      "PhysicalRunEnvelopeV0", field<&T::schema>("schema"), field<&T::run_kind>("run_kind"),
      field<&T::job_id>("job_id"), field<&T::job_sha256>("job_sha256"),
      field<&T::operation_contract_id>("operation_contract_id"),
      field<&T::deterministic_seed>("deterministic_seed"), field<&T::requested_resources>("requested_resources"),
      field<&T::producer>("producer"), field<&T::inputs>("inputs"), field<&T::output>("output"));
};
