// The readers of the namespaces, on matches that lack what they need: the
// fixed reader messages, framed with the root usage by the root.
#include <functional>

#include "cli/tests/tree_cases.hpp"

namespace {

using namespace tree_cases;
using namespace quor_cli;

std::unique_ptr<Matches> parse_tree(std::vector<std::string> words) {
  words.insert(words.begin(), "quor");
  auto r = command_tree::parse(cli_root(), words);
  EXPECT_TRUE(r.has_value()) << r.error().text();
  if (!r) return nullptr;
  return std::make_unique<Matches>(std::move(*r));
}

Matches& deepest(Matches& m) {
  Matches* at = &m;
  while (at->subcommand_matches() != nullptr) at = at->subcommand_matches();
  return *at;
}

template <class Record>
std::function<std::optional<CliError>(Matches&)> reader() {
  return [](Matches& m) -> std::optional<CliError> {
    auto r = Record::from_parsed_args(m);
    if (r) return std::nullopt;
    return std::move(r).error();
  };
}

// A leaf record read twice: the values are taken by the first read, so the
// second one reports the first required field, in field order.
TEST(NamespaceReaders, ASecondReadReportsTheFirstRequiredField) {
  struct Case {
    std::vector<std::string> argv;
    std::function<std::optional<CliError>(Matches&)> read;
    std::string id;
  };
  const Case cases[] = {
      {{"qj", "readback", "r1"}, reader<qj::QjReadbackArgs>(), "run_id"},
      {{"qj", "fft-convolution", "--backend", "cpu", "in"}, reader<qj::FieldArgs>(), "backend"},
      {{"qj", "spef-analyze", "a", "b"}, reader<qj::QjSpefAnalyzeArgs>(), "spef"},
      {{"physical", "verify-detailed-route", "--entry-id", "e"},
       reader<physical::PhysicalArtifactFollowupArgs>(),
       "entry_id"},
      {{"analyze", "run"}, reader<job::CloudAnalyzeSubmitArgs>(), "runner"},
      {{"job", "validate", "--workspace-root", "/w", "--source", "s"}, reader<job::OfflineJobValidateArgs>(), "job"},
      {{"job", "wait", "J"}, reader<job::JobWaitArgs>(), "runner"},
      {{"eda", "inspect", "--project", "/p", "--format", "gds", "x"}, reader<eda::EdaInspectArgs>(), "project"},
      {{"reports", "parse", "--format", "power", "--input", "x"}, reader<reports::ReportsParseArgs>(), "format"},
      {{"zodu", "create", "--project", "/p", "--source-artifact-ref", "a"}, reader<zodu::ZoduCreateArgs>(), "project"},
      {{"zodu", "readback", "--project", "/p", "--bundle-key", "k"}, reader<zodu::ZoduReadbackArgs>(), "project"},
      {{"rodero", "analyze", "m.sv", "--top", "t"}, reader<rodero::RoderoAnalyzeArgs>(), "module"},
      {{"isa", "disassemble", "--bits", "1", "--bit-len", "2"}, reader<isa::IsaDisassembleArgs>(), "bits"},
      {{"isa", "export-decoder", "--language", "c"}, reader<isa::DecoderArgs>(), "language"},
      {{"ide", "init", "--parent", "/d", "--name", "n"}, reader<ide::IdeInitArgs>(), "parent"},
      {{"ide", "cloud", "login"}, reader<ide::IdeCloudLoginArgs>(), "endpoint"},
      {{"ide", "workspace", "files", "--project", "/p"}, reader<ide::WorkspaceFilesArgs>(), "project"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(joined(c.argv));
    auto m = parse_tree(c.argv);
    ASSERT_NE(m, nullptr);
    Matches& leaf = deepest(*m);
    ASSERT_FALSE(c.read(leaf).has_value());
    auto second = c.read(leaf);
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->kind(), ErrorKind::MissingRequiredArgument);
    EXPECT_EQ(Cli::format_error(std::move(*second)).text(),
              "error: The following required argument was not provided: " + c.id +
                  "\n\nUsage: quor [OPTIONS] <COMMAND>\n\nFor more information, try '--help'.\n");
  }
}

TEST(NamespaceReaders, SubcommandSetsReportAMissingOrForeignWord) {
  // Read a second time, the namespace has no subcommand left.
  auto m = parse_tree({"physical", "capabilities"});
  ASSERT_NE(m, nullptr);
  Matches& ns = *m->subcommand_matches();
  ASSERT_TRUE(physical::PhysicalCommand::from_parsed_args(ns).has_value());
  auto none = physical::PhysicalCommand::from_parsed_args(ns);
  ASSERT_FALSE(none.has_value());
  EXPECT_EQ(none.error().kind(), ErrorKind::MissingSubcommand);
  EXPECT_EQ(none.error().text(), "error: A subcommand is required but one was not provided.");

  // A word that the reader's own table does not know.
  auto tcl = parse_tree({"tcl", "evaluate"});
  ASSERT_NE(tcl, nullptr);
  auto foreign = zodu::ZoduCommand::from_parsed_args(*tcl->subcommand_matches());
  ASSERT_FALSE(foreign.has_value());
  EXPECT_EQ(foreign.error().kind(), ErrorKind::InvalidSubcommand);
  EXPECT_EQ(Cli::format_error(std::move(foreign).error()).text(),
            "error: The subcommand 'evaluate' wasn't recognized\n\nUsage: quor [OPTIONS] <COMMAND>\n\n"
            "For more information, try '--help'.\n");
}

}  // namespace
