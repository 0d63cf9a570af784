#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "physical_local_runner/command.hpp"
#include "physical_local_runner/worker_modes.hpp"

namespace pr = quor_physical_local_runner;
using E = pr::PhysicalLocalRunnerError;
using K = pr::CommandKind;
using Args = std::vector<std::string>;

namespace {

const std::string kJob(64, 'a');
const std::string kSet(64, 'b');

std::string outcome(const Args& args) {
  auto c = pr::parse_command(args);
  if (!c) return std::string(pr::category(c.error()));
  return "kind " + std::to_string(static_cast<int>(c->kind));
}
std::string kind(K k) { return "kind " + std::to_string(static_cast<int>(k)); }

Args readback(std::string word, std::string root, std::string job, std::string set) {
  return {word, "--workspace-root", root, "--job-sha256", job, "--set-sha256", set};
}
Args anchor(std::string p1, std::string p2, std::string p3, std::string job = kJob) {
  return {"routed-layout-ir-terminal-anchor-verify", "--workspace-root", ".", "--job-sha256", job, "--set-sha256",
          kSet, "--source-logic-netlist", p1, "--route-demand-track-graph", p2, "--route-tree", p3};
}

}  // namespace

TEST(ParseCommand, MatchesExactFormsOnly) {
  struct Case {
    const char* name;
    Args args;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"no arguments", {}, "usage"},
      {"eight arguments", Args(8, "x"), "usage"},
      {"capabilities", {"capabilities"}, kind(K::Capabilities)},
      {"capabilities json", {"--capabilities-json"}, kind(K::CapabilitiesJson)},
      {"capabilities with more", {"capabilities", "x"}, "usage"},
      {"unknown word", {"frobnicate"}, "usage"},
      {"worker word plus argument", {"__physical-bounded-route-search-worker", "extra"}, "usage"},
      {"worker word alone is no command", {"__physical-bounded-route-search-worker"}, "usage"},
      {"execute", {"execute", "--workspace-root", "ws"}, kind(K::Execute)},
      {"execute with empty root", {"execute", "--workspace-root", ""}, "usage"},
      {"execute with joined flag", {"execute", "--workspace-root=ws"}, "usage"},
      {"artifact list", {"artifact", "list"}, kind(K::ArtifactList)},
      {"artifact store keeps an empty source", {"artifact", "store", ""}, kind(K::ArtifactStore)},
      {"artifact show", {"artifact", "show", kJob}, kind(K::ArtifactShow)},
      {"artifact show bad entry", {"artifact", "show", "0x" + std::string(62, 'a')}, "readback_invalid_identity"},
      {"detailed route verify", {"verify-detailed-route", "--workspace-root", "w", "--entry-id", kJob},
       kind(K::VerifyDetailedRoute)},
      {"follow-up", {"multi-net-route-metrics", "--workspace-root", "w", "--entry-id", kJob},
       kind(K::ArtifactFollowup)},
      {"readback", readback("readback", "w", kJob, kSet), kind(K::Readback)},
      {"unlisted readback", readback("route-congestion-summary-readback", "w", kJob, kSet),
       kind(K::RouteCongestionSummaryReadback)},
      {"job of 63", readback("readback", "w", std::string(63, 'a'), kSet), "readback_invalid_identity"},
      {"job of 65", readback("readback", "w", std::string(65, 'a'), kSet), "readback_invalid_identity"},
      {"upper-case job", readback("readback", "w", std::string(63, 'a') + "A", kSet), "readback_invalid_identity"},
      {"bad set", readback("readback", "w", kJob, "x"), "readback_invalid_identity"},
      {"empty root before bad identity", readback("readback", "", "x", "y"), "usage"},
      {"flags reordered",
       {"readback", "--job-sha256", kJob, "--workspace-root", "w", "--set-sha256", kSet}, "usage"},
      {"semantic verify", readback("routed-layout-ir-semantic-verify", ".", kJob, kSet),
       kind(K::RoutedLayoutIrSemanticVerify)},
      {"semantic verify with ./", readback("routed-layout-ir-semantic-verify", "./", kJob, kSet), "usage"},
      {"semantic verify absolute", readback("routed-layout-ir-semantic-verify", "/w", kJob, kSet), "usage"},
      {"terminal anchor", anchor("a/n.json", "b/g.json", "c/t.json"), kind(K::RoutedLayoutIrTerminalAnchorVerify)},
      {"terminal anchor repeated path", anchor("a", "b", "a", "bad"), "usage"},
      {"terminal anchor absolute", anchor("a", "/b", "c", "bad"), "usage"},
      {"terminal anchor dot-dot", anchor("a", "b/../c", "c", "bad"), "usage"},
      {"terminal anchor bad identity", anchor("a", "b", "c", "bad"), "readback_invalid_identity"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(outcome(c.args), c.expected);
  }
}

