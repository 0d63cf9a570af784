#include <gtest/gtest.h>

#include "cli/cloud_args.hpp"
#include "cli/fixture_args.hpp"
#include "cli/ide_service_args.hpp"
#include "cli/ide_workspace_args.hpp"
#include "cli/root.hpp"

namespace {

using namespace quor_cli;
using command_tree::ErrorKind;

// The ide and qj sub-trees are declared by their own families; this tree
// hangs the records under test where those families will place them.
Command build_host() {
  Command root("quor");
  root.subcommand_required();
  root.arg(Arg::flag("json").global().help("Emit machine-readable output"));

  Command service("service");
  service.subcommand_required();
  struct Group {
    const char* word;
    Command& (*declare)(Command&);
  };
  const Group groups[] = {{"workspace", ide_service::IdeServiceSearchCommand::declare_subcommands},
                          {"rodero", ide_service::IdeServiceRunCommand::declare_subcommands},
                          {"synthesis", ide_service::IdeServiceSynthesisCommand::declare_subcommands},
                          {"analysis", ide_service::IdeServiceEstimateCommand::declare_subcommands}};
  for (const auto& g : groups) {
    Command group(g.word);
    group.subcommand_required();
    ide_service::ConnectionArgs::declare_args(group);
    service.subcommand(std::move(g.declare(group)));
  }
  Command cloud("cloud");
  cloud.subcommand_required();
  Command terminal("terminal");
  cloud.subcommand(std::move(cloud::TerminalArgs::declare_args(terminal)));
  Command search("search");
  cloud.subcommand(std::move(cloud::CloudSearchArgs::declare_args(search)));
  Command workspace("workspace");
  workspace.subcommand_required();
  Command settings("settings");
  settings.subcommand_required();
  workspace.subcommand(std::move(ide_workspace::IdeSettingsCommand::declare_subcommands(settings)));
  Command git("git");
  git.subcommand_required();
  workspace.subcommand(std::move(ide_workspace::IdeGitCommand::declare_subcommands(git)));
  Command plan("file-plan");
  workspace.subcommand(std::move(ide_workspace::ProjectDocument::declare_args(plan)));
  Command ide("ide");
  ide.subcommand_required().subcommand(std::move(service)).subcommand(std::move(cloud)).subcommand(std::move(workspace));
  root.subcommand(std::move(ide));

  Command fixture("heat-pinn-jtr");
  root.subcommand(std::move(qj::FixtureArgs::declare_args(fixture)));
  Command exec("exec");
  root.subcommand(std::move(ExecutionArgs::declare_args(exec)));
  return root;
}

const Command& host() {
  static const Command t = command_tree::finalize(build_host());
  return t;
}

// Parses against the host tree and returns the deepest level's matches.
struct Parsed {
  std::unique_ptr<Matches> root;
  Matches* leaf = nullptr;
  Matches* parent = nullptr;
};

Result<Parsed> parse_host(std::vector<std::string> words) {
  words.insert(words.begin(), "quor");
  auto r = command_tree::parse(host(), words);
  if (!r) return std::unexpected(std::move(r).error());
  Parsed p{std::make_unique<Matches>(std::move(*r))};
  p.leaf = p.root.get();
  while (p.leaf->subcommand_matches() != nullptr) {
    p.parent = p.leaf;
    p.leaf = p.leaf->subcommand_matches();
  }
  return p;
}

// The parent's view of its chosen subcommand, for the subcommand-set readers.
Matches& group_of(Parsed& p) { return *p.parent; }

void expect_refused(std::vector<std::string> words, ErrorKind kind, const std::string& first_line) {
  std::string joined;
  for (auto& w : words) joined += w + " ";
  SCOPED_TRACE(joined);
  auto r = parse_host(words);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().kind(), kind);
  EXPECT_EQ(r.error().text().substr(0, r.error().text().find('\n')), first_line);
}

