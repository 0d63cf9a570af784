#include "engine_contracts/result.hpp"

namespace quor_engine_contracts {

namespace {

using Status = EngineResultStatusV1;
using State = EngineCancellationStateV1;

ContractCheck state_error(std::string_view why) {
  return std::unexpected(EngineContractError::invalid_result_state(why));
}
ContractCheck fallback_error(std::string_view why) {
  return std::unexpected(EngineContractError::invalid_fallback(why));
}
ContractCheck bare(EngineContractErrorKind kind) { return std::unexpected(EngineContractError::of(kind)); }

ContractCheck validate_state(const EngineResultV1& r) {
  const State state = r.cancellation.state;
  if (state == State::Acknowledged && r.status != Status::Cancelled) {
    return state_error(reason::kAcknowledgedNotCancelled);
  }
  switch (r.status) {
    case Status::Succeeded:
      if (r.failure) return state_error(reason::kSucceededWithFailure);
      if (r.outputs.empty()) return state_error(reason::kSucceededWithoutOutput);
      return {};
    case Status::Failed:
      if (!r.failure) return state_error(reason::kFailedWithoutFailure);
      return r.failure->validate();
    case Status::Cancelled:
      if (r.failure) return state_error(reason::kCancelledWithFailure);
      if (state != State::Acknowledged) return state_error(reason::kCancelledNotAcknowledged);
      return {};
  }
  return {};
}

}  // namespace

quor_json::Result<EngineResultV1> EngineResultV1::read_json(quor_base::ByteView text) {
  return quor_json::read<EngineResultV1>(text);
}

void EngineResultV1::write_json(quor_json::Sink& sink) const { quor_json::write_canonical(*this, sink); }

std::string EngineResultV1::json_bytes() const { return quor_json::to_compact(*this); }

std::expected<std::string, EngineContractError> EngineResultV1::canonical_json_bytes() const {
  if (auto r = validate(); !r) return std::unexpected(std::move(r.error()));
  return json_bytes();
}

ContractCheck EngineFailureV1::validate() const {
  if (auto r = validate_identifier("failure.code", code); !r) return r;
  return validate_text("failure.message", message);
}

ContractCheck EngineResultV1::validate() const {
  if (schema != kEngineResultSchema) {
    return std::unexpected(EngineContractError::unsupported_schema("result.schema", schema));
  }
  if (auto r = validate_identifier("result.job_id", job_id); !r) return r;
  if (auto r = validate_artifacts("result.outputs", outputs, false); !r) return r;
  if (auto r = validate_identifier("cancellation_outcome.cancellation_id", cancellation.cancellation_id); !r) {
    return r;
  }
  const EngineExecutionProvenanceV1& p = provenance;
  if (auto r = validate_identifier("provenance.runner_build_id", p.runner_build_id); !r) return r;
  if (auto r = validate_identifier("provenance.engine_build_id", p.engine_build_id); !r) return r;
  if (auto r = validate_identifier("provenance.backend_id", p.backend_id); !r) return r;
  if (auto r = validate_identifier("provenance.device_fingerprint", p.device_fingerprint); !r) return r;
  if (auto r = validate_identifier("provenance.runtime_fingerprint", p.runtime_fingerprint); !r) return r;
  if (auto r = validate_identifier("provenance.numeric_policy_id", p.numeric_policy_id); !r) return r;
  if (auto r = validate_digest("provenance.job_sha256", p.job_sha256); !r) return r;
  if (p.fallback_reason) {
    if (auto r = validate_text("provenance.fallback_reason", *p.fallback_reason); !r) return r;
  }
  return validate_state(*this);
}

ContractCheck validate_device_resolution(const DevicePreferenceV1& preference,
                                         const EngineExecutionProvenanceV1& provenance) {
  bool differs = false;
  if (auto cls = selected_class(preference.selection)) {
    differs = *cls != provenance.resolved_device_class;
  } else if (const std::string* backend = selected_backend(preference.selection)) {
    differs = *backend != provenance.backend_id;
  }
  if (!differs) {
    if (provenance.fallback_reason) return fallback_error(reason::kFallbackWithoutMismatch);
    return {};
  }
  if (preference.fallback == DeviceFallbackPolicyV1::Deny) return bare(EngineContractErrorKind::FallbackDenied);
  if (provenance.resolved_device_class != DeviceClassV1::Cpu) return fallback_error(reason::kFallbackOnlyToCpu);
  if (!provenance.fallback_reason) return fallback_error(reason::kFallbackNeedsReason);
  return {};
}

ContractCheck EngineResultV1::validate_against(const EngineJobV1& job) const {
  if (auto r = job.validate(); !r) return r;
  if (auto r = validate(); !r) return r;
  if (job_id != job.job_id) return bare(EngineContractErrorKind::JobIdMismatch);
  if (cancellation.cancellation_id != job.cancellation.cancellation_id) {
    return bare(EngineContractErrorKind::CancellationIdMismatch);
  }
  if (provenance.resolved_placement != job.execution_placement) return bare(EngineContractErrorKind::PlacementMismatch);
  auto digest = job.content_sha256();
  if (!digest) return std::unexpected(std::move(digest.error()));
  if (*digest != provenance.job_sha256) return bare(EngineContractErrorKind::JobDigestMismatch);
  if (auto r = validate_device_resolution(job.device_preference, provenance); !r) return r;
  if (provenance.resolved_device_class != DeviceClassV1::Cpu && job.resources.device_slots == 0) {
    return std::unexpected(
        EngineContractError::invalid_field("resources.device_slots", reason::kResolvedAcceleratorNeedsSlot));
  }
  return {};
}

}  // namespace quor_engine_contracts
