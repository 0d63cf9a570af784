// The eda, reports, zodu and tcl namespaces.
#include "cli/tests/tree_cases.hpp"

namespace {

using namespace tree_cases;
using namespace quor_cli;
using eda::EdaArtifactCommand;
using eda::EdaCommand;
using reports::ReportsArtifactCommand;
using reports::ReportsCommand;
using tcl::TclCommand;
using zodu::ZoduCommand;

TEST(EdaTree, InspectBindAndReceipts) {
  expect_help_on_empty({{"eda"}, {"eda", "artifact"}});
  EXPECT_EQ(words_of({"eda"}), (std::vector<std::string>{"inspect", "sdc-bind", "artifact"}));

  auto inspect = parse({"eda", "inspect", "--project", "/p", "--format", "def-artifact", "-odd.def"});
  ASSERT_TRUE(inspect.has_value()) << inspect.error().text();
  const auto& i = pick<EdaCommand, EdaCommand::Inspect>(*inspect).args;
  EXPECT_EQ(i.project, "/p");
  EXPECT_EQ(i.format, EdaInspectFormat::DefArtifact);
  EXPECT_EQ(i.input, "-odd.def");

  auto bind = parse({"eda", "sdc-bind", "--project", "/p", "--constraints", "c.sdc", "--logic-netlist", "n.json"});
  ASSERT_TRUE(bind.has_value());
  EXPECT_EQ((pick<EdaCommand, EdaCommand::SdcBind>(*bind).args.logic_netlist), "n.json");

  auto store = parse({"eda", "artifact", "store", "--input", "r.json", "--gds-source", "g.gds", "--project", "w"});
  ASSERT_TRUE(store.has_value()) << store.error().text();
  const auto& s = std::get<EdaArtifactCommand::Store>(pick<EdaCommand, EdaCommand::Artifact>(*store).args.choice).args;
  EXPECT_EQ(s.project.project, "w");
  EXPECT_EQ(s.input, "r.json");
  EXPECT_EQ(s.gds_source, "g.gds");
  auto list = parse({"eda", "artifact", "list"});
  ASSERT_TRUE(list.has_value());
  EXPECT_FALSE(
      std::get<EdaArtifactCommand::List>(pick<EdaCommand, EdaCommand::Artifact>(*list).args.choice).args.project);
  auto show = parse({"eda", "artifact", "show", "--entry-id", ""});
  ASSERT_TRUE(show.has_value());
  EXPECT_EQ(std::get<EdaArtifactCommand::Show>(pick<EdaCommand, EdaCommand::Artifact>(*show).args.choice).args.entry_id,
            "");

  const std::string formats =
      "  [possible values: sdc-artifact, sdc, sdc-legacy, liberty, spef, gds, oasis, lef, def, def-artifact]";
  expect_refusals({
      {{"eda", "inspect", "--project", "/p", "--format", "GDS", "x.gds"},
       ErrorKind::InvalidValue,
       "error: invalid value 'GDS' for '--format <FORMAT>'\n" + formats + kHint,
       true},
      {{"eda", "inspect", "--project", "/p", "--format", "kicad-pcb", "x"},
       ErrorKind::InvalidValue,
       "error: invalid value 'kicad-pcb' for '--format <FORMAT>'"},
      {{"eda", "inspect", "--format", "gds", "x.gds"},
       ErrorKind::MissingRequiredArgument,
       kMissing +
           "\n  --project <ABSOLUTE_PROJECT>\n\nUsage: quor eda inspect --project <ABSOLUTE_PROJECT> --format "
           "<FORMAT> <PROJECT_RELATIVE_INPUT>" +
           kHint,
       true},
      {{"eda", "artifact", "store", "--input", "r.json", "--gds-source", "g.gds"},
       ErrorKind::MissingRequiredArgument,
       kMissing +
           "\n  --project <PROJECT>\n\nUsage: quor eda artifact store --input <RECEIPT_JSON> --gds-source "
           "<PROJECT_RELATIVE_GDS> --project <PROJECT>" +
           kHint,
       true},
      {{"eda", "artifact", "store", "--input", ""},
       ErrorKind::InvalidValue,
       "error: a value is required for '--input <RECEIPT_JSON>' but none was supplied"},
      {{"eda", "sdc-bind", "--project", "/p", "--constraints", "c.sdc"}, ErrorKind::MissingRequiredArgument, kMissing},
  });
}

TEST(ReportsTree, ParseAndReceipts) {
  expect_help_on_empty({{"reports"}, {"reports", "artifact"}});
  auto parse_ok = parse({"reports", "parse", "--format", "openroad-congestion", "--input", "c.rpt"});
  ASSERT_TRUE(parse_ok.has_value());
  const auto& p = pick<ReportsCommand, ReportsCommand::Parse>(*parse_ok).args;
  EXPECT_FALSE(p.project.project.has_value());
  EXPECT_EQ(p.format, ToolReportFormat::OpenroadCongestion);
  EXPECT_EQ(p.input, "c.rpt");
  auto store = parse({"reports", "artifact", "store", "--input", "r.json"});
  ASSERT_TRUE(store.has_value());
  EXPECT_EQ(std::get<ReportsArtifactCommand::Store>(pick<ReportsCommand, ReportsCommand::Artifact>(*store).args.choice)
                .args.input,
            "r.json");
  auto show = parse({"reports", "artifact", "show", "--entry-id", "", "--project", "w"});
  ASSERT_TRUE(show.has_value());
  const auto& sh =
      std::get<ReportsArtifactCommand::Show>(pick<ReportsCommand, ReportsCommand::Artifact>(*show).args.choice).args;
  EXPECT_EQ(sh.entry_id, "");
  EXPECT_EQ(sh.project.project, "w");

  const std::string formats = "  [possible values: opensta-timing, yosys-area, power, openroad-congestion, sim-result]";
  expect_refusals({
      {{"reports", "parse", "--format", "Power", "--input", "p.rpt"},
       ErrorKind::InvalidValue,
       "error: invalid value 'Power' for '--format <FORMAT>'\n" + formats +
           "\n\n  tip: a similar value exists: 'power'" + kHint,
       true},
      {{"reports", "parse", "--format", "opensta", "--input", "t.rpt"},
       ErrorKind::InvalidValue,
       "error: invalid value 'opensta' for '--format <FORMAT>'"},
      {{"reports", "parse", "--format", "power", "p.rpt"},
       ErrorKind::UnexpectedArgument,
       "error: unexpected argument 'p.rpt' found"},
      {{"reports", "parse"},
       ErrorKind::MissingRequiredArgument,
       kMissing +
           "\n  --format <FORMAT>\n  --input <FILE>\n\nUsage: quor reports parse --format <FORMAT> --input "
           "<FILE>" +
           kHint,
       true},
      {{"reports", "artifact", "store", "--input", "r", "--gds-source", "g"},
       ErrorKind::UnexpectedArgument,
       "error: unexpected argument '--gds-source' found"},
      {{"reports", "artifact", "store", "--input", ""},
       ErrorKind::InvalidValue,
       "error: a value is required for '--input <RECEIPT_JSON>' but none was supplied"},
  });
}

TEST(ZoduTree, ProjectIsRequiredEverywhereButCapabilities) {
  expect_help_on_empty({{"zodu"}});
  EXPECT_EQ(words_of({"zodu"}),
            (std::vector<std::string>{"capabilities", "list", "create", "export", "export-list", "export-list-v2",
                                      "export-readback", "readback", "semantic-readback"}));
  EXPECT_TRUE(parse({"zodu", "capabilities"}).has_value());

  auto create = parse({"zodu", "create", "--project", "/p", "--source-artifact-ref", "a/b.json", "--label", ""});
  ASSERT_TRUE(create.has_value());
  const auto& c = pick<ZoduCommand, ZoduCommand::Create>(*create).args;
  EXPECT_EQ(c.project.project, "/p");
  EXPECT_EQ(c.source_artifact_ref, "a/b.json");
  EXPECT_EQ(c.label, "");
  auto unlabelled = parse({"zodu", "create", "--project", "/p", "--source-artifact-ref", "a"});
  ASSERT_TRUE(unlabelled.has_value());
  EXPECT_FALSE((pick<ZoduCommand, ZoduCommand::Create>(*unlabelled).args.label.has_value()));

  auto page = parse({"zodu", "export-list-v2", "--project", "/p"});
  ASSERT_TRUE(page.has_value());
  EXPECT_FALSE((pick<ZoduCommand, ZoduCommand::ExportListV2>(*page).args.cursor.has_value()));
  auto cursor = parse({"zodu", "export-list-v2", "--project", "/p", "--cursor", "any form"});
  ASSERT_TRUE(cursor.has_value());
  EXPECT_EQ((pick<ZoduCommand, ZoduCommand::ExportListV2>(*cursor).args.cursor), "any form");

  auto exported = parse({"zodu", "export", "--project", "/p", "--bundle-key", ""});
  ASSERT_TRUE(exported.has_value());
  EXPECT_EQ((pick<ZoduCommand, ZoduCommand::Export>(*exported).args.bundle_key), "");

  // The three readbacks are three alternatives.
  std::vector<std::size_t> indexes;
  for (const char* word : {"export-readback", "readback", "semantic-readback"}) {
    auto r = parse({"zodu", word, "--project", "/p", "--bundle-key", "k"});
    ASSERT_TRUE(r.has_value()) << word;
    indexes.push_back(std::get<ZoduCommand>(r->command.choice).choice.index());
  }
  EXPECT_EQ(indexes, (std::vector<std::size_t>{6, 7, 8}));

  expect_refusals({
      {{"zodu", "capabilities", "--project", "/p"},
       ErrorKind::UnexpectedArgument,
       "error: unexpected argument '--project' found"},
      {{"zodu", "list"},
       ErrorKind::MissingRequiredArgument,
       kMissing + "\n  --project <ABSOLUTE_PROJECT>\n\nUsage: quor zodu list --project <ABSOLUTE_PROJECT>" + kHint,
       true},
      {{"zodu", "export-list"}, ErrorKind::MissingRequiredArgument, kMissing},
      {{"zodu", "readback", "--bundle-key", "k"}, ErrorKind::MissingRequiredArgument, kMissing},
      {{"zodu", "create", "--project", "/p", "--source-artifact-ref", ""},
       ErrorKind::InvalidValue,
       "error: a value is required for '--source-artifact-ref <WORKSPACE_RELATIVE_ARTIFACT>' but none was supplied"},
  });
}

TEST(TclTree, FiveDescriptorAndEvaluateWordsWithoutArguments) {
  const std::pair<const char*, std::size_t> words[] = {
      {"capabilities", 0}, {"environment", 1}, {"commands", 2}, {"readiness", 3}, {"evaluate", 4}};
  for (const auto& [word, index] : words) {
    SCOPED_TRACE(word);
    auto r = parse({"tcl", word});
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(std::get<TclCommand>(r->command.choice).choice.index(), index);
  }
  expect_refusals({
      {{"tcl", "Evaluate"},
       ErrorKind::InvalidSubcommand,
       "error: unrecognized subcommand 'Evaluate'\n\n  tip: a similar subcommand exists: 'evaluate'\n\n"
       "Usage: quor tcl [OPTIONS] <COMMAND>" +
           kHint,
       true},
      {{"tcl", "evaluate", "script.tcl"},
       ErrorKind::UnexpectedArgument,
       "error: unexpected argument 'script.tcl' found"},
      {{"tcl", "capabilities", "--format", "json"},
       ErrorKind::UnexpectedArgument,
       "error: unexpected argument '--format' found"},
  });
}

}  // namespace
