// The route-search policy readback: the runner's one-line receipt is printed
// only as the exact canonical bytes of a receipt whose fixed identifiers,
// work budget and two digest bindings quor has checked itself.
#include "base/hash/sha256.hpp"
#include "cli/dispatch/paths.hpp"
#include "cli/dispatch/physical_readback.hpp"
#include "cli/runner/launch.hpp"
#include "cli/runner/pinned_project.hpp"
#include "cli/runner/required_sibling.hpp"
#include "cli/runner/sealed_snapshot.hpp"

namespace quor_cli::dispatch::physical_readback {

namespace {

constexpr std::string_view kProgram = "quor-physical-runner";
constexpr std::string_view kPinLabel = "Physical route-search policy";
constexpr std::string_view kRunLabel = "Physical route-search policy materialization readback";
constexpr std::string_view kSuffix = "-source-unqualified";

constexpr std::uint64_t kMaxFrontierStates = 262144;
constexpr std::uint64_t kMaxExpandedPerConnection = 1048576;
constexpr std::uint64_t kMaxTotalExpanded = 8388608;

constexpr std::string_view kBadSize = "invalid Physical route-search policy readback receipt size";
constexpr std::string_view kNoNewline = "Physical route-search policy readback receipt must have one newline";
constexpr std::string_view kNoncanonical = "noncanonical Physical route-search policy readback receipt";
constexpr std::string_view kInvalid = "invalid Physical route-search policy readback receipt";
constexpr std::string_view kArtifactBinding = "Physical route-search policy artifact binding mismatch";
constexpr std::string_view kManifestBinding = "Physical route-search policy manifest binding mismatch";

bool digest(std::string_view s) { return is_lower_hex_digits(s, 64); }

struct RunnerOutput {
  quor_base::Bytes out, err;
  int exit_code = 126;
};

std::unexpected<std::string> error(std::string_view text) { return std::unexpected(std::string(text)); }

// The sealed copy of the runner beside quor, in the pinned project, with
// capped output whose streams must agree with its status.
std::expected<RunnerOutput, std::string> run_physical_runner_route_search_policy(const std::string& project,
                                                                                 const std::string& job,
                                                                                 const std::string& set) {
  auto pinned = runner::open_project_directory(project, kPinLabel);
  if (!pinned) return error(pinned.error().text);
  auto engine = runner::resolve_required_sibling(runner::EngineHost::current(), kProgram);
  if (!engine) return error(engine.error().message);
  if (auto ok = runner::verify_sibling_unchanged(*engine); !ok) return error(ok.error().text);
  auto command = runner::engine_command(*engine);
  for (std::string_view a : {std::string_view("route-search-policy-materialization-readback"),
                             std::string_view("--workspace-root"), std::string_view("."),
                             std::string_view("--job-sha256"), std::string_view(job), std::string_view("--set-sha256"),
                             std::string_view(set)})
    runner::append_argument(command, std::string(a));
  command.in = quor_base::proc::Stdio::Null;
  command.out = quor_base::proc::Stdio::Pipe;
  command.err = quor_base::proc::Stdio::Pipe;
  runner::pin_working_directory(command, pinned->descriptor.get());
  auto run = runner::run_child_with_capture(command, std::nullopt, kPolicyReceiptMaxBytes, kPolicyRunnerStderrMaxBytes);
  auto project_ok = runner::verify_project_unchanged(*pinned);
  auto runner_ok = runner::verify_sibling_unchanged(*engine);
  if (!project_ok) return error(project_ok.error().text);
  if (!runner_ok) return error(runner_ok.error().text);
  if (!run) {
    if (std::holds_alternative<runner::LimitsExceeded>(run.error()))
      return error(std::string(kRunLabel) + " output exceeds its byte limit");
    return error(std::get<runner::IoError>(run.error()).text);
  }
  RunnerOutput o;
  // A run that did not exit on its own (a signal) counts as 126 here.
  o.exit_code = run->exited() ? run->exit_code() : 126;
  if (o.exit_code == 0 && !run->err.empty()) return error(std::string(kRunLabel) + " wrote stderr on success");
  if (o.exit_code != 0 && !run->out.empty()) return error(std::string(kRunLabel) + " wrote stdout on failure");
  o.out = std::move(run->out);
  o.err = std::move(run->err);
  return o;
}

}  // namespace

void PublicPhysicalRouteSearchPolicyWorkBudgetV0::write_json(quor_json::Writer& w) const {
  quor_json::write(w, *this);
}

void PublicPhysicalRouteSearchPolicyV0::write_json(quor_json::Writer& w) const {
  quor_json::write(w, *this);
}

void PublicPhysicalRouteSearchPolicyReadbackV0::write_json(quor_json::Writer& w) const {
  quor_json::write(w, *this);
}

bool is_source_unqualified_policy_id(std::string_view t) {
  if (t.size() < 20 || t.size() > 275 || !t.ends_with(kSuffix)) return false;
  for (char c : t.substr(0, t.size() - kSuffix.size())) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-' ||
              c == '.' || c == '_';
    if (!ok) return false;
  }
  return true;
}

