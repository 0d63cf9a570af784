#include "cli/dispatch/cloud_job_output.hpp"

#include "base/json/json.hpp"

namespace quor_cli::dispatch {

namespace {

template <class F>
std::string indented(F&& write) {
  quor_json::StringSink sink;
  {
    quor_json::Writer w(sink, quor_json::Layout::Indented);
    write(w);
    w.flush();
  }
  return std::move(sink.out);
}

void write_artifact_ref_array(quor_json::Writer& w, const std::vector<CloudArtifactRef>& refs) {
  w.begin_array();
  for (const auto& r : refs) r.write_json(w);
  w.end_array();
}

std::string document_output(bool json, const CloudJobDocument& r, const std::string& headline) {
  if (json) return indented([&](quor_json::Writer& w) { r.write_json(w); }) + "\n";
  return headline + "\n" + indented([&](quor_json::Writer& w) { quor_json::write(w, r.document); }) + "\n";
}

}  // namespace

std::string_view job_state_word(CloudEngineJobState s) {
  switch (s) {
    case CloudEngineJobState::Queued: return "queued";
    case CloudEngineJobState::Running: return "running";
    case CloudEngineJobState::Succeeded: return "succeeded";
    case CloudEngineJobState::Failed: return "failed";
    case CloudEngineJobState::Cancelled: return "cancelled";
  }
  return "queued";
}

std::string_view job_state_name(CloudEngineJobState s) {
  switch (s) {
    case CloudEngineJobState::Queued: return "Queued";
    case CloudEngineJobState::Running: return "Running";
    case CloudEngineJobState::Succeeded: return "Succeeded";
    case CloudEngineJobState::Failed: return "Failed";
    case CloudEngineJobState::Cancelled: return "Cancelled";
  }
  return "Queued";
}

void CloudArtifactRef::write_json(quor_json::Writer& w) const {
  w.begin_object();
  w.key("artifact_id");
  w.string(artifact_id);
  w.key("role");
  w.string(role);
  w.key("artifact_schema");
  w.string(artifact_schema);
  w.key("uri");
  w.string(uri);
  w.key("sha256");
  w.string(sha256);
  w.end_object();
}

void CloudJobDocument::write_json(quor_json::Writer& w) const {
  w.begin_object();
  w.key("job_id");
  w.string(job_id);
  w.key("document");
  quor_json::write(w, document);
  w.end_object();
}

void CloudJobState::write_json(quor_json::Writer& w) const {
  w.begin_object();
  w.key("job_id");
  w.string(job_id);
  w.key("state");
  w.string(job_state_word(state));
  w.key("document");
  quor_json::write(w, document);
  w.end_object();
}

void CloudJobArtifacts::write_json(quor_json::Writer& w) const {
  w.begin_object();
  w.key("job_id");
  w.string(job_id);
  w.key("status");
  w.string(job_state_word(status));
  w.key("artifacts");
  write_artifact_ref_array(w, artifacts);
  w.end_object();
}

std::string submitted_job_output(bool json, const CloudJobDocument& r) {
  return document_output(json, r, "submitted cloud engine job " + r.job_id);
}

std::string job_result_output(bool json, const CloudJobDocument& r) {
  return document_output(json, r, "cloud engine result " + r.job_id);
}

std::string job_state_output(bool json, const CloudJobState& r) {
  if (json) return indented([&](quor_json::Writer& w) { r.write_json(w); }) + "\n";
  return "cloud engine job " + r.job_id + " reached " + std::string(job_state_name(r.state)) + "\n" +
         indented([&](quor_json::Writer& w) { quor_json::write(w, r.document); }) + "\n";
}

std::string job_artifacts_output(bool json, const CloudJobArtifacts& r) {
  if (json) return indented([&](quor_json::Writer& w) { r.write_json(w); }) + "\n";
  return "cloud engine job " + r.job_id + " has " + std::to_string(r.artifacts.size()) + " artifact(s) in " +
         std::string(job_state_name(r.status)) + "\n" +
         indented([&](quor_json::Writer& w) { write_artifact_ref_array(w, r.artifacts); }) + "\n";
}

}  // namespace quor_cli::dispatch
