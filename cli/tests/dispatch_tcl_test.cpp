// The Tcl evaluation command: its job bytes, the strict readers and checks
// of the runner's answers, and the documents of the failures that happen
// before a trusted runner answers.
#include <gtest/gtest.h>

#include <functional>

#include "base/hash/sha256.hpp"
#include "cli/dispatch/dispatch.hpp"
#include "cli/dispatch/tcl_result.hpp"
#include "cli/tests/dispatch_support.hpp"

namespace {

using namespace quor_cli::dispatch;

const std::string kInput = quor_base::hash::sha256_hex("puts hi");
const std::string kJobId = "tcl-cli-" + kInput.substr(0, 32);
const std::string kCancel = "cancel-" + kJobId;
const std::string kJob = std::string(64, '1');
const std::string kSet = std::string(64, '2');
const std::string kEval = std::string(64, '3');
const std::string kEvidence = std::string(64, '4');

std::string provenance(const std::string& backend, const std::string& fingerprint, const std::string& extra = "") {
  return "{\"runner_build_id\":\"tcl-local-runner-1.0-source-unqualified\","
         "\"engine_build_id\":\"eda-tcl-bridge-1.0-source-unqualified\",\"resolved_placement\":\"local\","
         "\"resolved_device_class\":\"cpu\",\"backend_id\":\"" +
         backend + "\",\"device_fingerprint\":\"host-cpu-unfingerprinted\",\"runtime_fingerprint\":\"" + fingerprint +
         "\",\"numeric_policy_id\":\"eda-tcl-nonnumeric-safe-evaluation-v1\",\"job_sha256\":\"" + kJob + "\"" + extra +
         "}";
}

std::string verified_fingerprint(const std::string& digest) {
  return "linux-tcl-self-worker-tcl-8.6.13-safe-v1-command-evidence-" + digest +
         "-rlimit-as-requested-536870912-applied-536870912-verified";
}

std::string artifact(const std::string& id, const std::string& role, const std::string& schema,
                     const std::string& file, const std::string& sha) {
  return "{\"artifact_id\":\"" + id + "\",\"role\":\"" + role + "\",\"artifact_schema\":\"" + schema +
         "\",\"uri\":\"workspace://outputs/" + kJob + "/" + kSet + "/" + file + "\",\"sha256\":\"" + sha + "\"}";
}

const std::string kEvalArtifact =
    artifact("tcl-evaluation", "tcl_evaluation", "tessavirn.eda-tcl-evaluation.v1", "evaluation.json", kEval);
const std::string kEvidenceArtifact = artifact("tcl-command-evidence", "tcl_command_evidence",
                                               "tessavirn.eda-tcl-command-evidence.v1", "command-evidence.json",
                                               kEvidence);

std::string result(const std::string& status, const std::string& outputs, const std::string& failure,
                   const std::string& state, const std::string& prov) {
  return "{\"schema\":\"tessavirn.engine.result.v1\",\"job_id\":\"" + kJobId + "\",\"status\":\"" + status +
         "\",\"outputs\":[" + outputs + "],\"failure\":" + failure + ",\"cancellation\":{\"cancellation_id\":\"" +
         kCancel + "\",\"state\":\"" + state + "\"},\"provenance\":" + prov + "}";
}

const std::string kSucceeded = result("succeeded", kEvalArtifact + "," + kEvidenceArtifact, "null", "not_requested",
                                      provenance("embedded-tcl", verified_fingerprint(kEvidence)));
const std::string kFailure =
    "{\"code\":\"eda-tcl.local-runner.evaluation\",\"message\":\"local Tcl evaluation failed within the requested "
    "boundary\",\"retryable\":false}";

bool accepted(const std::string& bytes) { return check_tcl_engine_result(bytes, kJobId, kCancel, kJob).has_value(); }

TEST(DispatchTcl, JobBytesAreTheCanonicalJob) {
  EXPECT_EQ(tcl_evaluation_job_bytes(kInput),
            "{\"schema\":\"tessavirn.engine.job.v1\",\"job_id\":\"" + kJobId +
                "\",\"operation\":{\"engine_id\":\"eda-tcl\",\"operation_id\":\"evaluate\",\"contract_id\":"
                "\"eda-tcl-evaluate.v1\"},\"execution_placement\":\"local\",\"device_preference\":{\"selection\":"
                "{\"mode\":\"class\",\"value\":\"cpu\"},\"fallback\":\"deny\"},\"resources\":{\"cpu_slots\":1,"
                "\"memory_bytes\":536870912,\"device_slots\":0,\"device_memory_bytes\":0,\"max_wall_time_ms\":5000},"
                "\"inputs\":[{\"artifact_id\":\"tcl-script\",\"role\":\"tcl_script\",\"artifact_schema\":"
                "\"tessavirn.eda-tcl-script.v1\",\"uri\":\"workspace://inputs/script.tcl\",\"sha256\":\"" +
                kInput + "\"}],\"cancellation\":{\"cancellation_id\":\"" + kCancel + "\"}}");
}

TEST(DispatchTcl, EngineResultChecks) {
  EXPECT_TRUE(accepted(kSucceeded));
  EXPECT_TRUE(accepted(kSucceeded + "\n"));
  const std::string attempted = "linux-tcl-self-worker-rlimit-as-requested-536870912-applied-536870912-attempted";
  EXPECT_TRUE(accepted(result("failed", "", kFailure, "not_requested", provenance("embedded-tcl-attempted", attempted))));
  EXPECT_TRUE(accepted(result("cancelled", "", "null", "acknowledged",
                              provenance("cpu-not-started", "worker-not-started-rlimit-as-requested-536870912-applied-none"))));
  struct Case {
    const char* name;
    std::string bytes;
  };
  auto replaced = [](std::string s, const std::string& from, const std::string& to) {
    auto at = s.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) s.replace(at, from.size(), to);
    return s;
  };
  const Case rejected[] = {
      {"outputs in the wrong order",
       result("succeeded", kEvidenceArtifact + "," + kEvalArtifact, "null", "not_requested",
              provenance("embedded-tcl", verified_fingerprint(kEvidence)))},
      {"upper-case digest", replaced(kSucceeded, kEval, std::string(64, 'A'))},
      {"uri with a trailing slash", replaced(kSucceeded, "evaluation.json\"", "evaluation.json/\"")},
      {"fingerprint names another evidence digest",
       result("succeeded", kEvalArtifact + "," + kEvidenceArtifact, "null", "not_requested",
              provenance("embedded-tcl", verified_fingerprint(kEval)))},
      {"attempted backend cannot succeed",
       result("succeeded", kEvalArtifact + "," + kEvidenceArtifact, "null", "not_requested",
              provenance("embedded-tcl-attempted", attempted))},
      {"retryable failure",
       result("failed", "", replaced(kFailure, "false", "true"), "not_requested",
              provenance("embedded-tcl-attempted", attempted))},
      {"failure message differs",
       result("failed", "", replaced(kFailure, "boundary", "boundary."), "not_requested",
              provenance("embedded-tcl-attempted", attempted))},
      {"cancelled without acknowledgement",
       result("cancelled", "", "null", "not_requested", provenance("embedded-tcl-attempted", attempted))},
      {"failed with acknowledgement",
       result("failed", "", kFailure, "acknowledged", provenance("embedded-tcl-attempted", attempted))},
      {"requested state is no spelling", replaced(kSucceeded, "not_requested", "requested")},
      {"another job id", replaced(kSucceeded, kJobId, kJobId + "x")},
      {"extra provenance key",
       result("succeeded", kEvalArtifact + "," + kEvidenceArtifact, "null", "not_requested",
              provenance("embedded-tcl", verified_fingerprint(kEvidence), ",\"x\":1"))},
      {"repeated key", replaced(kSucceeded, "{\"schema\"", "{\"schema\":\"x\",\"schema\"")},
      {"retryable as a string",
       result("failed", "", replaced(kFailure, "false", "\"false\""), "not_requested",
              provenance("embedded-tcl-attempted", attempted))},
      {"outputs null", replaced(kSucceeded, "\"outputs\":[", "\"outputs\":null,\"x\":[")},
      {"a second document", kSucceeded + kSucceeded},
  };
  for (const auto& c : rejected) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(accepted(c.bytes));
  }
}