std::expected<void, std::string> check_route_search_policy_receipt(std::string_view r, std::string_view job,
                                                                   std::string_view set) {
  if (r.empty() || r.size() > kPolicyReceiptMaxBytes) return error(kBadSize);
  if (r.back() != '\n') return error(kNoNewline);
  auto parsed = quor_json::read<PublicPhysicalRouteSearchPolicyReadbackV0>(r.substr(0, r.size() - 1));
  if (!parsed) return std::unexpected(parsed.error().describe());
  if (physical::compact_json(*parsed) + "\n" != r) return error(kNoncanonical);

  const auto& m = parsed->manifest;
  const auto& a = m.artifact;
  const auto& p = parsed->route_search_policy;
  const auto& b = p.work_budget;
  bool fields =
      parsed->job_sha256 == job && parsed->set_sha256 == set &&
      m.schema == "tessavirn.physical.local-route-search-policy-materialization-output-set.v0" && m.job_sha256 == job &&
      m.operation_contract_id == "physical-route-search-policy-materialization-job.v0" &&
      m.numeric_policy_id == "physical-synthetic-route-search-policy-materialization-exact.v0" &&
      is_source_unqualified_policy_id(m.runner_version) && a.artifact_id == "physical-synthetic-route-search-policy" &&
      a.role == "route_search_policy" && a.artifact_schema == "physical-synthetic-route-search-policy.v0" &&
      a.file_name == "physical-synthetic-route-search-policy.json" && digest(a.sha256) && a.size_bytes >= 1 &&
      a.size_bytes <= kPolicyPartMaxBytes && p.schema == "physical-synthetic-route-search-policy.v0" &&
      p.producer.id == "quor_physical_route_search_policy_materialization" && p.producer.version == "0" &&
      p.producer.algorithm_id == "bounded_zero_heuristic_lexicographic_dijkstra" &&
      p.producer.algorithm_version == "0" && digest(p.route_search_problem_sha256) && b.max_frontier_states >= 1 &&
      b.max_frontier_states <= kMaxFrontierStates && b.max_expanded_states_per_connection >= 1 &&
      b.max_expanded_states_per_connection <= kMaxExpandedPerConnection && b.max_total_expanded_states >= 1 &&
      b.max_total_expanded_states <= kMaxTotalExpanded &&
      b.max_total_expanded_states >= b.max_expanded_states_per_connection;
  if (!fields) return error(kInvalid);

  const std::string policy = physical::compact_json(p);
  if (policy.size() != a.size_bytes || policy.empty() || policy.size() > kPolicyPartMaxBytes ||
      quor_base::hash::sha256_hex(policy) != a.sha256)
    return error(kArtifactBinding);
  const std::string manifest = physical::compact_json(m);
  if (manifest.empty() || manifest.size() > kPolicyPartMaxBytes || quor_base::hash::sha256_hex(manifest) != set)
    return error(kManifestBinding);
  return {};
}

Outcome read_route_search_policy_receipt(const Context& ctx, const std::string& project, const std::string& job,
                                         const std::string& set) {
  auto run = run_physical_runner_route_search_policy(project, job, set);
  if (!run) return fail(std::move(run).error());
  if (run->exit_code != 0) {
    std::string err = run->err;
    if (!err.empty() && err.back() != '\n') err += '\n';
    if (auto ok = quor_base::io::write_all(ctx.fds.err, err); !ok) return fail(ok.error().text());
    return run->exit_code;
  }
  if (auto ok = check_route_search_policy_receipt(run->out, job, set); !ok) return fail(std::move(ok).error());
  if (auto ok = quor_base::io::write_all(ctx.fds.out, run->out); !ok) return fail(ok.error().text());
  return 0;
}

}  // namespace quor_cli::dispatch::physical_readback