TEST(CloudRecords, TerminalDefaultsAndRanges) {
  auto p = parse_host({"ide", "cloud", "terminal", "--org", "o", "--project", "p"});
  ASSERT_TRUE(p.has_value()) << p.error().text();
  auto t = cloud::TerminalArgs::from_parsed_args(*p->leaf);
  ASSERT_TRUE(t.has_value());
  EXPECT_EQ(t->name, "cli");
  EXPECT_EQ(t->cursor, std::nullopt);
  EXPECT_EQ(t->cols, 80);
  EXPECT_EQ(t->rows, 24);
  EXPECT_EQ(t->max_seconds, 300u);
  EXPECT_FALSE(t->print_request);
  EXPECT_EQ(t->session.timeout_seconds, 30u);
  EXPECT_EQ(t->session.session_dir, std::nullopt);

  auto edge = parse_host({"ide", "cloud", "terminal", "--org", "", "--project", "", "--cols", "2", "--rows", "200",
                          "--max-seconds", "1", "--cursor", "c:1", "--print-request"});
  ASSERT_TRUE(edge.has_value()) << edge.error().text();
  auto e = cloud::TerminalArgs::from_parsed_args(*edge->leaf);
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(e->org, "");
  EXPECT_EQ(e->cols, 2);
  EXPECT_EQ(e->rows, 200);
  EXPECT_EQ(e->cursor, "c:1");
  EXPECT_TRUE(e->print_request);

  const std::vector<std::string> base = {"ide", "cloud", "terminal", "--org", "o", "--project", "p"};
  auto with = [&](std::initializer_list<std::string> extra) {
    auto w = base;
    w.insert(w.end(), extra);
    return w;
  };
  expect_refused(with({"--cols", "1"}), ErrorKind::ValueValidation,
                 "error: invalid value '1' for '--cols <COLS>': 1 is not in 2..=500");
  expect_refused(with({"--cols", "501"}), ErrorKind::ValueValidation,
                 "error: invalid value '501' for '--cols <COLS>': 501 is not in 2..=500");
  expect_refused(with({"--rows", "0"}), ErrorKind::ValueValidation,
                 "error: invalid value '0' for '--rows <ROWS>': 0 is not in 1..=200");
  expect_refused(with({"--max-seconds", "301"}), ErrorKind::ValueValidation,
                 "error: invalid value '301' for '--max-seconds <MAX_SECONDS>': 301 is not in 1..=300");
  expect_refused(with({"--print-request=yes"}), ErrorKind::ExtraValue,
                 "error: unexpected value 'yes' for '--print-request' found; no more were expected");
  expect_refused({"ide", "cloud", "terminal", "--project", "p"}, ErrorKind::MissingRequiredArgument,
                 "error: the following required arguments were not provided:");
}

TEST(CloudRecords, TerminalHelpListsTheSessionArgumentsFirst) {
  const Command& t = *host().find_subcommand("ide")->find_subcommand("cloud")->find_subcommand("terminal");
  std::vector<std::string> ids;
  for (const auto& a : t.args()) ids.push_back(a.id());
  EXPECT_EQ(ids, (std::vector<std::string>{"session_dir", "timeout_seconds", "org", "project", "name", "cursor",
                                           "cols", "rows", "max_seconds", "print_request", "json", "help"}));
}

TEST(CloudRecords, CloudSearchReadsSessionOrgProjectAndSearch) {
  auto p = parse_host({"ide", "cloud", "search", "--org", "Org", "--project", "p", "--query", "q"});
  ASSERT_TRUE(p.has_value()) << p.error().text();
  auto s = cloud::CloudSearchArgs::from_parsed_args(*p->leaf);
  ASSERT_TRUE(s.has_value());
  EXPECT_EQ(s->org, "Org");
  EXPECT_EQ(s->session.timeout_seconds, 30u);
  EXPECT_EQ(s->search.limit, 80);
  EXPECT_FALSE(s->search.regex || s->search.match_case || s->search.whole_word);
  expect_refused({"ide", "cloud", "search", "--org", "o", "--query", "q"}, ErrorKind::MissingRequiredArgument,
                 "error: the following required arguments were not provided:");
  expect_refused({"ide", "cloud", "search", "--org", "o", "--project", "p", "--query", "q", "--timeout-seconds", "121"},
                 ErrorKind::ValueValidation,
                 "error: invalid value '121' for '--timeout-seconds <TIMEOUT_SECONDS>': 121 is not in 1..=120");
  expect_refused({"ide", "cloud", "search", "--org", "o", "--project", "p", "--query", "q", "--limit", "501"},
                 ErrorKind::ValueValidation, "error: invalid value '501' for '--limit <LIMIT>': 501 is not in 1..=500");
  expect_refused({"ide", "cloud", "search", "--org", "o", "--project", "p", "--query", "q", "--session-dir", ""},
                 ErrorKind::InvalidValue,
                 "error: a value is required for '--session-dir <SESSION_DIR>' but none was supplied");
}

