#pragma once
// The run envelope of the route resource accounting stage, "physical-route-resource-accounting-run-envelope.v0":
// which engine job ran the stage, under which contract, with which
// resources and producer, from which inputs and into which output, each
// artifact named by its identity. Shape and checks are shared with the
// other route stage envelopes; the fixed texts are this stage's.
#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.hpp"
#include "base/json/json.hpp"
#include "eda_artifacts/detail/route_run_envelope.hpp"
#include "eda_artifacts/layout_ir/layout_ir.hpp"
#include "eda_artifacts/physical_run.hpp"

namespace quor_eda_artifacts::physical_route_resource_accounting_run {

inline constexpr std::string_view kRunEnvelopeSchemaV0 = "physical-route-resource-accounting-run-envelope.v0";
inline constexpr std::string_view kOperationContractId = "physical-route-resource-accounting-job.v0";
inline constexpr std::string_view kOutputArtifactId = "physical-synthetic-route-resource-accounting";
inline constexpr std::string_view kOutputRole = "route_resource_accounting";
inline constexpr std::string_view kOutputSchema = "physical-synthetic-route-resource-accounting.v0";
// Where the stage commits the envelope in its output set.
inline constexpr std::string_view kEnvelopeFileName = "physical-route-resource-accounting-run-envelope.json";
inline constexpr std::string_view kEnvelopeArtifactId = "physical-route-resource-accounting-run-envelope";
inline constexpr std::string_view kEnvelopeRole = "run_evidence";

inline constexpr std::array<detail::RouteRunArtifactSlot, 5> kInputs{
    detail::RouteRunArtifactSlot{"route_search_problem", "physical-synthetic-route-search-problem.v0"},
    detail::RouteRunArtifactSlot{"route_search_policy", "physical-synthetic-route-search-policy.v0"},
    detail::RouteRunArtifactSlot{"route_demand_track_graph", "physical-synthetic-route-demand-track-graph.v0"},
    detail::RouteRunArtifactSlot{"route_search_result", "physical-synthetic-bounded-route-search-result.v0"},
    detail::RouteRunArtifactSlot{"route_tree", "physical-synthetic-route-tree.v0"},
};

struct PhysicalRouteResourceAccountingRunEnvelopeErrorTag {};
using PhysicalRouteResourceAccountingRunEnvelopeError = RouteRunEnvelopeError<PhysicalRouteResourceAccountingRunEnvelopeErrorTag>;

struct PhysicalRouteResourceAccountingRunEnvelopeV0 {
  std::string schema;
  std::string job_id;
  std::string job_sha256;
  std::string operation_contract_id;
  std::uint64_t deterministic_seed = 0;
  layout_ir::PhysicalStageResourceBudgetV0 requested_resources;
  PhysicalRunProducerV0 producer;
  std::vector<PhysicalRunArtifactRefV0> inputs;
  PhysicalRunArtifactRefV0 output;
  friend bool operator==(const PhysicalRouteResourceAccountingRunEnvelopeV0&, const PhysicalRouteResourceAccountingRunEnvelopeV0&) = default;

  using Error = PhysicalRouteResourceAccountingRunEnvelopeError;

  [[nodiscard]] static quor_json::Result<PhysicalRouteResourceAccountingRunEnvelopeV0> read_json(quor_base::ByteView bytes);
  void write_json(quor_json::Sink& sink) const;
  std::string write_json() const;
  bool equals(const PhysicalRouteResourceAccountingRunEnvelopeV0& other) const { return *this == other; }

  [[nodiscard]] std::expected<void, Error> validate() const;
  // Validates, then the compact form.
  [[nodiscard]] std::expected<std::string, Error> canonical_json_bytes() const;
};

// The artifact id, role and schema as texts, then the identity.
[[nodiscard]] std::expected<void, PhysicalRouteResourceAccountingRunEnvelopeError> validate_artifact(const PhysicalRunArtifactRefV0& artifact);

}  // namespace quor_eda_artifacts::physical_route_resource_accounting_run

template <>
struct quor_json::Describe<quor_eda_artifacts::physical_route_resource_accounting_run::PhysicalRouteResourceAccountingRunEnvelopeV0> {
  using T = quor_eda_artifacts::physical_route_resource_accounting_run::PhysicalRouteResourceAccountingRunEnvelopeV0;
  static constexpr auto json = record<T>(
      "PhysicalRouteResourceAccountingRunEnvelopeV0", field<&T::schema>("schema"), field<&T::job_id>("job_id"),
      field<&T::job_sha256>("job_sha256"), field<&T::operation_contract_id>("operation_contract_id"),
      field<&T::deterministic_seed>("deterministic_seed"), field<&T::requested_resources>("requested_resources"),
      field<&T::producer>("producer"), field<&T::inputs>("inputs"), field<&T::output>("output"));
};
