#pragma once
// The one sequence of steps of the three dedicated route stages: job
// identity, deadline, the bridge's job check, bounded input reads, the
// bridge's computation, the stage's own decode and cross-check, the time
// checks, the output set, the commit, the pinned readback and the decoded
// comparison. Each stage module supplies its types and checks as a `Stage`.
#include <array>
#include <chrono>
#include <expected>
#include <limits>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "local_runner/runtime/output_set.hpp"
#include "local_runner/runtime/workspace_input.hpp"
#include "physical_local_runner/dedicated_route/family.hpp"
#include "physical_local_runner/implementation_run.hpp"

namespace quor_physical_local_runner::dedicated_route {

// A stage computation of the bridge on a checked job and its read inputs
// (position order); a refusal is the failure code the stage reports.
using DedicatedComputation = std::expected<quor_physical_runner_bridge::PhysicalBridgeOutputV0, std::string> (*)(
    const quor_engine_contracts::EngineJobV1& job, std::span<const quor_base::Bytes> inputs);

// Reaching the limit counts as exceeding it.
inline bool wall_time_reached(std::chrono::steady_clock::time_point started, std::uint64_t max_wall_time_ms) {
  const auto elapsed_ns =
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - started).count();
  if (elapsed_ns < 0) return false;
  constexpr std::uint64_t kNsPerMs = 1000000;
  if (max_wall_time_ms > std::numeric_limits<std::uint64_t>::max() / kNsPerMs) return false;
  return static_cast<std::uint64_t>(elapsed_ns) >= max_wall_time_ms * kNsPerMs;
}

template <class Stage>
quor_engine_contracts::EngineResultV1 run_dedicated_stage(const quor_engine_contracts::EngineJobV1& job,
                                                          quor_base::ByteView workspace_root, int pinned_root,
                                                          DedicatedComputation compute) {
  namespace rt = quor_local_runner::runtime;
  constexpr DedicatedStage kStage = Stage::kStage;
  const DedicatedStageRow& row = row_of(kStage);
  auto fail = [&](std::string_view suffix) { return failed(kStage, job, failure_code(kStage, suffix)); };

  const auto started = std::chrono::steady_clock::now();
  auto job_sha256 = job.content_sha256();
  if (!job_sha256) return fail("input");
  if (deadline_elapsed(job)) return cancelled(kStage, job, *job_sha256);

  auto refs = Stage::check_job(job);
  if (!refs || refs->size() != row.inputs.size()) return fail("input");
  std::vector<quor_base::Bytes> inputs;
  inputs.reserve(refs->size());
  std::uint64_t total = 0;
  for (std::size_t i = 0; i < refs->size(); ++i) {
    auto bytes = rt::read_workspace_input_bounded(workspace_root, (*refs)[i]->uri, row.inputs[i].read_bound);
    if (!bytes) return fail("input");
    total += bytes->size();
    if (total > row.total_input_bound) return fail("input");
    inputs.push_back(std::move(*bytes));
  }

  if (compute == nullptr) return fail("");
  auto output = compute(job, inputs);
  if (!output) return failed(kStage, job, output.error());

  auto verified = Stage::decode_and_check(inputs, output->bytes);
  if (!verified) return fail("");

  if (deadline_elapsed(job)) return cancelled(kStage, job, *job_sha256);
  if (wall_time_reached(started, job.resources.max_wall_time_ms)) {
    if (deadline_elapsed(job)) return cancelled(kStage, job, *job_sha256);
    return failed(kStage, job, kMaxWallTimeCode);
  }

  auto set = Stage::build_output_set(job, *job_sha256, std::move(*output), *verified);
  if (!set) return fail("output");

  // The document moves into the commit and back, so a worker under its
  // address-space limit never holds it twice.
  std::array<rt::ImmutableOutputFile, 3> files{{
      {std::string(row.document_file_name), std::move(set->bridge_output.bytes)},
      {std::string(row.envelope_file_name), set->run_envelope_bytes},
      {std::string(kManifestFileName), set->manifest_bytes},
  }};
  auto committed = rt::commit_immutable_output_set(workspace_root, set->job_sha256, set->set_sha256, files);
  set->bridge_output.bytes = std::move(files[0].bytes);
  if (!committed) {
    return fail(committed.error() == rt::OutputSetCommitError::ExistingSetDiffers ? "output_exists" : "output");
  }

  auto record = Stage::read_from_pinned_root(pinned_root, set->job_sha256, set->set_sha256);
  if (!record) return fail("readback");
  if (!(record->document == verified->document) || !(record->run_envelope == set->run_envelope) ||
      !Stage::cross_validate_again(record->document, *verified)) {
    return fail("readback");
  }
  return Stage::succeeded(job, std::move(*set));
}

}  // namespace quor_physical_local_runner::dedicated_route