TEST(IdeServiceRecords, ConnectionArgumentsAreGlobalOnEachGroup) {
  auto p = parse_host({"ide", "service", "rodero", "get", "run-1", "--endpoint", "https://e", "--timeout-seconds", "3600"});
  ASSERT_TRUE(p.has_value()) << p.error().text();
  auto conn = ide_service::ConnectionArgs::from_parsed_args(group_of(*p));
  ASSERT_TRUE(conn.has_value());
  EXPECT_EQ(conn->endpoint, "https://e");
  EXPECT_EQ(conn->timeout_seconds, 3600u);
  auto cmd = ide_service::IdeServiceRunCommand::from_parsed_args(group_of(*p));
  ASSERT_TRUE(cmd.has_value());
  EXPECT_EQ(std::get<ide_service::IdeServiceRunCommand::Get>(cmd->choice).args.run_id, "run-1");

  auto plain = parse_host({"ide", "service", "synthesis", "capability"});
  ASSERT_TRUE(plain.has_value());
  auto defaults = ide_service::ConnectionArgs::from_parsed_args(group_of(*plain));
  ASSERT_TRUE(defaults.has_value());
  EXPECT_EQ(defaults->endpoint, std::nullopt);
  EXPECT_EQ(defaults->timeout_seconds, 30u);

  for (std::string v : {"0", "3601", "-1", "1.5"}) {
    auto r = parse_host({"ide", "service", "analysis", "run", "--request", "r.json", "--timeout-seconds=" + v});
    EXPECT_FALSE(r.has_value()) << v;
  }
  expect_refused({"ide", "service", "rodero"}, ErrorKind::HelpOnEmpty, "Usage: quor ide service rodero [OPTIONS] <COMMAND>");
}

TEST(IdeServiceRecords, RunSynthesisAndEstimateSubcommands) {
  auto list = parse_host({"ide", "service", "rodero", "list"});
  ASSERT_TRUE(list.has_value());
  auto l = ide_service::IdeServiceRunCommand::from_parsed_args(group_of(*list));
  ASSERT_TRUE(l.has_value());
  EXPECT_EQ(std::get<ide_service::IdeServiceRunCommand::List>(l->choice).limit, 20);
  for (std::string v : {"0", "51", "256"})
    EXPECT_FALSE(parse_host({"ide", "service", "rodero", "list", "--limit", v}).has_value()) << v;
  EXPECT_TRUE(parse_host({"ide", "service", "rodero", "list", "--limit", "50"}).has_value());

  auto submit = parse_host({"ide", "service", "synthesis", "submit", "--analysis-run-id", "a1", "--k", "8"});
  ASSERT_TRUE(submit.has_value()) << submit.error().text();
  auto s = ide_service::IdeServiceSynthesisCommand::from_parsed_args(group_of(*submit));
  ASSERT_TRUE(s.has_value());
  EXPECT_EQ(std::get<ide_service::IdeServiceSynthesisCommand::Submit>(s->choice).k, 8);
  expect_refused({"ide", "service", "synthesis", "submit", "--analysis-run-id", "a1", "--k", "9"},
                 ErrorKind::ValueValidation, "error: invalid value '9' for '--k <K>': 9 is not in 1..=8");
  expect_refused({"ide", "service", "synthesis", "submit", "--analysis-run-id", std::string(129, 'a'), "--k", "1"},
                 ErrorKind::ValueValidation,
                 "error: invalid value '" + std::string(129, 'a') +
                     "' for '--analysis-run-id <ANALYSIS_RUN_ID>': run id must contain 1-128 ASCII letters, digits, "
                     "dots, underscores or hyphens and start with a letter or digit");
  expect_refused({"ide", "service", "synthesis", "get", "run-1"}, ErrorKind::ValueValidation,
                 "error: invalid value 'run-1' for '<SUBMISSION_ID>': submission id must contain exactly 24 ASCII "
                 "letters, digits, underscores or hyphens");
  expect_refused({"ide", "service", "analysis", "run"}, ErrorKind::MissingRequiredArgument,
                 "error: the following required arguments were not provided:");
  expect_refused({"ide", "service", "synthesis", "capability", "extra"}, ErrorKind::UnexpectedArgument,
                 "error: unexpected argument 'extra' found");
  auto runtime = parse_host({"ide", "service", "rodero", "runtime", "--endpoint", "e"});
  ASSERT_TRUE(runtime.has_value());

  auto estimate = parse_host({"ide", "service", "analysis", "estimate", "--request", "-"});
  ASSERT_TRUE(estimate.has_value());
  auto e = ide_service::IdeServiceEstimateCommand::from_parsed_args(group_of(*estimate));
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(std::get<ide_service::IdeServiceEstimateCommand::Estimate>(e->choice).args.request, "-");
}

