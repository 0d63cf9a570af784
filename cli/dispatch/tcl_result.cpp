#include "cli/dispatch/tcl_result.hpp"

#include <array>
#include <cmath>
#include <span>

#include "base/json/json.hpp"
#include "cli/dispatch/paths.hpp"

namespace quor_cli::dispatch {

namespace {

using quor_json::Content;
template <class T>
using R = std::expected<T, std::string>;

std::unexpected<std::string> bad(std::string_view what) { return std::unexpected(std::string(what)); }

// The fields of one record in declaration order (null where absent), from
// its object form (any key order; unknown and repeated keys refused) or its
// array form (every field, in order).
R<std::vector<const Content*>> record_fields(const Content& c, std::span<const std::string_view> keys) {
  std::vector<const Content*> out(keys.size(), nullptr);
  if (const auto* obj = c.as_object()) {
    for (const auto& [key, value] : *obj) {
      std::size_t i = 0;
      while (i < keys.size() && keys[i] != key) ++i;
      if (i == keys.size()) return bad("unknown field `" + key + "`");
      if (out[i] != nullptr) return bad("duplicate field `" + key + "`");
      out[i] = &value;
    }
    return out;
  }
  if (const auto* arr = c.as_array()) {
    if (arr->size() != keys.size()) return bad("invalid length");
    for (std::size_t i = 0; i < keys.size(); ++i) out[i] = &(*arr)[i];
    return out;
  }
  return bad("expected a record");
}

R<std::string> read_string(const Content* c) {
  if (c == nullptr) return bad("missing field");
  if (const auto* s = c->as_string()) return *s;
  return bad("expected a string");
}

R<std::optional<std::string>> read_optional_string(const Content* c) {
  if (c == nullptr || c->is_null()) return std::optional<std::string>{};
  if (const auto* s = c->as_string()) return std::optional<std::string>(*s);
  return bad("expected a string or null");
}

R<bool> read_bool(const Content* c) {
  if (c == nullptr) return bad("missing field");
  if (const auto* b = c->as_bool()) return *b;
  return bad("expected a boolean");
}

R<std::uint64_t> read_u64(const Content* c, std::uint64_t max) {
  if (c == nullptr) return bad("missing field");
  const auto* n = c->as_number();
  if (n == nullptr) return bad("expected an integer");
  if (n->kind == quor_json::Number::Kind::U64 && n->u <= max) return n->u;
  // -0 is the only non-positive integer an unsigned field takes.
  if (n->kind == quor_json::Number::Kind::F64 && n->f == 0.0 && std::signbit(n->f)) return 0;
  return bad("expected an unsigned integer in range");
}

// A unit spelling, as a string or a one-key object whose value is null.
template <std::size_t N>
R<std::size_t> read_unit_enum(const Content* c, const std::array<std::string_view, N>& words) {
  if (c == nullptr) return bad("missing field");
  const std::string* word = c->as_string();
  if (word == nullptr) {
    const auto* obj = c->as_object();
    if (obj != nullptr && obj->size() == 1 && (*obj)[0].second.is_null()) word = &(*obj)[0].first;
  }
  if (word == nullptr) return bad("expected an enumeration");
  for (std::size_t i = 0; i < N; ++i)
    if (words[i] == *word) return i;
  return bad("unknown variant `" + *word + "`");
}

#define TRY_SET(target, expr)                                \
  do {                                                       \
    auto v_ = (expr);                                        \
    if (!v_) return std::unexpected(std::move(v_).error()); \
    target = std::move(*v_);                                 \
  } while (0)

R<TclEngineArtifact> read_artifact(const Content* c) {
  static constexpr std::array<std::string_view, 5> kKeys{"artifact_id", "role", "artifact_schema", "uri", "sha256"};
  if (c == nullptr) return bad("missing field");
  auto f = record_fields(*c, kKeys);
  if (!f) return std::unexpected(std::move(f).error());
  TclEngineArtifact a;
  TRY_SET(a.artifact_id, read_string((*f)[0]));
  TRY_SET(a.role, read_string((*f)[1]));
  TRY_SET(a.artifact_schema, read_string((*f)[2]));
  TRY_SET(a.uri, read_string((*f)[3]));
  TRY_SET(a.sha256, read_string((*f)[4]));
  return a;
}

R<std::optional<TclEngineFailure>> read_failure(const Content* c) {
  static constexpr std::array<std::string_view, 3> kKeys{"code", "message", "retryable"};
  if (c == nullptr || c->is_null()) return std::optional<TclEngineFailure>{};
  auto f = record_fields(*c, kKeys);
  if (!f) return std::unexpected(std::move(f).error());
  TclEngineFailure x;
  TRY_SET(x.code, read_string((*f)[0]));
  TRY_SET(x.message, read_string((*f)[1]));
  TRY_SET(x.retryable, read_bool((*f)[2]));
  return std::optional<TclEngineFailure>(std::move(x));
}

R<TclEngineCancellationOutcome> read_cancellation(const Content* c) {
  static constexpr std::array<std::string_view, 2> kKeys{"cancellation_id", "state"};
  static constexpr std::array<std::string_view, 2> kStates{"not_requested", "acknowledged"};
  if (c == nullptr) return bad("missing field");
  auto f = record_fields(*c, kKeys);
  if (!f) return std::unexpected(std::move(f).error());
  TclEngineCancellationOutcome x;
  TRY_SET(x.cancellation_id, read_string((*f)[0]));
  std::size_t state = 0;
  TRY_SET(state, read_unit_enum((*f)[1], kStates));
  x.state = static_cast<TclEngineCancellationState>(state);
  return x;
}

R<TclEngineProvenance> read_provenance(const Content* c) {
  static constexpr std::array<std::string_view, 10> kKeys{
      "runner_build_id", "engine_build_id",     "resolved_placement", "resolved_device_class", "backend_id",
      "device_fingerprint", "runtime_fingerprint", "numeric_policy_id", "job_sha256",         "fallback_reason"};
  if (c == nullptr) return bad("missing field");
  auto f = record_fields(*c, kKeys);
  if (!f) return std::unexpected(std::move(f).error());
  TclEngineProvenance p;
  std::string* texts[] = {&p.runner_build_id, &p.engine_build_id, &p.resolved_placement, &p.resolved_device_class,
                          &p.backend_id, &p.device_fingerprint, &p.runtime_fingerprint, &p.numeric_policy_id,
                          &p.job_sha256};
  for (std::size_t i = 0; i < 9; ++i) TRY_SET(*texts[i], read_string((*f)[i]));
  TRY_SET(p.fallback_reason, read_optional_string((*f)[9]));
  return p;
}

R<Content> read_document(quor_base::ByteView bytes) {
  auto doc = quor_json::read<Content>(bytes);
  if (!doc) return std::unexpected(doc.error().describe());
  return std::move(*doc);
}

bool is_hex64(std::string_view s) { return is_lower_hex_digits(s, 64); }

bool build_id_chars(std::string_view s) {
  for (char ch : s)
    if (!((ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '-' || ch == '.')) return false;
  return true;
}

// prefix + 1..=64 of [a-z0-9.-] + suffix.
bool build_id(std::string_view s, std::string_view prefix, std::string_view suffix) {
  if (s.size() < prefix.size() + suffix.size() + 1 || !s.starts_with(prefix) || !s.ends_with(suffix)) return false;
  auto middle = s.substr(prefix.size(), s.size() - prefix.size() - suffix.size());
  return middle.size() <= 64 && build_id_chars(middle);
}

constexpr std::string_view kEvaluationId = "tcl-evaluation";
constexpr std::string_view kEvidenceId = "tcl-command-evidence";

bool is_artifact(const TclEngineArtifact& a, std::string_view id, std::string_view role, std::string_view schema) {
  return a.artifact_id == id && a.role == role && a.artifact_schema == schema && is_hex64(a.sha256);
}

}  // namespace

std::expected<TclEngineResult, std::string> TclEngineResult::from_json_bytes(quor_base::ByteView bytes) {
  static constexpr std::array<std::string_view, 7> kKeys{"schema",  "job_id",       "status",    "outputs",
                                                         "failure", "cancellation", "provenance"};
  static constexpr std::array<std::string_view, 3> kStatus{"succeeded", "failed", "cancelled"};
  auto doc = read_document(bytes);
  if (!doc) return std::unexpected(std::move(doc).error());
  auto f = record_fields(*doc, kKeys);
  if (!f) return std::unexpected(std::move(f).error());
  TclEngineResult r;
  TRY_SET(r.schema, read_string((*f)[0]));
  TRY_SET(r.job_id, read_string((*f)[1]));
  std::size_t status = 0;
  TRY_SET(status, read_unit_enum((*f)[2], kStatus));
  r.status = static_cast<TclEngineResultStatus>(status);
  const Content* outputs = (*f)[3];
  if (outputs == nullptr || outputs->as_array() == nullptr) return bad("expected an array of outputs");
  for (const auto& o : *outputs->as_array()) {
    TclEngineArtifact a;
    TRY_SET(a, read_artifact(&o));
    r.outputs.push_back(std::move(a));
  }
  TRY_SET(r.failure, read_failure((*f)[4]));
  TRY_SET(r.cancellation, read_cancellation((*f)[5]));
  TRY_SET(r.provenance, read_provenance((*f)[6]));
  return r;
}

std::expected<TclReadbackSummary, std::string> TclReadbackSummary::from_json_bytes(quor_base::ByteView bytes) {
  static constexpr std::array<std::string_view, 12> kKeys{
      "schema", "job_sha256",   "set_sha256",         "evaluation_sha256", "command_evidence_sha256", "input_sha256",
      "result", "result_bytes", "compatibility_line", "safe_profile",      "runtime_version",         "command_event_count"};
  auto doc = read_document(bytes);
  if (!doc) return std::unexpected(std::move(doc).error());
  auto f = record_fields(*doc, kKeys);
  if (!f) return std::unexpected(std::move(f).error());
  TclReadbackSummary s;
  std::string* first[] = {&s.schema, &s.job_sha256, &s.set_sha256, &s.evaluation_sha256, &s.command_evidence_sha256,
                          &s.input_sha256, &s.result};
  for (std::size_t i = 0; i < 7; ++i) TRY_SET(*first[i], read_string((*f)[i]));
  TRY_SET(s.result_bytes, read_u64((*f)[7], UINT64_MAX));
  TRY_SET(s.compatibility_line, read_string((*f)[8]));
  TRY_SET(s.safe_profile, read_string((*f)[9]));
  TRY_SET(s.runtime_version, read_string((*f)[10]));
  std::uint64_t count = 0;
  TRY_SET(count, read_u64((*f)[11], UINT32_MAX));
  s.command_event_count = static_cast<std::uint32_t>(count);
  return s;
}

bool is_admitted_tcl_failure(const TclEngineFailure& failure) {
  static constexpr std::array<std::string_view, 18> kCodes{
      "eda-tcl.local-runner.product",
      "eda-tcl.local-runner.runtime-limit",
      "eda-tcl.local-runner.evaluation",
      "eda-tcl.local-runner.runtime-safety",
      "eda-tcl.local-runner.worker-start",
      "eda-tcl.local-runner.workspace-input",
      "eda-tcl.local-runner.output-write",
      "eda-tcl.local-runner.unsupported-command",
      "eda-tcl.local-runner.input-digest",
      "eda-tcl.local-runner.runtime-unavailable",
      "eda-tcl.local-runner.invalid-utf8",
      "eda-tcl.local-runner.unsupported-platform",
      "eda-tcl.local-runner.worker-failed",
      "eda-tcl.local-runner.installed-runtime-component",
      "eda-tcl.local-runner.max-wall-time",
      "eda-tcl.local-runner.installed-runtime-configuration",
      "eda-tcl.local-runner.output-exists",
      "eda-tcl.local-runner.installed-runtime-distribution-unapproved"};
  if (failure.retryable || failure.message != kTclFailureMessage) return false;
  for (auto c : kCodes)
    if (c == failure.code) return true;
  return false;
}

std::optional<std::string> evidence_digest_from_runtime_fingerprint(std::string_view fp) {
  constexpr std::string_view kHead = "linux-tcl-self-worker-";
  constexpr std::string_view kMid = "-command-evidence-";
  constexpr std::string_view kTail = "-rlimit-as-requested-536870912-applied-536870912-verified";
  if (!fp.starts_with(kHead)) return std::nullopt;
  std::size_t mid = fp.rfind(kMid);
  if (mid == std::string_view::npos || mid < kHead.size()) return std::nullopt;
  auto runtime = fp.substr(kHead.size(), mid - kHead.size());
  if (runtime.size() < 8 || runtime.size() > 128 || !build_id_chars(runtime) || !runtime.ends_with("-safe-v1"))
    return std::nullopt;
  auto rest = fp.substr(mid + kMid.size());
  if (rest.size() != 64 + kTail.size() || !rest.ends_with(kTail)) return std::nullopt;
  auto digest = rest.substr(0, 64);
  if (!is_hex64(digest)) return std::nullopt;
  return std::string(digest);
}

bool is_attempted_runtime_fingerprint(std::string_view fp) {
  constexpr std::string_view kPlain = "linux-tcl-self-worker-rlimit-as-requested-536870912-applied-536870912-attempted";
  constexpr std::string_view kHead = "linux-tcl-self-worker-command-evidence-";
  constexpr std::string_view kTail = "-rlimit-as-requested-536870912-applied-536870912-attempted";
  if (fp == kPlain) return true;
  return fp.size() == kHead.size() + 64 + kTail.size() && fp.starts_with(kHead) && fp.ends_with(kTail) &&
         is_hex64(fp.substr(kHead.size(), 64));
}

bool check_tcl_provenance(const TclEngineProvenance& p, TclEngineResultStatus status, std::string_view job_sha256,
                          std::optional<std::string_view> evidence_sha256) {
  if (!build_id(p.runner_build_id, "tcl-local-runner-", "-source-unqualified") ||
      !build_id(p.engine_build_id, "eda-tcl-bridge-", "-source-unqualified"))
    return false;
  if (p.resolved_placement != "local" || p.resolved_device_class != "cpu" ||
      p.device_fingerprint != "host-cpu-unfingerprinted" || p.numeric_policy_id != "eda-tcl-nonnumeric-safe-evaluation-v1" ||
      p.job_sha256 != job_sha256 || p.fallback_reason)
    return false;
  if (status == TclEngineResultStatus::Succeeded) {
    if (!evidence_sha256 || p.backend_id != "embedded-tcl") return false;
    auto digest = evidence_digest_from_runtime_fingerprint(p.runtime_fingerprint);
    return digest && *digest == *evidence_sha256;
  }
  if (p.backend_id == "embedded-tcl") return evidence_digest_from_runtime_fingerprint(p.runtime_fingerprint).has_value();
  if (p.backend_id == "embedded-tcl-attempted") return is_attempted_runtime_fingerprint(p.runtime_fingerprint);
  if (p.backend_id == "cpu-not-started")
    return p.runtime_fingerprint == "worker-not-started-rlimit-as-requested-536870912-applied-none";
  return false;
}

std::optional<std::pair<std::string, std::string>> parse_tcl_output_uri(std::string_view uri, std::string_view file_name) {
  constexpr std::string_view kPrefix = "workspace://outputs/";
  if (uri.size() <= 19 || !uri.starts_with(kPrefix)) return std::nullopt;
  auto rest = uri.substr(kPrefix.size());
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  while (true) {
    std::size_t slash = rest.find('/', start);
    pieces.push_back(rest.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  if (pieces.size() != 3 || pieces[2] != file_name || !is_hex64(pieces[0]) || !is_hex64(pieces[1])) return std::nullopt;
  return std::pair{std::string(pieces[0]), std::string(pieces[1])};
}

std::optional<TclEngineResult> check_tcl_engine_result(quor_base::ByteView bytes, std::string_view job_id,
                                                       std::string_view cancellation_id, std::string_view job_sha256) {
  auto r = TclEngineResult::from_json_bytes(bytes);
  if (!r) return std::nullopt;
  if (r->schema != "tessavirn.engine.result.v1" || r->job_id != job_id || r->cancellation.cancellation_id != cancellation_id)
    return std::nullopt;
  using S = TclEngineResultStatus;
  using C = TclEngineCancellationState;
  switch (r->status) {
    case S::Cancelled:
      if (r->cancellation.state != C::Acknowledged || !r->outputs.empty() || r->failure ||
          !check_tcl_provenance(r->provenance, r->status, job_sha256, std::nullopt))
        return std::nullopt;
      return std::move(*r);
    case S::Failed:
      if (r->cancellation.state != C::NotRequested || !r->outputs.empty() || !r->failure ||
          !is_admitted_tcl_failure(*r->failure) || !check_tcl_provenance(r->provenance, r->status, job_sha256, std::nullopt))
        return std::nullopt;
      return std::move(*r);
    case S::Succeeded: {
      if (r->failure || r->cancellation.state != C::NotRequested || r->outputs.size() != 2) return std::nullopt;
      const auto& eval = r->outputs[0];
      const auto& evidence = r->outputs[1];
      if (!is_artifact(eval, kEvaluationId, "tcl_evaluation", "tessavirn.eda-tcl-evaluation.v1") ||
          !is_artifact(evidence, kEvidenceId, "tcl_command_evidence", "tessavirn.eda-tcl-command-evidence.v1"))
        return std::nullopt;
      auto a = parse_tcl_output_uri(eval.uri, "evaluation.json");
      auto b = parse_tcl_output_uri(evidence.uri, "command-evidence.json");
      if (!a || !b || *a != *b || a->first != job_sha256) return std::nullopt;
      if (!check_tcl_provenance(r->provenance, r->status, job_sha256, std::string_view(evidence.sha256)))
        return std::nullopt;
      return std::move(*r);
    }
  }
  return std::nullopt;
}

std::optional<TclReadbackSummary> check_tcl_readback_summary(quor_base::ByteView bytes, std::string_view job_sha256,
                                                             std::string_view set_sha256, std::string_view input_sha256,
                                                             std::string_view evaluation_sha256,
                                                             std::string_view evidence_sha256) {
  auto s = TclReadbackSummary::from_json_bytes(bytes);
  if (!s) return std::nullopt;
  if (s->schema != "tessavirn.eda-tcl.local-readback-summary.v1" || s->job_sha256 != job_sha256 ||
      s->set_sha256 != set_sha256 || s->input_sha256 != input_sha256 || s->evaluation_sha256 != evaluation_sha256 ||
      s->command_evidence_sha256 != evidence_sha256)
    return std::nullopt;
  if (s->result_bytes > kTclResultMaxBytes || s->result_bytes != s->result.size()) return std::nullopt;
  if (s->compatibility_line != "8.6" || s->safe_profile != "safe-v1" || s->runtime_version.empty() ||
      s->runtime_version.size() > 64 || !build_id_chars(s->runtime_version))
    return std::nullopt;
  if (s->command_event_count > kTclCommandEventMax) return std::nullopt;
  return std::move(*s);
}

}  // namespace quor_cli::dispatch
