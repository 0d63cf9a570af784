// quor tcl evaluate through a real signed installed release: the installed
// quor authenticates a stand-in Tcl runner, hands it the job in a private
// workspace, checks its engine result and readback strictly and prints the
// evaluation. The stand-in derives every identity from what it was given,
// and a few scripts make it answer wrongly on purpose.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/hash/sha256.hpp"
#include "cli/dispatch/dispatch.hpp"
#include "cli/tests/release_fixture.hpp"

namespace {

using release_testing::digest;
using release_testing::js;
using release_testing::ReleaseTree;

// The runner's answers are built from the workspace script and the job it
// reads, so one catalogued runner serves every case. "exit 3", "another job"
// and "short readback" select the wrong answers.
const std::string kRunner = R"SH(#!/bin/sh
set -u
[ "$2" = "--workspace-root" ] || exit 9
ws=$3
case "$ws" in /tmp/tessavirn-tcl-evaluate-*) ;; *) exit 8 ;; esac
script=$(cat "$ws/inputs/script.tcl")
input=$(sha256sum < "$ws/inputs/script.tcl" | cut -c1-64)
set_sha=5555555555555555555555555555555555555555555555555555555555555555
eval_sha=3333333333333333333333333333333333333333333333333333333333333333
ev_sha=4444444444444444444444444444444444444444444444444444444444444444
case "$1" in
execute-installed)
  job=$(sha256sum | cut -c1-64)
  [ "$script" = "exit 3" ] && exit 3
  jobid="tcl-cli-$(printf '%s' "$input" | cut -c1-32)"
  cancel="cancel-$jobid"
  [ "$script" = "another job" ] && jobid="${jobid}x"
  out="workspace://outputs/$job/$set_sha"
  printf '%s\n' "{\"schema\":\"tessavirn.engine.result.v1\",\"job_id\":\"$jobid\",\"status\":\"succeeded\",\"outputs\":[{\"artifact_id\":\"tcl-evaluation\",\"role\":\"tcl_evaluation\",\"artifact_schema\":\"tessavirn.eda-tcl-evaluation.v1\",\"uri\":\"$out/evaluation.json\",\"sha256\":\"$eval_sha\"},{\"artifact_id\":\"tcl-command-evidence\",\"role\":\"tcl_command_evidence\",\"artifact_schema\":\"tessavirn.eda-tcl-command-evidence.v1\",\"uri\":\"$out/command-evidence.json\",\"sha256\":\"$ev_sha\"}],\"failure\":null,\"cancellation\":{\"cancellation_id\":\"$cancel\",\"state\":\"not_requested\"},\"provenance\":{\"runner_build_id\":\"tcl-local-runner-0.1.0-source-unqualified\",\"engine_build_id\":\"eda-tcl-bridge-0.1.0-source-unqualified\",\"resolved_placement\":\"local\",\"resolved_device_class\":\"cpu\",\"backend_id\":\"embedded-tcl\",\"device_fingerprint\":\"host-cpu-unfingerprinted\",\"runtime_fingerprint\":\"linux-tcl-self-worker-tcl-8.6.18-safe-v1-command-evidence-$ev_sha-rlimit-as-requested-536870912-applied-536870912-verified\",\"numeric_policy_id\":\"eda-tcl-nonnumeric-safe-evaluation-v1\",\"job_sha256\":\"$job\"}}"
  ;;
readback)
  [ "$4" = "--job-sha256" ] && [ "$6" = "--set-sha256" ] && [ "$7" = "$set_sha" ] || exit 7
  bytes=2
  [ "$script" = "short readback" ] && bytes=3
  printf '%s\n' "{\"schema\":\"tessavirn.eda-tcl.local-readback-summary.v1\",\"job_sha256\":\"$5\",\"set_sha256\":\"$7\",\"evaluation_sha256\":\"$eval_sha\",\"command_evidence_sha256\":\"$ev_sha\",\"input_sha256\":\"$input\",\"result\":\"hi\",\"result_bytes\":$bytes,\"compatibility_line\":\"8.6\",\"safe_profile\":\"safe-v1\",\"runtime_version\":\"8.6.18\",\"command_event_count\":1}"
  ;;
*) exit 5 ;;
esac
)SH";

const std::string kTclRunner = "quor-tcl-local-runner";