TEST(IdeServiceRecords, FolderCommandsCheckTheirPathsWhileParsing) {
  auto rename = parse_host({"ide", "service", "rodero", "rename-folder", "--from", "rodero/a", "--to", "rodero/b"});
  ASSERT_TRUE(rename.has_value()) << rename.error().text();
  auto r = ide_service::IdeServiceRunCommand::from_parsed_args(group_of(*rename));
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(std::get<ide_service::IdeServiceRunCommand::RenameFolder>(r->choice).args.to, "rodero/b");
  expect_refused({"ide", "service", "rodero", "rename-folder", "--from", "rodero/a/b", "--to", "rodero/b"},
                 ErrorKind::ValueValidation,
                 "error: invalid value 'rodero/a/b' for '--from <FROM>': folder path must be exactly rodero/<single "
                 "folder>");
  expect_refused({"ide", "service", "rodero", "delete-folder", "rodero"}, ErrorKind::ValueValidation,
                 "error: invalid value 'rodero' for '<PATH>': path must start with rodero/<folder>; folder name is at "
                 "most 80 UTF-16 units");
  auto read = parse_host({"ide", "service", "rodero", "read-file", "rodero/a/b/c"});
  ASSERT_TRUE(read.has_value());
  auto f = ide_service::IdeServiceRunCommand::from_parsed_args(group_of(*read));
  ASSERT_TRUE(f.has_value());
  EXPECT_EQ(std::get<ide_service::IdeServiceRunCommand::ReadFile>(f->choice).args.path, "rodero/a/b/c");
}

TEST(IdeServiceRecords, WorkspaceSearchAndReplace) {
  auto p = parse_host({"ide", "service", "workspace", "search", "--query", ""});
  ASSERT_TRUE(p.has_value()) << p.error().text();
  auto s = ide_service::IdeServiceSearchCommand::from_parsed_args(group_of(*p));
  ASSERT_TRUE(s.has_value());
  const auto& args = std::get<ide_service::IdeServiceSearchCommand::Search>(s->choice).args;
  EXPECT_EQ(args.query, "");
  EXPECT_EQ(args.limit, 80);
  EXPECT_FALSE(args.options.match_case || args.options.regex || args.options.whole_word);
  EXPECT_TRUE(parse_host({"ide", "service", "workspace", "search", "--query", "q", "--limit", "1000"}).has_value());
  for (std::string v : {"0", "1001", "70000"})
    EXPECT_FALSE(parse_host({"ide", "service", "workspace", "search", "--query", "q", "--limit", v}).has_value()) << v;
  expect_refused({"ide", "service", "workspace", "replace", "--request="}, ErrorKind::InvalidValue,
                 "error: a value is required for '--request <FILE_OR_DASH>' but none was supplied");

  const Command& search = *host()
                               .find_subcommand("ide")
                               ->find_subcommand("service")
                               ->find_subcommand("workspace")
                               ->find_subcommand("search");
  std::vector<std::string> with_help;
  for (const auto& a : search.args())
    if (!a.help_text().empty()) with_help.push_back(a.id());
  EXPECT_EQ(with_help, (std::vector<std::string>{"query", "regex", "limit", "endpoint", "timeout_seconds", "json"}));
}

