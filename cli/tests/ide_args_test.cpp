#include "cli/tests/tree_cases.hpp"

namespace {

using namespace tree_cases;
using namespace quor_cli;
using ide::IdeCloudCommand;
using ide::IdeCommand;
using ide::IdeServiceCommand;
using ide::IdeWorkspaceCommand;

template <class Alt>
const Alt& cloud_alt(const Cli& cli) {
  return std::get<Alt>(pick<IdeCommand, IdeCommand::Cloud>(cli).args.choice);
}
template <class Alt>
const Alt& service_alt(const Cli& cli) {
  return std::get<Alt>(pick<IdeCommand, IdeCommand::Service>(cli).args.choice);
}
template <class Alt>
const Alt& workspace_alt(const Cli& cli) {
  return std::get<Alt>(pick<IdeCommand, IdeCommand::Workspace>(cli).args.choice);
}

TEST(IdeTree, InitAndOpenKeepTheirPathsAsGiven) {
  expect_help_on_empty({{"ide"},
                        {"ide", "cloud"},
                        {"ide", "service"},
                        {"ide", "workspace"},
                        {"ide", "workspace", "settings"},
                        {"ide", "workspace", "git"},
                        {"ide", "service", "workspace"},
                        {"ide", "service", "rodero"},
                        {"ide", "service", "synthesis"},
                        {"ide", "service", "analysis"}});
  EXPECT_EQ(words_of({"ide"}), (std::vector<std::string>{"cloud", "service", "workspace", "init", "open"}));

  auto init = parse({"ide", "init", "--parent", "relative/dir", "--name", "My Chip"});
  ASSERT_TRUE(init.has_value());
  const auto& i = pick<IdeCommand, IdeCommand::Init>(*init).args;
  EXPECT_EQ(i.parent, "relative/dir");
  EXPECT_EQ(i.name, "My Chip");
  auto open = parse({"ide", "open", "--project", "/p"});
  ASSERT_TRUE(open.has_value());
  EXPECT_EQ((pick<IdeCommand, IdeCommand::Open>(*open).args.project), "/p");

  expect_refusals({
      {{"ide", "init", "--parent", "/d"},
       ErrorKind::MissingRequiredArgument,
       kMissing + "\n  --name <NAME>\n\nUsage: quor ide init --parent <ABSOLUTE_DIR> --name <NAME>" + kHint,
       true},
      {{"ide", "init", "--name", "x"}, ErrorKind::MissingRequiredArgument, kMissing},
      {{"ide", "open"},
       ErrorKind::MissingRequiredArgument,
       kMissing + "\n  --project <ABSOLUTE_DIR>\n\nUsage: quor ide open --project <ABSOLUTE_DIR>" + kHint,
       true},
      {{"ide", "frobnicate"}, ErrorKind::InvalidSubcommand, "error: unrecognized subcommand 'frobnicate'"},
  });
}

TEST(IdeTree, CloudCommandsReadSessionsAndTheirOwnOptions) {
  auto login = parse({"ide", "cloud", "login"});
  ASSERT_TRUE(login.has_value()) << login.error().text();
  const auto& l = cloud_alt<IdeCloudCommand::Login>(*login).args;
  EXPECT_EQ(l.endpoint, ide::kProductApiOrigin);
  EXPECT_FALSE(l.session_dir.has_value());
  EXPECT_FALSE(l.org.has_value());
  EXPECT_EQ(l.wait_seconds, 300u);
  for (const char* ok : {"5", "600"}) EXPECT_TRUE(parse({"ide", "cloud", "login", "--wait-seconds", ok}).has_value());

  auto auth = parse({"ide", "cloud", "auth-config"});
  ASSERT_TRUE(auth.has_value());
  EXPECT_EQ(cloud_alt<IdeCloudCommand::AuthConfig>(*auth).args.endpoint, ide::kProductApiOrigin);
  EXPECT_EQ(cloud_alt<IdeCloudCommand::AuthConfig>(*auth).args.timeout_seconds, 30u);

  auto run = parse({"ide", "cloud", "run", "--request", "r.json"});
  ASSERT_TRUE(run.has_value());
  const auto& r = cloud_alt<IdeCloudCommand::Run>(*run).args;
  EXPECT_EQ(r.request, "r.json");
  EXPECT_FALSE(r.allow_source_upload);
  EXPECT_EQ(r.session.timeout_seconds, 30u);

  auto contract = parse({"ide", "cloud", "contract", "--request", "-"});
  ASSERT_TRUE(contract.has_value());
  EXPECT_EQ(cloud_alt<IdeCloudCommand::Contract>(*contract).args.request, "-");

  auto whoami = parse({"ide", "cloud", "whoami", "--session-dir", "/private/dir"});
  ASSERT_TRUE(whoami.has_value());
  EXPECT_EQ(cloud_alt<IdeCloudCommand::Whoami>(*whoami).args.session_dir, "/private/dir");
  auto logout = parse({"ide", "cloud", "logout"});
  ASSERT_TRUE(logout.has_value());
  EXPECT_NO_THROW(cloud_alt<IdeCloudCommand::Logout>(*logout));

  auto search = parse({"ide", "cloud", "search", "--org", "o", "--project", "p", "--query", "q"});
  ASSERT_TRUE(search.has_value());
  EXPECT_EQ(cloud_alt<IdeCloudCommand::Search>(*search).args.search.query, "q");
  auto terminal = parse({"ide", "cloud", "terminal", "--org", "o", "--project", "p"});
  ASSERT_TRUE(terminal.has_value());
  EXPECT_EQ(cloud_alt<IdeCloudCommand::Terminal>(*terminal).args.name, "cli");

  expect_refusals({
      {{"ide", "cloud", "login", "--wait-seconds", "4"},
       ErrorKind::ValueValidation,
       "error: invalid value '4' for '--wait-seconds <WAIT_SECONDS>': 4 is not in 5..=600"},
      {{"ide", "cloud", "login", "--wait-seconds", "601"},
       ErrorKind::ValueValidation,
       "error: invalid value '601' for '--wait-seconds <WAIT_SECONDS>': 601 is not in 5..=600"},
      {{"ide", "cloud", "auth-config", "--timeout-seconds", "0"},
       ErrorKind::ValueValidation,
       "error: invalid value '0' for '--timeout-seconds <TIMEOUT_SECONDS>': 0 is not in 1..=120"},
      {{"ide", "cloud", "run", "--request", "r", "--allow-source-upload=yes"},
       ErrorKind::ExtraValue,
       "error: unexpected value 'yes' for '--allow-source-upload' found; no more were expected"},
      {{"ide", "cloud", "login", "--timeout-seconds", "5"},
       ErrorKind::UnexpectedArgument,
       "error: unexpected argument '--timeout-seconds' found"},
      {{"ide", "cloud", "run"}, ErrorKind::MissingRequiredArgument, kMissing},
  });
}

TEST(IdeTree, ServiceGroupsCarryConnectionOptionsAndTheirNestedCommand) {
  auto runtime = parse({"ide", "service", "rodero", "runtime"});
  ASSERT_TRUE(runtime.has_value()) << runtime.error().text();
  const auto& rt = service_alt<IdeServiceCommand::Rodero>(*runtime);
  EXPECT_FALSE(rt.connection.endpoint.has_value());
  EXPECT_EQ(rt.connection.timeout_seconds, 30u);
  EXPECT_NO_THROW(std::get<ide_service::IdeServiceRunCommand::Runtime>(rt.command.choice));

  // The connection options are global on the group: before or after the
  // nested word.
  for (const auto& argv : {std::vector<std::string>{"ide", "service", "rodero", "--endpoint", "https://e",
                                                    "--timeout-seconds", "3600", "list"},
                           std::vector<std::string>{"ide", "service", "rodero", "list", "--endpoint", "https://e",
                                                    "--timeout-seconds", "3600"}}) {
    SCOPED_TRACE(joined(argv));
    auto r = parse(argv);
    ASSERT_TRUE(r.has_value()) << r.error().text();
    const auto& g = service_alt<IdeServiceCommand::Rodero>(*r);
    EXPECT_EQ(g.connection.endpoint, "https://e");
    EXPECT_EQ(g.connection.timeout_seconds, 3600u);
    EXPECT_EQ(std::get<ide_service::IdeServiceRunCommand::List>(g.command.choice).limit, 20u);
  }

  auto search = parse({"ide", "service", "workspace", "search", "--query", "q"});
  ASSERT_TRUE(search.has_value());
  EXPECT_EQ(std::get<ide_service::IdeServiceSearchCommand::Search>(
                service_alt<IdeServiceCommand::Workspace>(*search).command.choice)
                .args.limit,
            80u);
  auto submit = parse({"ide", "service", "synthesis", "submit", "--analysis-run-id", "run-1", "--k", "8"});
  ASSERT_TRUE(submit.has_value());
  EXPECT_EQ(std::get<ide_service::IdeServiceSynthesisCommand::Submit>(
                service_alt<IdeServiceCommand::Synthesis>(*submit).command.choice)
                .k,
            8u);
  auto estimate = parse({"ide", "service", "analysis", "estimate", "--request", "-"});
  ASSERT_TRUE(estimate.has_value());
  EXPECT_NO_THROW(std::get<ide_service::IdeServiceEstimateCommand::Estimate>(
      service_alt<IdeServiceCommand::Analysis>(*estimate).command.choice));

  expect_refusals({
      {{"ide", "service", "rodero", "--timeout-seconds", "3601", "runtime"},
       ErrorKind::ValueValidation,
       "error: invalid value '3601' for '--timeout-seconds <TIMEOUT_SECONDS>': 3601 is not in 1..=3600"},
      {{"ide", "service", "rodero", "--timeout-seconds", "0", "runtime"},
       ErrorKind::ValueValidation,
       "error: invalid value '0' for '--timeout-seconds <TIMEOUT_SECONDS>': 0 is not in 1..=3600"},
      {{"ide", "service", "evolve", "runtime"},
       ErrorKind::InvalidSubcommand,
       "error: unrecognized subcommand 'evolve'"},
      {{"ide", "service", "--endpoint", "https://e", "rodero", "runtime"},
       ErrorKind::UnexpectedArgument,
       "error: unexpected argument '--endpoint' found"},
  });
}

TEST(IdeTree, WorkspaceCommandsReadProjectAndTheirOwnArguments) {
  auto search = parse({"ide", "workspace", "search", "--project", "/p", "--query", "x"});
  ASSERT_TRUE(search.has_value()) << search.error().text();
  const auto& s = workspace_alt<IdeWorkspaceCommand::Search>(*search).args;
  EXPECT_EQ(s.project.project, "/p");
  EXPECT_EQ(s.search.query, "x");
  EXPECT_EQ(s.search.limit, 80u);
  EXPECT_EQ(s.timeout_seconds, 30u);
  EXPECT_TRUE(parse({"ide", "workspace", "search", "--project", "/p", "--query", "x", "--timeout-seconds", "120"}));

  auto files = parse({"ide", "workspace", "files", "--project", "/p"});
  ASSERT_TRUE(files.has_value());
  EXPECT_EQ(workspace_alt<IdeWorkspaceCommand::Files>(*files).args.limit, 500u);
  EXPECT_TRUE(parse({"ide", "workspace", "files", "--project", "/p", "--limit", "20000"}));

  auto read = parse({"ide", "workspace", "read", "--project", "/p", "src/a.sv"});
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(workspace_alt<IdeWorkspaceCommand::Read>(*read).args.path, "src/a.sv");

  const std::string digest(64, 'f');
  auto write =
      parse({"ide", "workspace", "write", "--project", "/p", "a.sv", "--expected-sha256", digest, "--content", "-"});
  ASSERT_TRUE(write.has_value());
  const auto& w = workspace_alt<IdeWorkspaceCommand::Write>(*write).args;
  EXPECT_EQ(w.path, "a.sv");
  EXPECT_EQ(w.expected_sha256, digest);
  EXPECT_EQ(w.content, "-");

  auto plan = parse({"ide", "workspace", "hierarchy-apply", "--project", "/p", "--request", "plan.json"});
  ASSERT_TRUE(plan.has_value());
  EXPECT_EQ(workspace_alt<IdeWorkspaceCommand::HierarchyApply>(*plan).args.request, "plan.json");
  auto edit = parse({"ide", "workspace", "edit", "--project", "/p", "--request", "e.json"});
  ASSERT_TRUE(edit.has_value());
  EXPECT_EQ(workspace_alt<IdeWorkspaceCommand::Edit>(*edit).args.request, "e.json");
  EXPECT_TRUE(parse({"ide", "workspace", "capabilities"}).has_value());
  auto git = parse({"ide", "workspace", "git", "status", "--project", "/p"});
  ASSERT_TRUE(git.has_value());
  EXPECT_NO_THROW(
      std::get<ide_workspace::IdeGitCommand::Status>(workspace_alt<IdeWorkspaceCommand::Git>(*git).args.choice));

  expect_refusals({
      {{"ide", "workspace", "search", "--project", "/p", "--query", "x", "--timeout-seconds", "0"},
       ErrorKind::ValueValidation,
       "error: invalid value '0' for '--timeout-seconds <TIMEOUT_SECONDS>': 0 is not in 1..=120"},
      {{"ide", "workspace", "search", "--project", "/p", "--query", "x", "--timeout-seconds", "121"},
       ErrorKind::ValueValidation,
       "error: invalid value '121' for '--timeout-seconds <TIMEOUT_SECONDS>': 121 is not in 1..=120"},
      {{"ide", "workspace", "files", "--project", "/p", "--limit", "20001"},
       ErrorKind::ValueValidation,
       "error: invalid value '20001' for '--limit <LIMIT>': 20001 is not in 1..=20000"},
      {{"ide", "workspace", "files", "--project", "/p", "--limit", "0"},
       ErrorKind::ValueValidation,
       "error: invalid value '0' for '--limit <LIMIT>': 0 is not in 1..=20000"},
      {{"ide", "workspace", "read", "--project", "/p"}, ErrorKind::MissingRequiredArgument, kMissing},
      {{"ide", "workspace", "write", "--project", "/p", "a.sv", "--content", "-"},
       ErrorKind::MissingRequiredArgument,
       kMissing +
           "\n  --expected-sha256 <EXPECTED_SHA256>\n\nUsage: quor ide workspace write --project <PROJECT> "
           "--expected-sha256 <EXPECTED_SHA256> --content <CONTENT> <PATH>" +
           kHint,
       true},
      {{"ide", "workspace", "health"}, ErrorKind::MissingRequiredArgument, kMissing},
  });
}

}  // namespace
