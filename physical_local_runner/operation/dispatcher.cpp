#include "physical_local_runner/operation/dispatcher.hpp"

#include <array>
#include <utility>

#include "base/err/error.hpp"
#include "base/io/io.hpp"
#include "physical_local_runner/bounded_io.hpp"
#include "physical_local_runner/cli_capabilities.hpp"

namespace quor_physical_local_runner::operation {

namespace {

struct Semantics {
  std::string_view word;
  std::string_view statement;
};

constexpr std::array<Semantics, 21> kSemantics{{
    {"pdn-stripe-plan", "Bounded synthetic stripe-plan construction; no resistance, IR/EM, or signoff authority."},
    {"placement-seed-grid", "Bounded synthetic seed-grid construction; this is not optimizing placement."},
    {"placement-legalize",
     "Bounded synthetic grid legalization for explicit targets; this is not optimizing placement."},
    {"placement-pipeline-manifest",
     "Deterministic synthetic seed/legalization manifest construction without executing an optimizing flow."},
    {"placement-pipeline-run",
     "In-process synthetic seed-grid and legalization stages only; no detailed placement, routing, or signoff "
     "authority."},
    {"single-clock-tree",
     "Bounded synthetic clock topology construction without buffer insertion, technology, or timing authority."},
    {"optimize-placement",
     "Deterministic bounded partial optimization for a small single-height standard-cell two-pin subset; no "
     "production optimizer, technology, timing, or signoff authority."},
    {"optimize-clock-tree",
     "Deterministic bounded partial CTS over an abstract unit-delay grid; no electrical buffer, technology, timing, "
     "production CTS, or signoff authority."},
    {"optimize-global-route",
     "Deterministic bounded partial negotiated-congestion routing over an abstract multi-layer capacity grid; no "
     "LEF/DEF, DRC, detailed geometry, timing/SI/antenna, production router, or signoff authority."},
    {"two-pin-manhattan-route",
     "Bounded deterministic obstacle-free grid routing without DRC, RC, timing, or signoff authority."},
    {"two-pin-manhattan-route-congestion",
     "Bounded occupancy and uniform-capacity evidence over deterministic Manhattan routes; not routing "
     "optimization."},
    {"two-pin-obstacle-route",
     "Bounded deterministic grid obstacle routing without technology DRC, RC, timing, or signoff authority."},
    {"two-pin-obstacle-route-bend-aware",
     "Bounded deterministic grid search minimizing wirelength then bends; no detailed-routing or signoff "
     "authority."},
    {"multi-net-obstacle-route",
     "Bounded deterministic sequential capacity-one multi-net obstacle routing; no rip-up, global optimization, "
     "detailed-routing, or signoff authority."},
    {"multi-net-obstacle-route-bend-aware",
     "Bounded deterministic sequential multi-net obstacle routing minimizing wirelength then bends; no global "
     "optimization, detailed-routing, or signoff authority."},
    {"multi-net-uniform-capacity-route",
     "Bounded deterministic multi-net grid routing with one uniform edge capacity; no global optimization, "
     "detailed-routing, or signoff authority."},
    {"multi-net-edge-capacity-route",
     "Bounded deterministic multi-net grid routing with explicit unit-edge capacity overrides; no technology, "
     "detailed-routing, or signoff authority."},
    {"multi-net-congestion-cost-route",
     "Bounded deterministic multi-net grid routing with local incremental congestion cost; no global optimization, "
     "detailed-routing, or signoff authority."},
    {"multi-net-congestion-cost-route-improve",
     "Bounded deterministic single-hotspot single-net reroute with strict overflow-reduction acceptance; no global "
     "optimization, detailed-routing, or signoff authority."},
    {"multi-net-congestion-cost-route-improve-two-pass",
     "At most two deterministic single-hotspot reroute passes with strict overflow-reduction acceptance; no global "
     "optimization, detailed-routing, or signoff authority."},
    {"multi-net-congestion-cost-route-improve-bounded",
     "At most eight deterministic sequential single-hotspot reroute passes with strict overflow-reduction "
     "acceptance; no unbounded or global optimization, detailed-routing, or signoff authority."},
}};

std::unexpected<PhysicalOperationError> contract_failure(std::string_view text) {
  return std::unexpected(PhysicalOperationError{Contract{text}});
}

}  // namespace

std::optional<std::string_view> command_product_semantics(std::string_view word) {
  for (const Semantics& s : kSemantics) {
    if (s.word == word) return s.statement;
  }
  return std::nullopt;
}

std::expected<CommandDispatch, PhysicalOperationError> execute_command_v1_for_cli(PhysicalCommandRequestV1 request) {
  return execute_command_v1_inner(std::move(request), command_handlers());
}

std::expected<CommandDispatch, PhysicalOperationError> execute_command_v1_inner(
    PhysicalCommandRequestV1 request, std::span<const CommandHandlerRow> handlers) {
  if (request.schema != kCommandRequestSchema) {
    return std::unexpected(PhysicalOperationError{SchemaMismatch{request.schema, std::string(kCommandRequestSchema)}});
  }
  if (request.version != kCommandContractVersion) {
    return std::unexpected(PhysicalOperationError{UnsupportedVersion{kCommandContractVersion, request.version}});
  }
  const std::string request_sha256 = sha256_hex(request_canonical_bytes(request));
  const std::string& word = request.request.command;
  const CliCommandRow* capability = find_cli_command(word);
  if (capability == nullptr) return contract_failure(contract::kCapabilityMissing);
  const std::optional<std::string_view> semantics = command_product_semantics(word);
  if (!semantics) return contract_failure(contract::kNotExposed);
  const std::string& input = request.request.input_json;
  if (input.size() > capability->max_input_bytes) return contract_failure(contract::kInputTooLarge);
  const CommandHandlerRow* handler = nullptr;
  for (const CommandHandlerRow& row : handlers) {
    if (row.word == word) {
      handler = &row;
      break;
    }
  }
  if (handler == nullptr || handler->compute == nullptr) return contract_failure(contract::kNotExposed);

  std::string output;
  if (auto ran = run_product_handler(*handler, input, output); !ran) {
    // Only an unroutable route leaves its finished document behind.
    return std::unexpected(PhysicalOperationError{Runner{ran.error(), std::move(output)}});
  }

  std::string_view document = output;
  if (document.ends_with('\n')) document.remove_suffix(1);
  auto payload = quor_json::parse_value(document);
  if (!payload) return std::unexpected(PhysicalOperationError{Json{payload.error().describe()}});
  const std::string payload_bytes = quor_json::to_compact_value(*payload);

  PhysicalCommandResultV1 result;
  result.schema = std::string(kCommandResultSchema);
  result.version = kCommandContractVersion;
  result.operation_id = command_operation_id(word);
  result.command = word;
  result.input_schema = std::string(capability->input_schema);
  result.artifact.content_sha256 = sha256_hex(payload_bytes);
  result.artifact.artifact_id = command_artifact_id(word, result.artifact.content_sha256);
  result.artifact.artifact_schema = std::string(capability->output_schema);
  result.artifact.media_type = std::string(kMediaTypeJson);
  result.artifact.size_bytes = payload_bytes.size();
  result.artifact.execution_semantics = std::string(*semantics);
  result.artifact.payload = std::move(*payload);
  result.provenance.contract_version = kCommandContractVersion;
  result.provenance.engine = std::string(kEngineName);
  result.provenance.engine_version = std::string(kEngineVersion);
  result.provenance.implementation = std::string(kDispatcherImplementation);
  result.provenance.operation_id = result.operation_id;
  result.provenance.request_sha256 = request_sha256;
  result.provenance.deterministic = true;
  return CommandDispatch{std::move(result), std::move(output)};
}

std::expected<void, PhysicalLocalRunnerError> run_product_command_cli(const CommandHandlerRow& row, int in, int out) {
  const CliCommandRow* capability = find_cli_command(row.word);
  if (capability == nullptr || row.rewrite_input == nullptr) {
    quor_base::internal_fault("a product command runs on the command line only with its input record");
  }
  auto bytes = read_bounded(in, capability->max_input_bytes);
  if (!bytes) return std::unexpected(bytes.error());
  auto input = row.rewrite_input(*bytes);
  if (!input) return std::unexpected(PhysicalLocalRunnerError::InvalidJson);
  auto dispatched = execute_command_v1_inner(physical_command_request_v1({std::string(row.word), std::move(*input)}),
                                             std::span<const CommandHandlerRow>(&row, 1));
  if (!dispatched) {
    if (const auto* failed = std::get_if<Runner>(&dispatched.error()); failed && !failed->document.empty()) {
      // The route's answer is printed; the command still ends with its category.
      (void)quor_base::io::write_all(out, failed->document);
    }
    return std::unexpected(into_runner_error(dispatched.error()));
  }
  if (!quor_base::io::write_all(out, dispatched->output)) return std::unexpected(PhysicalLocalRunnerError::OutputIo);
  return {};
}

}  // namespace quor_physical_local_runner::operation