TEST(IdeWorkspaceRecords, GitAndSettingsSubcommands) {
  auto history = parse_host({"ide", "workspace", "git", "history", "--project", "/p"});
  ASSERT_TRUE(history.has_value()) << history.error().text();
  auto h = ide_workspace::IdeGitCommand::from_parsed_args(group_of(*history));
  ASSERT_TRUE(h.has_value());
  EXPECT_EQ(std::get<ide_workspace::IdeGitCommand::History>(h->choice).limit, 50u);
  EXPECT_EQ(std::get<ide_workspace::IdeGitCommand::History>(h->choice).skip, 0u);
  EXPECT_TRUE(parse_host({"ide", "workspace", "git", "history", "--project", "/p", "--limit", "200", "--skip", "100000"})
                  .has_value());
  EXPECT_FALSE(parse_host({"ide", "workspace", "git", "history", "--project", "/p", "--limit", "201"}).has_value());
  EXPECT_FALSE(parse_host({"ide", "workspace", "git", "history", "--project", "/p", "--skip", "100001"}).has_value());

  std::vector<std::string> stage = {"ide", "workspace", "git", "stage", "--project", "/p"};
  for (int i = 0; i < 128; ++i) stage.push_back("f" + std::to_string(i));
  auto st = parse_host(stage);
  ASSERT_TRUE(st.has_value());
  auto sc = ide_workspace::IdeGitCommand::from_parsed_args(group_of(*st));
  ASSERT_TRUE(sc.has_value());
  EXPECT_EQ(std::get<ide_workspace::IdeGitCommand::Stage>(sc->choice).paths.size(), 128u);
  stage.push_back("f128");
  expect_refused(stage, ErrorKind::ExtraValue,
                 "error: unexpected value 'f128' for '<PATHS>...' found; no more were expected");
  expect_refused({"ide", "workspace", "git", "stage", "--project", "/p"}, ErrorKind::MissingRequiredArgument,
                 "error: the following required arguments were not provided:");

  auto file = parse_host({"ide", "workspace", "git", "commit-file", "--project", "/p", "c0ffee", "src/a.sv"});
  ASSERT_TRUE(file.has_value());
  auto cf = ide_workspace::IdeGitCommand::from_parsed_args(group_of(*file));
  ASSERT_TRUE(cf.has_value());
  EXPECT_EQ(std::get<ide_workspace::IdeGitCommand::CommitFile>(cf->choice).id, "c0ffee");
  EXPECT_EQ(std::get<ide_workspace::IdeGitCommand::CommitFile>(cf->choice).path, "src/a.sv");

  auto diff = parse_host({"ide", "workspace", "git", "diff", "--project", "/p", "a.sv"});
  ASSERT_TRUE(diff.has_value());
  auto d = ide_workspace::IdeGitCommand::from_parsed_args(group_of(*diff));
  ASSERT_TRUE(d.has_value());
  EXPECT_FALSE(std::get<ide_workspace::IdeGitCommand::Diff>(d->choice).staged);

  expect_refused({"ide", "workspace", "settings", "patch", "--project", "/p"}, ErrorKind::MissingRequiredArgument,
                 "error: the following required arguments were not provided:");
  expect_refused({"ide", "workspace", "settings", "read", "--project", "/p", "--request", "r"},
                 ErrorKind::UnexpectedArgument, "error: unexpected argument '--request' found");
  expect_refused({"ide", "workspace", "git", "Status", "--project", "/p"}, ErrorKind::InvalidSubcommand,
                 "error: unrecognized subcommand 'Status'");
  expect_refused({"ide", "workspace", "git", "switch", "--project", "/p", "--branch", "b"},
                 ErrorKind::UnexpectedArgument, "error: unexpected argument '--branch' found");

  auto doc = parse_host({"ide", "workspace", "file-plan", "--project", "/p", "--request", "-"});
  ASSERT_TRUE(doc.has_value());
  auto pd = ide_workspace::ProjectDocument::from_parsed_args(*doc->leaf);
  ASSERT_TRUE(pd.has_value());
  EXPECT_EQ(pd->request, "-");
  expect_refused({"ide", "workspace", "file-plan", "--project", "", "--request", "-"}, ErrorKind::InvalidValue,
                 "error: a value is required for '--project <PROJECT>' but none was supplied");
}

