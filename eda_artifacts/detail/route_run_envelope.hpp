#pragma once
// The shape, checks and error shared by the run envelopes of the route
// stages (bounded route search, route tree materialization, route resource
// accounting). Each stage keeps its own record type, so its reader names
// it, and its own error type; only the fixed texts differ.
#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/err/error.hpp"
#include "base/json/json.hpp"
#include "eda_artifacts/detail/physical_rules.hpp"
#include "eda_artifacts/layout_ir/layout_ir.hpp"
#include "eda_artifacts/physical_run.hpp"

namespace quor_eda_artifacts {

enum class RouteRunEnvelopeErrorKind : std::uint8_t {
  SchemaMismatch,
  InvalidIdentifier,
  InvalidSha256,
  OperationContractMismatch,
  InvalidRequestedResources,
  InputsMismatch,
  OutputMismatch,
  Serialization,
};

// One error type per envelope (`Tag` tells them apart); `text` is the
// writer's message of Serialization and empty otherwise.
template <class Tag>
struct RouteRunEnvelopeError {
  RouteRunEnvelopeErrorKind kind = RouteRunEnvelopeErrorKind::SchemaMismatch;
  std::string text;

  std::string message() const {
    std::string out(quor_base::enum_name(kind));
    if (!text.empty()) out += "(" + text + ")";
    return out;
  }
  friend bool operator==(const RouteRunEnvelopeError&, const RouteRunEnvelopeError&) = default;
};

// The runner build every route stage writes into its envelope's producer.
inline constexpr std::string_view kRouteRunnerBuildId = "physical-local-runner-0.1.0-source-unqualified";

namespace detail {

struct RouteRunArtifactSlot {
  std::string_view role;
  std::string_view artifact_schema;
};

struct RouteRunEnvelopeTexts {
  std::string_view schema;
  std::string_view operation_contract_id;
  std::span<const RouteRunArtifactSlot> inputs;
  std::string_view output_artifact_id;
  RouteRunArtifactSlot output;
};

inline constexpr std::uint16_t kMaxRunCpuThreads = 1024;
inline constexpr std::uint64_t kMaxRunMemoryBytes = std::uint64_t{1} << 50;

// The artifact id, role and schema as texts, then the identity.
inline std::optional<RouteRunEnvelopeErrorKind> check_run_artifact(const PhysicalRunArtifactRefV0& a) {
  using K = RouteRunEnvelopeErrorKind;
  if (!layout_ir::is_layout_identifier(a.artifact_id) || !layout_ir::is_layout_identifier(a.role) ||
      !layout_ir::is_layout_identifier(a.artifact_schema)) {
    return K::InvalidIdentifier;
  }
  if (!is_digest(a.sha256)) return K::InvalidSha256;
  return std::nullopt;
}

// The envelope's rules in their fixed order; the first broken one.
template <class Envelope>
std::optional<RouteRunEnvelopeErrorKind> check_route_run_envelope(const Envelope& e, const RouteRunEnvelopeTexts& texts) {
  using K = RouteRunEnvelopeErrorKind;
  if (e.schema != texts.schema) return K::SchemaMismatch;
  if (!layout_ir::is_layout_identifier(e.job_id)) return K::InvalidIdentifier;
  if (!is_digest(e.job_sha256)) return K::InvalidSha256;
  if (e.operation_contract_id != texts.operation_contract_id) return K::OperationContractMismatch;
  const auto& r = e.requested_resources;
  if (r.cpu_threads < 1 || r.cpu_threads > kMaxRunCpuThreads || r.gpu_devices != 0 || r.memory_bytes < 1 ||
      r.memory_bytes > kMaxRunMemoryBytes) {
    return K::InvalidRequestedResources;
  }
  if (!layout_ir::is_layout_identifier(e.producer.runner_build_id) ||
      !layout_ir::is_layout_identifier(e.producer.engine_build_id) ||
      !layout_ir::is_layout_identifier(e.producer.numeric_policy_id)) {
    return K::InvalidIdentifier;
  }
  if (e.inputs.size() != texts.inputs.size()) return K::InputsMismatch;
  for (std::size_t i = 0; i < e.inputs.size(); ++i) {
    const auto& in = e.inputs[i];
    if (auto k = check_run_artifact(in)) return k;
    if (in.role != texts.inputs[i].role || in.artifact_schema != texts.inputs[i].artifact_schema) {
      return K::InputsMismatch;
    }
    for (std::size_t j = 0; j < i; ++j) {
      if (e.inputs[j].artifact_id == in.artifact_id) return K::InputsMismatch;
    }
  }
  if (auto k = check_run_artifact(e.output)) return k;
  if (e.output.artifact_id != texts.output_artifact_id || e.output.role != texts.output.role ||
      e.output.artifact_schema != texts.output.artifact_schema) {
    return K::OutputMismatch;
  }
  for (const auto& in : e.inputs) {
    if (in.artifact_id == e.output.artifact_id) return K::OutputMismatch;
  }
  return std::nullopt;
}

}  // namespace detail
}  // namespace quor_eda_artifacts

template <>
struct quor_base::EnumTable<quor_eda_artifacts::RouteRunEnvelopeErrorKind> {
  static constexpr std::array<EnumRow, 8> rows{{
      {"SchemaMismatch", ""},
      {"InvalidIdentifier", ""},
      {"InvalidSha256", ""},
      {"OperationContractMismatch", ""},
      {"InvalidRequestedResources", ""},
      {"InputsMismatch", ""},
      {"OutputMismatch", ""},
      {"Serialization", ""},
  }};
};
