#pragma once
// The runner's two self-descriptions. The command table of the command-line
// document is also the registry of direct commands: the product command
// dispatcher and the artifact store look a command's schemas and input bound
// up here, by word.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/json.hpp"
#include "engine_contracts/capabilities.hpp"

namespace quor_physical_local_runner {

inline constexpr std::string_view kRunnerVersion = "0.1.0";
inline constexpr std::string_view kCliCapabilitiesSchema = "tessavirn.physical.local-cli-capabilities.v0";

struct PhysicalLocalCliCommandCapabilityV0 {
  std::string subcommand;
  std::string input_schema;
  std::string output_schema;
  std::uint64_t max_input_bytes = 0;
  bool operator==(const PhysicalLocalCliCommandCapabilityV0&) const = default;
};

// What the runner does not claim; only local_only is true.
struct PhysicalLocalCliAuthorityV0 {
  bool local_only = true;
  bool workspace_publication = false;
  bool server_execution = false;
  bool cloud_execution = false;
  bool technology_authority = false;
  bool drc_authority = false;
  bool optimization_authority = false;
  bool buffer_insertion_authority = false;
  bool resistance_authority = false;
  bool ir_em_authority = false;
  bool rc_authority = false;
  bool timing_authority = false;
  bool signoff_authority = false;
  bool operator==(const PhysicalLocalCliAuthorityV0&) const = default;
};

struct PhysicalLocalCliCapabilitiesV0 {
  std::string schema;
  std::string runner_version;
  std::vector<PhysicalLocalCliCommandCapabilityV0> commands;
  PhysicalLocalCliAuthorityV0 authority;
  bool operator==(const PhysicalLocalCliCapabilitiesV0&) const = default;
};

// One row of the fixed command table.
struct CliCommandRow {
  std::string_view subcommand;
  std::string_view input_schema;
  std::string_view output_schema;
  std::uint64_t max_input_bytes;
};

inline constexpr std::uint64_t kKiB64 = 65536;
inline constexpr std::uint64_t kKiB128 = 131072;

// The 39 entries, in the order they are published.
inline constexpr std::array<CliCommandRow, 39> kCliCommands{{
    {"pdn-stripe-plan", "tessavirn.physical.cli.pdn-stripe-plan.input.v0", "physical-synthetic-pdn-stripe-plan.v0",
     kKiB64},
    {"optimize-clock-tree", "tessavirn.physical.optimize-clock-tree.input.v1",
     "tessavirn.physical.optimize-clock-tree.v1", kKiB128},
    {"optimize-global-route", "tessavirn.physical.optimize-global-route.input.v1",
     "tessavirn.physical.optimize-global-route.v1", 262144},
    {"optimize-detailed-route", "tessavirn.physical.optimize-detailed-route.request.v1",
     "tessavirn.physical.optimize-detailed-route.v1", kKiB64},
    {"verify-detailed-route", "tessavirn.physical.verify-detailed-route.request.v1",
     "tessavirn.physical.verify-detailed-route.v1", kKiB64},
    {"optimize-placement", "tessavirn.physical.optimize-placement.input.v1",
     "tessavirn.physical.optimize-placement.v1", kKiB128},
    {"placement-legalize", "tessavirn.physical.cli.placement-legalize.input.v0",
     "physical-synthetic-placement-legalization.v0", kKiB64},
    {"placement-pipeline-analyze", "tessavirn.physical.local-placement-pipeline-run.v0",
     "tessavirn.physical.local-placement-pipeline-analysis.v0", kKiB64},
    {"placement-pipeline-manifest", "tessavirn.physical.cli.placement-seed-grid.input.v0",
     "tessavirn.physical.local-placement-pipeline-manifest.v0", kKiB64},
    {"placement-pipeline-run", "tessavirn.physical.cli.placement-seed-grid.input.v0",
     "tessavirn.physical.local-placement-pipeline-run.v0", kKiB64},
    {"placement-pipeline-verify", "tessavirn.physical.local-placement-pipeline-manifest.v0",
     "tessavirn.physical.local-placement-pipeline-manifest.v0", kKiB64},
    {"placement-seed-grid", "tessavirn.physical.cli.placement-seed-grid.input.v0",
     "physical-synthetic-placement-seed-grid.v0", kKiB64},
    {"single-clock-tree", "tessavirn.physical.cli.single-clock-tree.input.v0",
     "physical-synthetic-single-clock-tree.v0", kKiB64},
    {"two-pin-manhattan-route", "tessavirn.physical.cli.two-pin-manhattan-route.input.v0",
     "tessavirn.physical.local-two-pin-manhattan-route.v0", kKiB64},
    {"two-pin-manhattan-route-verify", "tessavirn.physical.cli.two-pin-manhattan-route-verify.input.v0",
     "tessavirn.physical.local-two-pin-manhattan-route-verification.v0", 524288},
    {"two-pin-manhattan-route-congestion", "tessavirn.physical.cli.two-pin-manhattan-route-congestion.input.v0",
     "tessavirn.physical.local-two-pin-manhattan-route-congestion.v0", kKiB128},
    {"two-pin-obstacle-route", "tessavirn.physical.cli.two-pin-obstacle-route.input.v0",
     "tessavirn.physical.local-two-pin-obstacle-route.v0", kKiB128},
    {"two-pin-obstacle-route-verify", "tessavirn.physical.cli.two-pin-obstacle-route-verify.input.v0",
     "tessavirn.physical.local-two-pin-obstacle-route-verification.v0", kKiB128},
    {"multi-net-obstacle-route", "tessavirn.physical.cli.multi-net-obstacle-route.input.v0",
     "tessavirn.physical.local-multi-net-obstacle-route.v0", kKiB128},
    {"multi-net-obstacle-route-verify", "tessavirn.physical.cli.multi-net-obstacle-route-verify.input.v0",
     "tessavirn.physical.local-multi-net-obstacle-route-verification.v0", kKiB128},
    {"multi-net-route-metrics", "tessavirn.physical.cli.multi-net-route-metrics.input.v0",
     "tessavirn.physical.local-multi-net-route-metrics.v0", kKiB128},
    {"two-pin-obstacle-route-bend-aware", "tessavirn.physical.cli.two-pin-obstacle-route-bend-aware.input.v0",
     "tessavirn.physical.local-two-pin-obstacle-route-bend-aware.v0", kKiB128},
    {"multi-net-obstacle-route-bend-aware", "tessavirn.physical.cli.multi-net-obstacle-route-bend-aware.input.v0",
     "tessavirn.physical.local-multi-net-obstacle-route-bend-aware.v0", kKiB128},
    {"multi-net-obstacle-route-bend-aware-verify",
     "tessavirn.physical.cli.multi-net-obstacle-route-bend-aware-verify.input.v0",
     "tessavirn.physical.local-multi-net-obstacle-route-bend-aware-verification.v0", kKiB128},
    {"multi-net-uniform-capacity-route", "tessavirn.physical.cli.multi-net-uniform-capacity-route.input.v0",
     "tessavirn.physical.local-multi-net-uniform-capacity-route.v0", kKiB128},
    {"multi-net-uniform-capacity-route-verify",
     "tessavirn.physical.cli.multi-net-uniform-capacity-route-verify.input.v0",
     "tessavirn.physical.local-multi-net-uniform-capacity-route-verification.v0", kKiB128},
    {"multi-net-edge-capacity-route", "tessavirn.physical.cli.multi-net-edge-capacity-route.input.v0",
     "tessavirn.physical.local-multi-net-edge-capacity-route.v0", kKiB128},
    {"multi-net-edge-capacity-route-verify", "tessavirn.physical.cli.multi-net-edge-capacity-route-verify.input.v0",
     "tessavirn.physical.local-multi-net-edge-capacity-route-verification.v0", kKiB128},
    {"multi-net-congestion-cost-route", "tessavirn.physical.cli.multi-net-congestion-cost-route.input.v0",
     "tessavirn.physical.local-multi-net-congestion-cost-route.v0", kKiB128},
    {"multi-net-congestion-cost-route-verify",
     "tessavirn.physical.cli.multi-net-congestion-cost-route-verify.input.v0",
     "tessavirn.physical.local-multi-net-congestion-cost-route-verification.v0", kKiB128},
    {"multi-net-congestion-cost-route-improve",
     "tessavirn.physical.cli.multi-net-congestion-cost-route-improve.input.v0",
     "tessavirn.physical.local-multi-net-congestion-cost-route-improvement.v0", kKiB128},
    {"multi-net-congestion-cost-route-improve-verify",
     "tessavirn.physical.cli.multi-net-congestion-cost-route-improve-verify.input.v0",
     "tessavirn.physical.local-multi-net-congestion-cost-route-improvement-verification.v0", kKiB128},
    {"multi-net-congestion-cost-route-improve-two-pass",
     "tessavirn.physical.cli.multi-net-congestion-cost-route-improve-two-pass.input.v0",
     "tessavirn.physical.local-multi-net-congestion-cost-route-two-pass-improvement.v0", kKiB128},
    {"multi-net-congestion-cost-route-improve-two-pass-verify",
     "tessavirn.physical.cli.multi-net-congestion-cost-route-improve-two-pass-verify.input.v0",
     "tessavirn.physical.local-multi-net-congestion-cost-route-two-pass-improvement-verification.v0", kKiB128},
    {"multi-net-congestion-cost-route-improve-bounded",
     "tessavirn.physical.cli.multi-net-congestion-cost-route-improve-bounded.input.v0",
     "tessavirn.physical.local-multi-net-congestion-cost-route-bounded-improvement.v0", kKiB128},
    {"multi-net-congestion-cost-route-improve-bounded-verify",
     "tessavirn.physical.cli.multi-net-congestion-cost-route-improve-bounded-verify.input.v0",
     "tessavirn.physical.local-multi-net-congestion-cost-route-bounded-improvement-verification.v0", kKiB128},
    {"routed-layout-ir-semantic-verify", "tessavirn.physical.cli.routed-layout-ir-semantic-verify.input.v0",
     "tessavirn.physical.local-routed-layout-ir-semantic-verification.v0", 0},
    {"routed-layout-ir-logic-netlist-verify", "tessavirn.physical.cli.routed-layout-ir-logic-netlist-verify.input.v0",
     "tessavirn.physical.local-routed-layout-ir-logic-netlist-verification.v0", 4194304},
    {"routed-layout-ir-terminal-anchor-verify",
     "tessavirn.physical.cli.routed-layout-ir-terminal-anchor-verify.input.v0",
     "tessavirn.physical.local-routed-layout-ir-terminal-anchor-verification.v0", 0},
}};

// The first row whose subcommand is `word`, byte for byte.
[[nodiscard]] const CliCommandRow* find_cli_command(std::string_view word);

// The command-line capabilities document, fresh from the constants.
[[nodiscard]] PhysicalLocalCliCapabilitiesV0 cli_capabilities();

// The engine-job capabilities: the thirteen wired stage operations, sorted.
[[nodiscard]] quor_engine_contracts::LocalRunnerCapabilitiesV1 capabilities();

}  // namespace quor_physical_local_runner