TEST(FixtureAndExecutionRecords, ReadBackendProjectAndEngineArguments) {
  auto f = parse_host({"heat-pinn-jtr", "--backend", "auto"});
  ASSERT_TRUE(f.has_value());
  auto fa = qj::FixtureArgs::from_parsed_args(*f->leaf);
  ASSERT_TRUE(fa.has_value());
  EXPECT_EQ(fa->backend, NumericalBackend::Auto);
  EXPECT_EQ(fa->project, std::nullopt);
  expect_refused({"heat-pinn-jtr", "--backend", "CPU"}, ErrorKind::InvalidValue,
                 "error: invalid value 'CPU' for '--backend <BACKEND>'");
  expect_refused({"heat-pinn-jtr"}, ErrorKind::MissingRequiredArgument,
                 "error: the following required arguments were not provided:");

  auto e = parse_host({"exec", "--runner", "cloud", "--", "-a", "--json", "b"});
  ASSERT_TRUE(e.has_value());
  auto ea = ExecutionArgs::from_parsed_args(*e->leaf);
  ASSERT_TRUE(ea.has_value());
  EXPECT_EQ(ea->runner, ExecutionPlacement::Cloud);
  EXPECT_EQ(ea->engine_args, (std::vector<std::string>{"-a", "--json", "b"}));
  auto none = parse_host({"exec"});
  ASSERT_TRUE(none.has_value());
  auto en = ExecutionArgs::from_parsed_args(*none->leaf);
  ASSERT_TRUE(en.has_value());
  EXPECT_EQ(en->runner, ExecutionPlacement::Local);
  EXPECT_TRUE(en->engine_args.empty());
}

TEST(RecordReaders, AbsentValuesGiveTheFixedReaderMessages) {
  // Values taken once cannot be taken again: the second read reports the
  // field as missing, like a declaration that lacks it.
  auto p = parse_host({"ide", "cloud", "search", "--org", "o", "--project", "p", "--query", "q"});
  ASSERT_TRUE(p.has_value());
  ASSERT_TRUE(cloud::CloudSearchArgs::from_parsed_args(*p->leaf).has_value());
  auto again = cloud::CloudSearchArgs::from_parsed_args(*p->leaf);
  ASSERT_FALSE(again.has_value());
  EXPECT_EQ(again.error().kind(), ErrorKind::MissingRequiredArgument);
  EXPECT_EQ(Cli::format_error(std::move(again).error()).text(),
            "error: The following required argument was not provided: timeout_seconds\n\n"
            "Usage: quor [OPTIONS] <COMMAND>\n\nFor more information, try '--help'.\n");

  auto g = parse_host({"ide", "service", "rodero", "list"});
  ASSERT_TRUE(g.has_value());
  ASSERT_TRUE(ide_service::IdeServiceRunCommand::from_parsed_args(group_of(*g)).has_value());
  auto none = ide_service::IdeServiceRunCommand::from_parsed_args(group_of(*g));
  ASSERT_FALSE(none.has_value());
  EXPECT_EQ(none.error().kind(), ErrorKind::MissingSubcommand);
  EXPECT_EQ(none.error().text(), "error: A subcommand is required but one was not provided.");
}

}  // namespace