TEST(ParseCommand, KeepsValuesAsGiven) {
  auto c = pr::parse_command(Args{"verify-detailed-route", "--workspace-root", "w\xFF", "--entry-id", kJob,
                                  "--source-bound-rules"});
  ASSERT_TRUE(c.has_value());
  EXPECT_EQ(c->workspace_root, "w\xFF");
  EXPECT_EQ(c->entry_id, kJob);
  EXPECT_TRUE(c->source_bound_rules);

  auto f = pr::parse_command(Args{"two-pin-obstacle-route-verify", "--workspace-root", "w", "--entry-id", kJob});
  ASSERT_TRUE(f.has_value());
  EXPECT_EQ(pr::kFollowupCommands[f->followup], "two-pin-obstacle-route-verify");
}

TEST(SourcePath, RefusesAnythingNotPlainlyRelative) {
  struct Case {
    std::string path;
    bool ok;
  };
  const std::vector<Case> cases = {
      {"a/b.json", true},       {"", false},      {"/a", false},          {"a\\b", false},
      {"C:x", false},           {"a//b", false},  {"a/./b", false},       {"a/", false},
      {"a\x01", false},         {"a\xC2\x85", false}, {"a\xFF", false},   {std::string(255, 's'), true},
      {std::string(256, 's'), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(pr::is_source_path(c.path), c.ok);
  }
  std::string segs;
  for (int i = 0; i < 64; ++i) segs += (i ? "/s" : "s");
  EXPECT_TRUE(pr::is_source_path(segs));
  EXPECT_FALSE(pr::is_source_path(segs + "/s"));
}

TEST(WorkerModes, OnlyTheExactSingleWordSelectsAStage) {
  EXPECT_EQ(pr::worker_mode(Args{"__physical-bounded-route-search-worker"}), pr::WorkerStage::BoundedRouteSearch);
  EXPECT_EQ(pr::worker_mode(Args{"__physical-route-search-policy-materialization-worker"}),
            pr::WorkerStage::RouteSearchPolicyMaterialization);
  EXPECT_FALSE(pr::worker_mode(Args{"__PHYSICAL-BOUNDED-ROUTE-SEARCH-WORKER"}));
  EXPECT_FALSE(pr::worker_mode(Args{"__physical-bounded-route-search-worker", "x"}));
  EXPECT_FALSE(pr::worker_mode(Args{}));
  EXPECT_TRUE(pr::is_physical_implementation_worker_mode(Args{"__physical-implementation-worker"}));
  EXPECT_FALSE(pr::is_physical_implementation_worker_mode(Args{"__physical-route-tree-materialization-worker"}));
  for (const pr::WorkerStageRow& row : pr::kWorkerStages) {
    SCOPED_TRACE(row.word);
    EXPECT_EQ(pr::worker_mode(Args{std::string(row.word)}), row.stage);
    EXPECT_EQ(std::string_view(row.magic.data(), 5), "QUORP");
  }
}
