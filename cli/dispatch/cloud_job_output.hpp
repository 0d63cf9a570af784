#pragma once
// How quor prints what the cloud job service returned: an indented JSON
// object with --json, else a headline and the indented body.
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "base/json/value.hpp"
#include "base/json/writer.hpp"

namespace quor_cli::dispatch {

enum class CloudEngineJobState : std::uint8_t { Queued, Running, Succeeded, Failed, Cancelled };
std::string_view job_state_word(CloudEngineJobState s);
std::string_view job_state_name(CloudEngineJobState s);

struct CloudArtifactRef {
  std::string artifact_id, role, artifact_schema, uri, sha256;
  void write_json(quor_json::Writer& w) const;
};
struct CloudJobDocument {
  std::string job_id;
  quor_json::Value document;
  void write_json(quor_json::Writer& w) const;
};
struct CloudJobState {
  std::string job_id;
  CloudEngineJobState state = CloudEngineJobState::Queued;
  quor_json::Value document;
  void write_json(quor_json::Writer& w) const;
};
struct CloudJobArtifacts {
  std::string job_id;
  CloudEngineJobState status = CloudEngineJobState::Succeeded;
  std::vector<CloudArtifactRef> artifacts;
  void write_json(quor_json::Writer& w) const;
};

// The whole printed text, final newline included.
std::string submitted_job_output(bool json, const CloudJobDocument& r);
std::string job_result_output(bool json, const CloudJobDocument& r);
std::string job_state_output(bool json, const CloudJobState& r);
std::string job_artifacts_output(bool json, const CloudJobArtifacts& r);

}  // namespace quor_cli::dispatch