std::string summary(const std::string& result_text, std::uint64_t result_bytes, std::uint64_t events,
                    const std::string& version = "8.6.18") {
  return "{\"schema\":\"tessavirn.eda-tcl.local-readback-summary.v1\",\"job_sha256\":\"" + kJob +
         "\",\"set_sha256\":\"" + kSet + "\",\"evaluation_sha256\":\"" + kEval + "\",\"command_evidence_sha256\":\"" +
         kEvidence + "\",\"input_sha256\":\"" + kInput + "\",\"result\":\"" + result_text +
         "\",\"result_bytes\":" + std::to_string(result_bytes) +
         ",\"compatibility_line\":\"8.6\",\"safe_profile\":\"safe-v1\",\"runtime_version\":\"" + version +
         "\",\"command_event_count\":" + std::to_string(events) + "}";
}

bool summary_accepted(const std::string& bytes) {
  return check_tcl_readback_summary(bytes, kJob, kSet, kInput, kEval, kEvidence).has_value();
}

TEST(DispatchTcl, ReadbackSummaryChecks) {
  EXPECT_TRUE(summary_accepted(summary("hi", 2, 100000)));
  EXPECT_TRUE(summary_accepted(summary("", 0, 0)));
  EXPECT_FALSE(summary_accepted(summary("hi", 3, 1)));
  EXPECT_FALSE(summary_accepted(summary("hi", 2, 100001)));
  EXPECT_FALSE(summary_accepted(summary("hi", 2, 1, "8.6.18 ")));
  std::string big(1048577, 'a');
  EXPECT_FALSE(summary_accepted(summary(big, big.size(), 1)));
  EXPECT_TRUE(TclReadbackSummary::from_json_bytes(summary("hi", 2, 4294967295u)).has_value());
  EXPECT_FALSE(TclReadbackSummary::from_json_bytes(summary("hi", 2, 4294967296u)).has_value());
  auto fraction = summary("hi", 2, 1);
  fraction.replace(fraction.find("\"result_bytes\":2"), 16, "\"result_bytes\":2.0");
  EXPECT_FALSE(TclReadbackSummary::from_json_bytes(fraction).has_value());
}

