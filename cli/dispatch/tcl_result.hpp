#pragma once
// The records the installed Tcl runner prints, their strict readers (shape
// only: key sets, types, spellings, ranges) and the checks that accept a
// record only when it matches the job quor wrote and the engine's profile.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/bytes.hpp"

namespace quor_cli::dispatch {

enum class TclEngineResultStatus : std::uint8_t { Succeeded, Failed, Cancelled };
enum class TclEngineCancellationState : std::uint8_t { NotRequested, Acknowledged };

struct TclEngineArtifact {
  std::string artifact_id, role, artifact_schema, uri, sha256;
};
struct TclEngineFailure {
  std::string code, message;
  bool retryable = false;
};
struct TclEngineCancellationOutcome {
  std::string cancellation_id;
  TclEngineCancellationState state = TclEngineCancellationState::NotRequested;
};
struct TclEngineProvenance {
  std::string runner_build_id, engine_build_id, resolved_placement, resolved_device_class, backend_id,
      device_fingerprint, runtime_fingerprint, numeric_policy_id, job_sha256;
  std::optional<std::string> fallback_reason;
};
struct TclEngineResult {
  std::string schema, job_id;
  TclEngineResultStatus status = TclEngineResultStatus::Succeeded;
  std::vector<TclEngineArtifact> outputs;
  std::optional<TclEngineFailure> failure;
  TclEngineCancellationOutcome cancellation;
  TclEngineProvenance provenance;

  // The message is diagnostic only; callers drop it.
  static std::expected<TclEngineResult, std::string> from_json_bytes(quor_base::ByteView bytes);
};

struct TclReadbackSummary {
  std::string schema, job_sha256, set_sha256, evaluation_sha256, command_evidence_sha256, input_sha256, result;
  std::uint64_t result_bytes = 0;
  std::string compatibility_line, safe_profile, runtime_version;
  std::uint32_t command_event_count = 0;

  static std::expected<TclReadbackSummary, std::string> from_json_bytes(quor_base::ByteView bytes);
};

inline constexpr std::string_view kTclFailureMessage = "local Tcl evaluation failed within the requested boundary";
inline constexpr std::uint64_t kTclResultMaxBytes = 1048576;
inline constexpr std::uint32_t kTclCommandEventMax = 100000;

bool is_admitted_tcl_failure(const TclEngineFailure& failure);
bool check_tcl_provenance(const TclEngineProvenance& p, TclEngineResultStatus status, std::string_view job_sha256,
                          std::optional<std::string_view> evidence_sha256);
std::optional<std::string> evidence_digest_from_runtime_fingerprint(std::string_view fingerprint);
bool is_attempted_runtime_fingerprint(std::string_view fingerprint);
// The job digest and set digest named by an output URI ending in file_name.
std::optional<std::pair<std::string, std::string>> parse_tcl_output_uri(std::string_view uri, std::string_view file_name);

std::optional<TclEngineResult> check_tcl_engine_result(quor_base::ByteView bytes, std::string_view job_id,
                                                       std::string_view cancellation_id, std::string_view job_sha256);
std::optional<TclReadbackSummary> check_tcl_readback_summary(quor_base::ByteView bytes, std::string_view job_sha256,
                                                             std::string_view set_sha256, std::string_view input_sha256,
                                                             std::string_view evaluation_sha256,
                                                             std::string_view evidence_sha256);

}  // namespace quor_cli::dispatch
