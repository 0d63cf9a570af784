// The physical namespace reaches quor-physical-runner with the exact words,
// arguments, standard input and working directory; the legacy road keeps its
// allowlist; the read-only verifications refuse bad projects and paths before
// anything starts.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "cli/dispatch/dispatch.hpp"
#include "cli/tests/dispatch_support.hpp"

namespace {

using dispatch_test::installation;
using dispatch_test::record;
using dispatch_test::summary;

constexpr const char* kRunner = "quor-physical-runner";

struct RunCase {
  const char* name;
  std::vector<std::string> args;
  std::vector<std::string> runner_args;  // what the runner receives
  std::string operation, engine_operation;
  bool with_project = false;
};

TEST(DispatchPhysical, EveryGenericCommandStartsTheRunnerWithItsWords) {
  const auto& inst = installation();
  inst.engine(kRunner);
  const std::string p = inst.root();
  const RunCase cases[] = {
      {"capabilities asks for the catalogue only", {"physical", "capabilities"}, {"--capabilities-json"},
       "capabilities", "--capabilities-json"},
      {"producer without a project is its word alone", {"physical", "pdn-stripe-plan"}, {"pdn-stripe-plan"},
       "pdn-stripe-plan", "pdn-stripe-plan"},
      {"producer with a project runs there", {"physical", "multi-net-congestion-cost-route-improve-bounded",
                                              "--project", p},
       {"multi-net-congestion-cost-route-improve-bounded"}, "multi-net-congestion-cost-route-improve-bounded",
       "multi-net-congestion-cost-route-improve-bounded", true},
      {"follow-up names the stored entry unchanged",
       {"physical", "multi-net-route-metrics", "--entry-id", "Not A Digest", "--project", p},
       {"multi-net-route-metrics", "--workspace-root", ".", "--entry-id", "Not A Digest"}, "multi-net-route-metrics",
       "multi-net-route-metrics", true},
      {"detailed route verification binds the source rules",
       {"physical", "verify-detailed-route", "--entry-id", "e1"},
       {"verify-detailed-route", "--workspace-root", ".", "--entry-id", "e1", "--source-bound-rules"},
       "verify-detailed-route", "verify-detailed-route"},
      {"detailed route optimisation does not",
       {"physical", "optimize-detailed-route", "--entry-id", "e1"},
       {"optimize-detailed-route", "--workspace-root", ".", "--entry-id", "e1"}, "optimize-detailed-route",
       "optimize-detailed-route"},
      {"artifact store", {"physical", "artifact", "store", "r.json"},
       {"artifact", "store", "--workspace-root", ".", "r.json"}, "artifact-store", "artifact"},
      {"artifact list", {"physical", "artifact", "list", "--project", p},
       {"artifact", "list", "--workspace-root", "."}, "artifact-list", "artifact", true},
      {"artifact show", {"physical", "artifact", "show", "E"}, {"artifact", "show", "--workspace-root", ".", "E"},
       "artifact-show", "artifact"},
      {"legacy run passes its words unchanged",
       {"physical", "run", "--runner", "local", "--", "execute", "--workspace-root", "/w"},
       {"execute", "--workspace-root", "/w"}, "run", "execute"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = inst.quor(c.args, "in");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, record(kRunner, c.runner_args, c.with_project ? p : inst.work(), "in"));
    EXPECT_EQ(r.err, summary("physical", c.operation, kRunner, c.engine_operation, c.with_project ? p : "."));
  }
}

TEST(DispatchPhysical, EveryOperationWordReachesTheRunner) {
  const auto& inst = installation();
  inst.engine(kRunner);
  const char* producers[] = {
      "pdn-stripe-plan", "optimize-clock-tree", "optimize-global-route", "optimize-placement", "placement-legalize",
      "placement-pipeline-manifest", "placement-pipeline-run", "placement-seed-grid", "single-clock-tree",
      "two-pin-manhattan-route", "two-pin-manhattan-route-congestion", "two-pin-obstacle-route",
      "multi-net-obstacle-route", "two-pin-obstacle-route-bend-aware", "multi-net-obstacle-route-bend-aware",
      "multi-net-uniform-capacity-route", "multi-net-edge-capacity-route", "multi-net-congestion-cost-route",
      "multi-net-congestion-cost-route-improve", "multi-net-congestion-cost-route-improve-two-pass",
      "multi-net-congestion-cost-route-improve-bounded"};
  const char* followups[] = {
      "optimize-detailed-route", "placement-pipeline-analyze", "placement-pipeline-verify",
      "two-pin-manhattan-route-verify", "two-pin-obstacle-route-verify", "multi-net-obstacle-route-verify",
      "multi-net-route-metrics", "multi-net-obstacle-route-bend-aware-verify",
      "multi-net-uniform-capacity-route-verify", "multi-net-edge-capacity-route-verify",
      "multi-net-congestion-cost-route-verify", "multi-net-congestion-cost-route-improve-verify",
      "multi-net-congestion-cost-route-improve-two-pass-verify",
      "multi-net-congestion-cost-route-improve-bounded-verify"};
  for (const char* w : producers) {
    SCOPED_TRACE(w);
    auto r = inst.quor({"--json", "physical", w});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\"engineOperation\": \"" + std::string(w) + "\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"operation\": \"" + std::string(w) + "\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("arg=" + std::string(w) + "\\ncwd="), std::string::npos) << r.out;
  }
  for (const char* w : followups) {
    SCOPED_TRACE(w);
    auto r = inst.quor({"physical", w, "--entry-id", "x"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, record(kRunner, {w, "--workspace-root", ".", "--entry-id", "x"}, inst.work()));
  }
}

TEST(DispatchPhysical, RunnerStatusAndAbsenceBecomeTheExitStatus) {
  // A fresh installation without the runner: not found beside quor nor on PATH.
  dispatch_test::Installation bare;
  auto r = bare.quor({"physical", "placement-seed-grid"}, "", {{"PATH", "/nonexistent"}});
  EXPECT_EQ(r.status, 127);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("local engine unavailable: quor-physical-runner was not found beside quor or on PATH\n"
                       "[unavailable] physical.placement-seed-grid runner=local engine=quor-physical-runner/"
                       "placement-seed-grid executable=quor-physical-runner "),
            std::string::npos)
      << r.err;
  EXPECT_TRUE(r.err.ends_with(" exit=127 project=.\n")) << r.err;
}

struct Refusal {
  const char* name;
  std::vector<std::string> args;
  std::string message;
};

TEST(DispatchPhysical, LegacyRunAndReadbackArgumentsAreRefusedBeforeAnyStart) {
  const auto& inst = installation();
  inst.engine(kRunner);
  const std::string p = inst.root();
  const std::string h(64, 'a');
  const std::string missing = p + "/absent";
  const std::vector<std::string> anchor_paths = {"--source-logic-netlist", "n.json", "--route-demand-track-graph",
                                                 "g.json", "--route-tree", "t.json"};
  auto anchor = [&](std::string project, std::vector<std::string> paths) {
    std::vector<std::string> a{"physical", "routed-layout-ir-terminal-anchor-verify", "--project", std::move(project),
                               "--job-sha256", h, "--set-sha256", h};
    a.insert(a.end(), paths.begin(), paths.end());
    return a;
  };
  const Refusal cases[] = {
      {"legacy run needs a word", {"physical", "run", "--runner", "local", "--"},
       "legacy local engine operation is required after `--`"},
      {"legacy allowlist compares exactly", {"physical", "run", "--runner", "local", "--", "Execute"},
       "legacy local engine operation `Execute` is not in the public allowlist"},
      {"allowlist is checked before the runner", {"physical", "run", "--runner", "cloud", "--", "place"},
       "legacy local engine operation `place` is not in the public allowlist"},
      {"cloud runner refuses passthrough words", {"physical", "run", "--runner", "cloud", "--", "capabilities"},
       "passthrough engine arguments are available only with --runner local"},
      {"semantic project must be absolute",
       {"physical", "routed-layout-ir-semantic-verify", "--project", "rel", "--job-sha256", h, "--set-sha256", h},
       "Physical routed LayoutIR semantic verification project must be absolute"},
      {"missing closure project cannot be inspected",
       {"physical", "route-evidence-closure", "list", "--project", missing},
       "cannot inspect Physical route-evidence closure project: No such file or directory (os error 2)"},
      {"policy readback compares the project byte for byte",
       {"physical", "route-search-policy-materialization-readback", "--project", p + "/", "--job-sha256", h,
        "--set-sha256", h},
       "Physical route-search policy readback project must be canonical and contain no symlink boundary"},
      {"anchor reports control characters before the absolute rule", anchor("rel\tx", anchor_paths),
       "Physical routed LayoutIR terminal-anchor verification project must not contain control characters"},
      {"anchor source path syntax",
       anchor(p, {"--source-logic-netlist", "C:x", "--route-demand-track-graph", "g", "--route-tree", "t"}),
       "Physical terminal-anchor source LogicNetlist path must use slash-relative project syntax"},
      {"anchor paths must differ",
       anchor(p, {"--source-logic-netlist", "n.json", "--route-demand-track-graph", "g", "--route-tree", "n.json"}),
       "Physical terminal-anchor source paths must be distinct"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = inst.quor(c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "error: " + c.message + "\n");
  }
}

TEST(DispatchPhysical, ReadbackProjectRulesFollowTheirComparison) {
  const auto& inst = installation();
  inst.engine(kRunner);
  const std::string p = inst.root();
  const std::string link = p + "/link-to-work";
  std::filesystem::create_directory_symlink(inst.work(), link);
  const std::string h(64, 'b');
  struct Case {
    const char* name;
    std::string project;
    const char* word;
    std::string message;
  } cases[] = {
      // The stand-in runner answers with its record, which is no receipt.
      {"semantic rules accept a trailing slash and run the runner", p + "/",
       "routed-layout-ir-logic-netlist-verify", "expected value at line 1 column 1"},
      {"a link to a directory is not a real directory", link, "routed-layout-ir-logic-netlist-verify",
       "Physical routed LayoutIR semantic verification project must be a real directory"},
      {"a directory below a link is not canonical", link + "/.", "routed-layout-ir-semantic-verify",
       "Physical routed LayoutIR semantic verification project must be canonical and contain no symlink boundary"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = inst.quor({"physical", c.word, "--project", c.project, "--job-sha256", h, "--set-sha256", h});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "error: " + c.message + "\n");
  }
  std::filesystem::remove(link);
}

TEST(DispatchPhysical, RelativePathRules) {
  using quor_cli::dispatch::check_physical_relative_path;
  const std::string L = "Physical terminal-anchor route tree";
  std::string many;
  for (int i = 0; i < 64; ++i) many += (i ? "/c" : "c");
  struct Case {
    std::string path;
    std::string error;  // empty: accepted
  } cases[] = {
      {"a/b", ""},
      {"ab:c", ""},
      {many, ""},
      {many + "/c", L + " path must contain at most 64 components"},
      {std::string(255, 'x'), ""},
      {std::string(256, 'x'), L + " path components must not exceed 255 UTF-8 bytes"},
      {std::string(4096, 'x'), L + " path components must not exceed 255 UTF-8 bytes"},
      {std::string(4097, 'x'), L + " path must contain 1..=4096 UTF-8 bytes"},
      {"", L + " path must contain 1..=4096 UTF-8 bytes"},
      {"/a", L + " path must use slash-relative project syntax"},
      {"a\\b", L + " path must use slash-relative project syntax"},
      {"C:x", L + " path must use slash-relative project syntax"},
      {"/../x", L + " path must use slash-relative project syntax"},
      {"a\x7f", L + " path must not contain control characters"},
      {"a//b", L + " path must contain only nonempty normal components"},
      {"a/./b", L + " path must contain only nonempty normal components"},
      {"a/", L + " path must contain only nonempty normal components"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.substr(0, 40));
    auto r = check_physical_relative_path(c.path, L);
    if (c.error.empty()) {
      ASSERT_TRUE(r.has_value()) << r.error();
      EXPECT_EQ(*r, c.path);
    } else {
      ASSERT_FALSE(r.has_value());
      EXPECT_EQ(r.error(), c.error);
    }
  }
}

}  // namespace