template <>
struct quor_json::Describe<quor_physical_local_runner::PhysicalLocalCliCommandCapabilityV0> {
  using T = quor_physical_local_runner::PhysicalLocalCliCommandCapabilityV0;
  static constexpr auto json = record<T>("PhysicalLocalCliCommandCapabilityV0", field<&T::subcommand>("subcommand"),
                                         field<&T::input_schema>("input_schema"),
                                         field<&T::output_schema>("output_schema"),
                                         field<&T::max_input_bytes>("max_input_bytes"));
};
template <>
struct quor_json::Describe<quor_physical_local_runner::PhysicalLocalCliAuthorityV0> {
  using T = quor_physical_local_runner::PhysicalLocalCliAuthorityV0;
  static constexpr auto json = record<T>(
      "PhysicalLocalCliAuthorityV0", field<&T::local_only>("local_only"),
      field<&T::workspace_publication>("workspace_publication"), field<&T::server_execution>("server_execution"),
      field<&T::cloud_execution>("cloud_execution"), field<&T::technology_authority>("technology_authority"),
      field<&T::drc_authority>("drc_authority"), field<&T::optimization_authority>("optimization_authority"),
      field<&T::buffer_insertion_authority>("buffer_insertion_authority"),
      field<&T::resistance_authority>("resistance_authority"), field<&T::ir_em_authority>("ir_em_authority"),
      field<&T::rc_authority>("rc_authority"), field<&T::timing_authority>("timing_authority"),
      field<&T::signoff_authority>("signoff_authority"));
};
template <>
struct quor_json::Describe<quor_physical_local_runner::PhysicalLocalCliCapabilitiesV0> {
  using T = quor_physical_local_runner::PhysicalLocalCliCapabilitiesV0;
  static constexpr auto json = record<T>("PhysicalLocalCliCapabilitiesV0", field<&T::schema>("schema"),
                                         field<&T::runner_version>("runner_version"),
                                         field<&T::commands>("commands"), field<&T::authority>("authority"));
};