TEST(DispatchTcl, OutputUri) {
  auto uri = "workspace://outputs/" + kJob + "/" + kSet + "/evaluation.json";
  auto parsed = parse_tcl_output_uri(uri, "evaluation.json");
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(parsed->first, kJob);
  EXPECT_EQ(parsed->second, kSet);
  EXPECT_FALSE(parse_tcl_output_uri(uri, "command-evidence.json").has_value());
  EXPECT_FALSE(parse_tcl_output_uri(uri + "/", "evaluation.json").has_value());
}

struct ProgramCase {
  const char* name;
  std::string stdin_bytes;
  int status;
  std::string code;
};

TEST(DispatchTcl, FailuresBeforeATrustedRunnerAnswers) {
  const auto& inst = dispatch_test::installation();
  const std::string empty_sha = quor_base::hash::sha256_hex("");
  auto empty = inst.quor({"--json", "tcl", "evaluate"});
  EXPECT_EQ(empty.status, 2);
  EXPECT_EQ(empty.err, "");
  EXPECT_NE(empty.out.find("\"inputBytes\": 0,\n  \"inputSha256\": \"" + empty_sha + "\",\n  \"jobSha256\": null"),
            std::string::npos)
      << empty.out;

  auto large = inst.quor({"--json", "tcl", "evaluate"}, std::string(4194305, ' '));
  EXPECT_EQ(large.status, 2);
  EXPECT_NE(large.out.find("\"inputBytes\": 4194305,\n  \"inputSha256\": null"), std::string::npos);
  EXPECT_NE(large.out.find("\"code\": \"TCL_INPUT_TOO_LARGE\""), std::string::npos);

  // No runner beside quor: it is never looked up on PATH.
  auto missing = inst.quor({"tcl", "evaluate"}, " ");
  EXPECT_EQ(missing.status, 127);
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(missing.err, "Tcl evaluation failed: TCL_INSTALLED_RUNNER_UNAVAILABLE\n");
}

TEST(DispatchTcl, AnUnauthenticatedRunnerIsUntrusted) {
  dispatch_test::Installation inst;
  inst.engine("quor-tcl-local-runner");
  auto r = inst.quor({"--json", "tcl", "evaluate"}, "puts hi");
  EXPECT_EQ(r.status, 126);
  EXPECT_NE(r.out.find("\"status\": \"unavailable\""), std::string::npos);
  EXPECT_NE(r.out.find("\"jobSha256\": \"" +
                       quor_base::hash::sha256_hex(tcl_evaluation_job_bytes(quor_base::hash::sha256_hex("puts hi"))) +
                       "\""),
            std::string::npos);
  EXPECT_NE(r.out.find("\"code\": \"TCL_INSTALLED_RUNNER_UNTRUSTED\""), std::string::npos);
  // The stand-in never ran: it would have printed its record.
  EXPECT_EQ(r.out.find("program="), std::string::npos);
}

}  // namespace