// A release whose quor is the real program and whose catalogue and receipt
// also hold the stand-in runner; built once for the test program.
struct TclRelease {
  ReleaseTree tree;
  TclRelease() {
    std::ifstream in(quor_testing::bin_dir() + "/quor", std::ios::binary);
    tree.quor_bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    tree.extra_catalog_files = ",{\"path\":" + js(kTclRunner) + ",\"sha256\":" + js(digest(kRunner)) +
                               ",\"size\":" + std::to_string(kRunner.size()) + ",\"mode\":\"755\"}";
    tree.build();
    tree.put(tree.prefix + "/bin/" + kTclRunner, kRunner, 0755);
    tree.put(tree.release_dir() + "/payload/" + kTclRunner, kRunner, 0755);
    std::string receipt = tree.receipt;
    const std::string paths = "[\"bin/quor\",\"bin/quor-mcp\"]";
    receipt.replace(receipt.find(paths), paths.size(), "[\"bin/quor\",\"bin/quor-mcp\",\"bin/" + kTclRunner + "\"]");
    std::filesystem::remove(tree.release_dir() + "/INSTALL-RECEIPT.json");
    tree.put(tree.release_dir() + "/INSTALL-RECEIPT.json", receipt, 0644);
  }
  quor_testing::ProgramRun quor(const std::vector<std::string>& args, std::string_view script) const {
    quor_testing::RunOptions o;
    o.cwd = tree.prefix;
    o.unset_env = {"QUOR_ALLOW_UNSIGNED_LOCAL_ENGINES"};
    return quor_testing::run_path(tree.executable(), args, script, o);
  }
};

const TclRelease& release() {
  // Destroyed at exit, which removes the release and its copy of quor.
  static const TclRelease r;
  return r;
}

std::string job_sha(const std::string& script) {
  return digest(quor_cli::dispatch::tcl_evaluation_job_bytes(digest(script)));
}

TEST(DispatchTclRelease, AnAuthenticatedRunnerEvaluatesToSuccess) {
  const auto& r = release();
  auto text = r.quor({"tcl", "evaluate"}, "puts hi");
  EXPECT_EQ(text.status, 0) << text.err;
  EXPECT_EQ(text.out, "hi\n");
  EXPECT_EQ(text.err, "[succeeded] tcl.evaluate input=7 sha256=" + digest("puts hi") + " artifact=tcl-evaluation\n");

  auto json = r.quor({"--json", "tcl", "evaluate"}, "puts hi");
  EXPECT_EQ(json.status, 0) << json.err;
  EXPECT_EQ(json.err, "");
  const std::string expected_head =
      "{\n  \"schema\": \"tessavirn.cli.tcl-evaluation.v1\",\n  \"status\": \"succeeded\",\n  \"inputBytes\": 7,\n"
      "  \"inputSha256\": \"" + digest("puts hi") + "\",\n  \"jobSha256\": \"" + job_sha("puts hi") +
      "\",\n  \"resultArtifactId\": \"tcl-evaluation\",\n  \"resultArtifactSha256\": \"" + std::string(64, '3') +
      "\",\n  \"result\": \"hi\",\n  \"resultBytes\": 2,\n  \"provenance\": {\n    \"runner_build_id\": "
      "\"tcl-local-runner-0.1.0-source-unqualified\",";
  EXPECT_EQ(json.out.substr(0, expected_head.size()), expected_head) << json.out;
  EXPECT_NE(json.out.find("    \"job_sha256\": \"" + job_sha("puts hi") + "\""), std::string::npos) << json.out;
  EXPECT_TRUE(json.out.ends_with("  },\n  \"failure\": null\n}\n")) << json.out;
}

TEST(DispatchTclRelease, WrongAnswersOfTheRunnerAreRefused) {
  const auto& r = release();
  struct Case {
    const char* script;
    int status;
    std::string code;
    bool provenance;  // an engine result was accepted before the refusal
  } cases[] = {
      {"another job", 1, "TCL_ENGINE_RESULT_INVALID", false},
      {"short readback", 1, "TCL_RESULT_READBACK_INVALID", true},
      {"exit 3", 3, "TCL_INSTALLED_RUNNER_COMMAND_FAILED", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    auto text = r.quor({"tcl", "evaluate"}, c.script);
    EXPECT_EQ(text.status, c.status);
    EXPECT_EQ(text.out, "");
    EXPECT_EQ(text.err, "Tcl evaluation failed: " + c.code + "\n");

    auto json = r.quor({"--json", "tcl", "evaluate"}, c.script);
    EXPECT_EQ(json.status, c.status);
    EXPECT_EQ(json.err, "");
    EXPECT_NE(json.out.find("\"jobSha256\": \"" + job_sha(c.script) + "\""), std::string::npos) << json.out;
    EXPECT_NE(json.out.find("\"result\": null,\n  \"resultBytes\": null"), std::string::npos) << json.out;
    EXPECT_NE(json.out.find("\"code\": \"" + c.code + "\""), std::string::npos) << json.out;
    EXPECT_EQ(json.out.find("\"provenance\": null") == std::string::npos, c.provenance) << json.out;
  }
}

}  // namespace
