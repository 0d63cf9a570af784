#include "cli/tests/tree_cases.hpp"

namespace {

using namespace tree_cases;
using namespace quor_cli;
using physical::PhysicalCommand;

const std::string kJob = std::string(64, 'a');
const std::string kSet = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

TEST(PhysicalTree, ListsTheFortyFourSubcommandsAndShowsGroupHelpWhenEmpty) {
  expect_help_on_empty({{"physical"}, {"physical", "route-evidence-closure"}, {"physical", "artifact"}});
  const auto words = words_of({"physical"});
  ASSERT_EQ(words.size(), 44u);
  EXPECT_EQ(words[6], "pdn-stripe-plan");
  EXPECT_EQ(words[43], "run");
  EXPECT_EQ(words_of({"physical", "route-evidence-closure"}), (std::vector<std::string>{"list", "read"}));
  // Subcommands without an about text show no description.
  const std::string help = command_tree::render_help(*cli_root().find_subcommand("physical"), false);
  EXPECT_NE(help.find("\n  pdn-stripe-plan\n  optimize-clock-tree\n  optimize-detailed-route\n"), std::string::npos)
      << help;
}

TEST(PhysicalTree, OperationsAndFollowUpsCarryProjectAndEntryId) {
  auto plain = parse({"physical", "two-pin-manhattan-route"});
  ASSERT_TRUE(plain.has_value());
  EXPECT_FALSE((pick<PhysicalCommand, PhysicalCommand::TwoPinManhattanRoute>(*plain).args.project.has_value()));
  auto with = parse({"physical", "two-pin-manhattan-route", "--project", " a b "});
  ASSERT_TRUE(with.has_value());
  EXPECT_EQ((pick<PhysicalCommand, PhysicalCommand::TwoPinManhattanRoute>(*with).args.project), " a b ");

  auto follow = parse({"physical", "verify-detailed-route", "--entry-id", "e1"});
  ASSERT_TRUE(follow.has_value());
  const auto& f = pick<PhysicalCommand, PhysicalCommand::VerifyDetailedRoute>(*follow).args;
  EXPECT_EQ(f.entry_id, "e1");
  EXPECT_FALSE(f.project.project.has_value());
  // Two words sharing a record keep their own alternatives.
  auto other = parse({"physical", "multi-net-route-metrics", "--entry-id", "e2", "--project", "p"});
  ASSERT_TRUE(other.has_value());
  EXPECT_EQ((pick<PhysicalCommand, PhysicalCommand::MultiNetRouteMetrics>(*other).args.project.project), "p");

  auto run = parse({"physical", "run", "--runner", "local", "--", "place", "--density=0.7"});
  ASSERT_TRUE(run.has_value());
  EXPECT_EQ((pick<PhysicalCommand, PhysicalCommand::Run>(*run).args.engine_args),
            (std::vector<std::string>{"place", "--density=0.7"}));
  auto show = parse({"physical", "artifact", "show", "id1"});
  ASSERT_TRUE(show.has_value());
  EXPECT_EQ(std::get<LocalArtifactCommand::Show>(pick<PhysicalCommand, PhysicalCommand::Artifact>(*show).args.choice)
                .entry_id,
            "id1");

  expect_refusals({
      {{"physical", "verify-detailed-route"},
       ErrorKind::MissingRequiredArgument,
       kMissing + "\n  --entry-id <ENTRY_ID>\n\nUsage: quor physical verify-detailed-route --entry-id <ENTRY_ID>" +
           kHint,
       true},
      {{"physical", "two-pin-manhattan-route", "--entry-id", "e"},
       ErrorKind::UnexpectedArgument,
       "error: unexpected argument '--entry-id' found"},
      {{"physical", "capabilities", "--project", "p"},
       ErrorKind::UnexpectedArgument,
       "error: unexpected argument '--project' found"},
      {{"physical", "placement-legalize", "--project", "a", "--project", "b"},
       ErrorKind::ArgumentConflict,
       "error: the argument '--project <PROJECT>' cannot be used multiple times"},
      {{"physical", "Capabilities"}, ErrorKind::InvalidSubcommand, "error: unrecognized subcommand 'Capabilities'"},
  });
}

TEST(PhysicalTree, CommittedOutputSetsCheckTheirDigestsWhileParsing) {
  auto sem = parse(
      {"physical", "routed-layout-ir-semantic-verify", "--project", "/p", "--job-sha256", kJob, "--set-sha256", kSet});
  ASSERT_TRUE(sem.has_value()) << sem.error().text();
  const auto& s = pick<PhysicalCommand, PhysicalCommand::RoutedLayoutIrSemanticVerify>(*sem).args;
  EXPECT_EQ(s.project, "/p");
  EXPECT_EQ(s.job_sha256, kJob);
  EXPECT_EQ(s.set_sha256, kSet);

  auto anchor = parse({"physical", "routed-layout-ir-terminal-anchor-verify", "--project", "/p", "--job-sha256", kJob,
                       "--set-sha256", kSet, "--source-logic-netlist", "../x", "--route-demand-track-graph", "g.json",
                       "--route-tree", "t.json"});
  ASSERT_TRUE(anchor.has_value()) << anchor.error().text();
  const auto& a = pick<PhysicalCommand, PhysicalCommand::RoutedLayoutIrTerminalAnchorVerify>(*anchor).args;
  EXPECT_EQ(a.source_logic_netlist, "../x");
  EXPECT_EQ(a.route_demand_track_graph, "g.json");
  EXPECT_EQ(a.route_tree, "t.json");
  EXPECT_EQ(a.set_sha256, kSet);

  auto read = parse({"physical", "route-evidence-closure", "read", "--project", "/p", "--identity-key-sha256", "ABC"});
  ASSERT_TRUE(read.has_value());
  const auto& closure = pick<PhysicalCommand, PhysicalCommand::RouteEvidenceClosure>(*read).args;
  EXPECT_EQ(std::get<physical::PhysicalRouteEvidenceClosureCommand::Read>(closure.choice).identity_key_sha256, "ABC");
  auto list = parse({"physical", "route-evidence-closure", "list", "--project", "/p"});
  ASSERT_TRUE(list.has_value());
  EXPECT_EQ(std::get<physical::PhysicalRouteEvidenceClosureCommand::List>(
                pick<PhysicalCommand, PhysicalCommand::RouteEvidenceClosure>(*list).args.choice)
                .project,
            "/p");

  const std::string reason = "expected one lowercase SHA-256 value";
  auto semantic = [&](std::string job) {
    return std::vector<std::string>{"physical",     "route-search-policy-materialization-readback",
                                    "--project",    "/p",
                                    "--job-sha256", job,
                                    "--set-sha256", kSet};
  };
  const std::string upper = std::string(63, 'a') + "A";
  expect_refusals({
      {semantic(std::string(63, 'a')), ErrorKind::ValueValidation,
       "error: invalid value '" + std::string(63, 'a') + "' for '--job-sha256 <LOWERCASE_SHA256>': " + reason},
      {semantic(std::string(65, 'a')), ErrorKind::ValueValidation,
       "error: invalid value '" + std::string(65, 'a') + "' for '--job-sha256 <LOWERCASE_SHA256>': " + reason},
      {semantic(upper), ErrorKind::ValueValidation,
       "error: invalid value '" + upper + "' for '--job-sha256 <LOWERCASE_SHA256>': " + reason},
      {{"physical", "routed-layout-ir-semantic-verify", "--job-sha256", kJob, "--set-sha256", kSet},
       ErrorKind::MissingRequiredArgument,
       kMissing +
           "\n  --project <ABSOLUTE_PATH>\n\nUsage: quor physical routed-layout-ir-semantic-verify --project "
           "<ABSOLUTE_PATH> --job-sha256 <LOWERCASE_SHA256> --set-sha256 <LOWERCASE_SHA256>" +
           kHint,
       true},
      {{"physical", "route-evidence-closure", "read", "--project", "/p"}, ErrorKind::MissingRequiredArgument, kMissing},
  });
}

}  // namespace
