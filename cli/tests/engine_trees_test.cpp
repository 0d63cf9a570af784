#include <gtest/gtest.h>

#include "cli/root.hpp"

namespace {

using namespace quor_cli;
using command_tree::ErrorKind;

Result<Cli> parse(std::vector<std::string> words) {
  words.insert(words.begin(), "quor");
  return Cli::try_parse_from(words);
}

template <class T>
const T& as(const Cli& cli) {
  return std::get<T>(cli.command.choice);
}

std::string first_line(const CliError& e) { return e.text().substr(0, e.text().find('\n')); }

struct Refusal {
  std::vector<std::string> argv;
  std::string first_line;
};

void expect_refusals(std::initializer_list<Refusal> cases) {
  for (const auto& c : cases) {
    std::string joined;
    for (const auto& a : c.argv) joined += a + " ";
    SCOPED_TRACE(joined);
    auto r = parse(c.argv);
    ASSERT_FALSE(r.has_value());
    EXPECT_NE(r.error().kind(), ErrorKind::HelpRequest);
    EXPECT_EQ(first_line(r.error()), c.first_line);
  }
}

const std::string kMissing = "error: the following required arguments were not provided:";

TEST(RtlTree, CompileCompatibilityAndExplicitForms) {
  auto alone = parse({"rtl", "compile"});
  ASSERT_TRUE(alone.has_value()) << alone.error().text();
  const auto& a = std::get<rtl::RtlCompileArgs>(as<rtl::RtlCommand>(*alone).choice);
  EXPECT_FALSE(a.command.has_value());
  EXPECT_FALSE(a.runner.has_value());
  EXPECT_FALSE(a.project.has_value());
  EXPECT_TRUE(a.engine_args.empty());

  auto passthrough = parse({"rtl", "compile", "--", "-a", "--b", "c"});
  ASSERT_TRUE(passthrough.has_value());
  const auto& p = std::get<rtl::RtlCompileArgs>(as<rtl::RtlCommand>(*passthrough).choice);
  EXPECT_EQ(p.engine_args, (std::vector<std::string>{"-a", "--b", "c"}));
  EXPECT_FALSE(p.command.has_value());

  auto check = parse({"rtl", "compile", "check", "--", "x.sv"});
  ASSERT_TRUE(check.has_value());
  const auto& c = std::get<rtl::RtlCompileArgs>(as<rtl::RtlCommand>(*check).choice);
  ASSERT_TRUE(c.command.has_value());
  const auto& exec = std::get<rtl::RtlCompileCommand::Check>(c.command->choice).args;
  EXPECT_EQ(exec.runner, ExecutionPlacement::Local);
  EXPECT_EQ(exec.engine_args, (std::vector<std::string>{"x.sv"}));
  EXPECT_TRUE(c.engine_args.empty());
  EXPECT_FALSE(c.runner.has_value());

  // Parsed here; refused by the dispatcher, which sees both levels.
  auto mixed = parse({"rtl", "compile", "--runner", "cloud", "check"});
  ASSERT_TRUE(mixed.has_value());
  const auto& m = std::get<rtl::RtlCompileArgs>(as<rtl::RtlCommand>(*mixed).choice);
  EXPECT_EQ(m.runner, ExecutionPlacement::Cloud);
  EXPECT_TRUE(m.command.has_value());

  auto after = parse({"rtl", "compile", "check", "--runner", "private"});
  ASSERT_TRUE(after.has_value());
  const auto& af = std::get<rtl::RtlCompileArgs>(as<rtl::RtlCommand>(*after).choice);
  EXPECT_EQ(std::get<rtl::RtlCompileCommand::Check>(af.command->choice).args.runner, ExecutionPlacement::Private);
  EXPECT_FALSE(af.runner.has_value());

  auto json = parse({"rtl", "compile", "check", "--json", "--", "x.sv"});
  ASSERT_TRUE(json.has_value());
  EXPECT_TRUE(json->json);

  expect_refusals({
      {{"rtl", "compile", "-a"}, "error: unexpected argument '-a' found"},
      {{"rtl", "compile", "check", "--runner", "Local"}, "error: invalid value 'Local' for '--runner <RUNNER>'"},
      {{"rtl", "synthesize", "--top", "t"}, "error: unexpected argument '--top' found"},
  });
}

TEST(RtlTree, SchematicSynthAndMapArguments) {
  auto s = parse({"rtl", "schematic", "-I", "inc1", "-Iinc2", "-D", "X", "-DWIDTH=8", "--top", "_top", "b.sv", "a.sv"});
  ASSERT_TRUE(s.has_value()) << s.error().text();
  const auto& sa = std::get<rtl::RtlSchematicArgs>(as<rtl::RtlCommand>(*s).choice);
  EXPECT_EQ(sa.format, JsonTextFormat::Json);
  EXPECT_EQ(sa.top, "_top");
  EXPECT_EQ(sa.include_dirs, (std::vector<std::string>{"inc1", "inc2"}));
  EXPECT_EQ(sa.defines, (std::vector<std::string>{"X", "WIDTH=8"}));
  EXPECT_EQ(sa.files, (std::vector<std::string>{"b.sv", "a.sv"}));
  auto text = parse({"rtl", "schematic", "--format", "text", "a.sv", "-D", "A=", "-D", "B=C=D"});
  ASSERT_TRUE(text.has_value()) << text.error().text();
  EXPECT_EQ(std::get<rtl::RtlSchematicArgs>(as<rtl::RtlCommand>(*text).choice).format, JsonTextFormat::Text);
  ASSERT_TRUE(parse({"rtl", "schematic", "--top", std::string(128, 't'), "a.sv"}).has_value());

  auto synth = parse({"rtl", "synth", "--top", "t", "--source", "l1", "d1", "--source", "l2", "d2", "--pretty",
                      "--netlist-only"});
  ASSERT_TRUE(synth.has_value()) << synth.error().text();
  const auto& sy = std::get<rtl::RtlSynthArgs>(as<rtl::RtlCommand>(*synth).choice);
  EXPECT_EQ(sy.source, (std::vector<std::string>{"l1", "d1", "l2", "d2"}));
  EXPECT_TRUE(sy.files.empty());
  EXPECT_TRUE(sy.pretty && sy.netlist_only);
  auto plain = parse({"rtl", "synth", "--top", "t", "f.sv"});
  ASSERT_TRUE(plain.has_value());
  const auto& pl = std::get<rtl::RtlSynthArgs>(as<rtl::RtlCommand>(*plain).choice);
  EXPECT_FALSE(pl.pretty || pl.netlist_only);

  auto map = parse({"rtl", "map", "--liberty", "cells.lib", "--netlist", "n.json"});
  ASSERT_TRUE(map.has_value());
  EXPECT_EQ(std::get<rtl::RtlMapArgs>(as<rtl::RtlCommand>(*map).choice).netlist, "n.json");

  const std::string top_reason = "top must be a 1 to 128 byte SystemVerilog identifier";
  const std::string name_reason = "define name must be a 1 to 128 byte SystemVerilog identifier";
  const std::string bytes_reason = "define must contain 1 to 4096 non-control bytes";
  expect_refusals({
      {{"rtl", "schematic", "--format", "TEXT", "a.sv"}, "error: invalid value 'TEXT' for '--format <FORMAT>'"},
      {{"rtl", "schematic"}, kMissing},
      {{"rtl", "analysis"}, kMissing},
      {{"rtl", "schematic", "--top", std::string(129, 't'), "a.sv"},
       "error: invalid value '" + std::string(129, 't') + "' for '--top <TOP>': " + top_reason},
      {{"rtl", "schematic", "--top", "1a", "a.sv"}, "error: invalid value '1a' for '--top <TOP>': " + top_reason},
      {{"rtl", "schematic", "--top", "a.b", "a.sv"}, "error: invalid value 'a.b' for '--top <TOP>': " + top_reason},
      {{"rtl", "schematic", "-D", "=8", "a.sv"}, "error: invalid value '=8' for '-D <NAME[=VALUE]>': " + name_reason},
      {{"rtl", "schematic", "-D", "8W=1", "a.sv"}, "error: invalid value '8W=1' for '-D <NAME[=VALUE]>': " + name_reason},
      {{"rtl", "schematic", "-D", "a-b", "a.sv"}, "error: invalid value 'a-b' for '-D <NAME[=VALUE]>': " + name_reason},
      {{"rtl", "schematic", "-D", "A=\t", "a.sv"},
       "error: invalid value 'A=\t' for '-D <NAME[=VALUE]>': " + bytes_reason},
      {{"rtl", "schematic", "-I", "", "a.sv"}, "error: a value is required for '-I <DIR>' but none was supplied"},
      {{"rtl", "synth", "--top", "t", "--source", "only"},
       "error: 2 values required for '--source <LOGICAL_PATH> <DISK_PATH>' but 1 was provided"},
      {{"rtl", "synth", "--source", "a", "b"}, kMissing},
      {{"rtl", "map", "--liberty", "cells.lib"}, kMissing},
      {{"rtl", "map", "--netlist", "n", "--liberty", "l", "--pretty", "--pretty"},
       "error: the argument '--pretty' cannot be used multiple times"},
  });
}

TEST(RtlTree, TargetAnalysisArguments) {
  const std::vector<std::string> full = {"rtl", "target-analysis", "admit", "--module", "m", "--top", "t",
                                         "--targets", "xc7-fpga,generic-asic", "--primary-target", "sky130-asic",
                                         "--tools", "perf", "--report-detail", "brief", "--profile", "p",
                                         "--cpu-slots", "4294967295", "--memory-bytes", "18446744073709551615",
                                         "--max-wall-time-ms", "0", "--deadline-unix-ms", "0"};
  auto ok = parse(full);
  ASSERT_TRUE(ok.has_value()) << ok.error().text();
  const auto& cmd = std::get<rtl::RtlTargetAnalysisCommand>(as<rtl::RtlCommand>(*ok).choice);
  const auto& a = std::get<rtl::RtlTargetAnalysisCommand::Admit>(cmd.choice).args;
  EXPECT_EQ(a.targets, "xc7-fpga,generic-asic");
  EXPECT_EQ(a.primary_target, TargetProfileChoice::Sky130Asic);
  EXPECT_FALSE(a.cell_decomposition);
  EXPECT_EQ(a.cpu_slots, 4294967295u);
  EXPECT_EQ(a.memory_bytes, UINT64_MAX);

  // Leaving out any one required option names it.
  for (std::size_t i = 3; i < full.size(); i += 2) {
    std::vector<std::string> without = full;
    without.erase(without.begin() + static_cast<std::ptrdiff_t>(i), without.begin() + static_cast<std::ptrdiff_t>(i) + 2);
    auto r = parse(without);
    ASSERT_FALSE(r.has_value()) << full[i];
    EXPECT_EQ(r.error().kind(), ErrorKind::MissingRequiredArgument) << full[i];
    EXPECT_NE(r.error().text().find("\n  " + full[i] + " <"), std::string::npos) << r.error().text();
  }

  auto with = [&](std::string option, std::string value) {
    auto w = full;
    for (std::size_t i = 3; i < w.size(); i += 2)
      if (w[i] == option) w[i + 1] = value;
    return w;
  };
  const std::string targets = "targets must be a comma-separated subset of: generic-asic, sky130-asic, xc7-fpga";
  const std::string tools =
      "tools must be a comma-separated subset of: waveform, schematic, roofline, perf, timing, ppa, evidence";
  expect_refusals({
      {with("--targets", "xc7-fpga,xc7-fpga"),
       "error: invalid value 'xc7-fpga,xc7-fpga' for '--targets <CSV>': targets must not contain duplicate values"},
      {with("--targets", "xc7-fpga,"), "error: invalid value 'xc7-fpga,' for '--targets <CSV>': " + targets},
      {with("--targets", "XC7-FPGA"), "error: invalid value 'XC7-FPGA' for '--targets <CSV>': " + targets},
      {with("--tools", "perf,nope,perf"), "error: invalid value 'perf,nope,perf' for '--tools <CSV>': " + tools},
      {with("--cpu-slots", "4294967296"),
       "error: invalid value '4294967296' for '--cpu-slots <N>': 4294967296 is not in 0..=4294967295"},
      {with("--memory-bytes", "18446744073709551616"),
       "error: invalid value '18446744073709551616' for '--memory-bytes <N>': number too large to fit in target type"},
      {with("--report-detail", "full"), "error: invalid value 'full' for '--report-detail <LEVEL>'"},
      {{"rtl", "target-analysis", "capabilities", "--project", "p"}, "error: unexpected argument '--project' found"},
      {{"rtl", "target-analysis", "readiness", "x"}, "error: unexpected argument 'x' found"},
  });
}

TEST(RtlTree, SimulationArtifactAndCommittedIdentities) {
  auto run = parse({"rtl", "simulate", "run", "req.json"});
  ASSERT_TRUE(run.has_value());
  const auto& sim = std::get<rtl::RtlSimulateCommand>(as<rtl::RtlCommand>(*run).choice);
  EXPECT_EQ(std::get<rtl::RtlSimulateCommand::Run>(sim.choice).args.request, "req.json");
  ASSERT_TRUE(parse({"rtl", "simulate-v2", "capabilities"}).has_value());

  auto store = parse({"rtl", "artifact", "store", "--schematic", "-"});
  ASSERT_TRUE(store.has_value()) << store.error().text();
  const auto& st = std::get<rtl::RtlArtifactCommand::Store>(std::get<rtl::RtlArtifactCommand>(as<rtl::RtlCommand>(*store).choice).choice);
  EXPECT_TRUE(st.schematic);
  EXPECT_EQ(st.result, "-");

  const std::string digest(64, 'a');
  std::vector<std::size_t> kinds;
  for (const char* word : {"fanout-free-committed-identities", "global-sharing-committed-identities",
                           "mapped-timing-committed-identities", "mapped-register-timing-committed-identities"}) {
    auto r = parse({"rtl", word, "read", "--entry-id", digest});
    ASSERT_TRUE(r.has_value()) << word;
    kinds.push_back(as<rtl::RtlCommand>(*r).choice.index());
    ASSERT_TRUE(parse({"rtl", word, "list", "--project", "p"}).has_value()) << word;
  }
  EXPECT_EQ(kinds, (std::vector<std::size_t>{9, 10, 11, 12}));

  const std::string entry = "entry id must be exactly 64 lowercase hexadecimal characters";
  std::string upper = digest;
  upper[0] = 'A';
  expect_refusals({
      {{"rtl", "simulate", "run"}, kMissing},
      {{"rtl", "simulate", "capabilities"}, "error: unrecognized subcommand 'capabilities'"},
      {{"rtl", "fanout-free-committed-identities", "read", "--entry-id", digest.substr(1)},
       "error: invalid value '" + digest.substr(1) + "' for '--entry-id <SHA256>': " + entry},
      {{"rtl", "fanout-free-committed-identities", "read", "--entry-id", digest + "a"},
       "error: invalid value '" + digest + "a' for '--entry-id <SHA256>': " + entry},
      {{"rtl", "fanout-free-committed-identities", "read", "--entry-id", upper},
       "error: invalid value '" + upper + "' for '--entry-id <SHA256>': " + entry},
      {{"rtl", "artifact", "store", ""}, "error: a value is required for '<RESULT_JSON_OR_DASH>' but none was supplied"},
  });
}

TEST(SvTree, FrontendQueries) {
  auto index = parse({"sv", "frontend", "index"});
  ASSERT_TRUE(index.has_value());
  const auto& fi = std::get<sv::SvFrontendCommand>(as<sv::SvCommand>(*index).choice);
  EXPECT_TRUE(std::get<sv::SvFrontendCommand::Index>(fi.choice).args.paths.empty());

  auto def = parse({"sv", "frontend", "definition", "a.sv", "+3", "7", "b.sv", "c.sv"});
  ASSERT_TRUE(def.has_value()) << def.error().text();
  const auto& q = std::get<sv::SvFrontendCommand::Definition>(std::get<sv::SvFrontendCommand>(as<sv::SvCommand>(*def).choice).choice).args;
  EXPECT_EQ(q.line, 3u);
  EXPECT_EQ(q.column, 7u);
  EXPECT_EQ(q.analysis_paths, (std::vector<std::string>{"b.sv", "c.sv"}));

  const std::string digest(64, 'e');
  auto apply = parse({"sv", "frontend", "rename-apply", "a.sv", "1", "1", "_new", digest});
  ASSERT_TRUE(apply.has_value()) << apply.error().text();
  ASSERT_TRUE(parse({"sv", "frontend", "complete", std::string(128, 'p')}).has_value());
  std::string two_byte;
  for (int i = 0; i < 64; ++i) two_byte += "\xc3\xa9";
  ASSERT_TRUE(parse({"sv", "frontend", "complete", two_byte}).has_value());
  EXPECT_FALSE(parse({"sv", "frontend", "complete", two_byte + "\xc3\xa9"}).has_value());

  const std::string plan = "reviewed plan SHA-256 must be 64 lowercase hexadecimal characters";
  const std::string repl = "replacement must be a SystemVerilog identifier";
  expect_refusals({
      {{"sv", "frontend", "definition", "a.sv", "0", "1"},
       "error: invalid value '0' for '<LINE>': number would be zero for non-zero type"},
      {{"sv", "frontend", "rename-apply", "a.sv", "1", "1", "x", digest.substr(1)},
       "error: invalid value '" + digest.substr(1) + "' for '<REVIEWED_PLAN_SHA256>': " + plan},
      {{"sv", "frontend", "rename-plan", "a.sv", "1", "1", "1x"}, "error: invalid value '1x' for '<REPLACEMENT>': " + repl},
      {{"sv", "frontend", "rename-plan", "a.sv", "1", "1", "a-b"}, "error: invalid value 'a-b' for '<REPLACEMENT>': " + repl},
      {{"sv", "frontend", "complete", std::string(129, 'p')},
       "error: invalid value '" + std::string(129, 'p') + "' for '<PREFIX>': completion prefix must contain 1 to 128 bytes"},
      {{"sv", "review", "immediate", "x"}, "error: unexpected argument 'x' found"},
      {{"sv", "uvm", "abi", "--project", "p"}, "error: unexpected argument '--project' found"},
  });
}

TEST(SvTree, LibraryAndUvmSimulation) {
  auto list = parse({"sv", "library", "constrained-random", "list", "--filter", "  seq  "});
  ASSERT_TRUE(list.has_value()) << list.error().text();
  const auto& lib = std::get<sv::SvLibraryCommand>(as<sv::SvCommand>(*list).choice);
  const auto& la = std::get<sv::SvLibraryCatalogCommand::List>(std::get<sv::SvLibraryCommand::ConstrainedRandom>(lib.choice).command.choice).args;
  EXPECT_EQ(la.limit, 64u);
  EXPECT_EQ(la.filter, "seq");
  EXPECT_EQ(la.category, std::nullopt);
  ASSERT_TRUE(parse({"sv", "library", "sva", "list", "--limit", "1", "--category", "checker"}).has_value());

  const std::vector<std::string> admit = {"sv", "uvm", "simulation", "admit", "--bundle-id", "b", "--bundle-sha256", "x",
                                          "--source-count", "4294967295", "--source-bytes", "1", "--test", "t",
                                          "--top", "top", "--clock", "clk", "--period-ps", "10", "--cycles", "5",
                                          "--max-wall-time-ms", "1", "--max-cpu-cores", "65535",
                                          "--max-memory-bytes", "1", "--max-artifact-bytes", "1"};
  auto ok = parse(admit);
  ASSERT_TRUE(ok.has_value()) << ok.error().text();
  for (std::size_t i = 4; i < admit.size(); i += 2) {
    auto without = admit;
    without.erase(without.begin() + static_cast<std::ptrdiff_t>(i), without.begin() + static_cast<std::ptrdiff_t>(i) + 2);
    auto r = parse(without);
    ASSERT_FALSE(r.has_value()) << admit[i];
    EXPECT_NE(r.error().text().find("\n  " + admit[i] + " <"), std::string::npos) << r.error().text();
  }
  auto preflight = admit;
  preflight[3] = "preflight";
  preflight.insert(preflight.end(), {"--attempt-id", "a", "--observed-at-unix-ms", "1", "--deadline-unix-ms", "2"});
  auto pf = parse(preflight);
  ASSERT_TRUE(pf.has_value()) << pf.error().text();
  const auto& uvm = std::get<sv::SvUvmCommand>(as<sv::SvCommand>(*pf).choice);
  const auto& sim = std::get<sv::SvUvmSimulationCommand>(uvm.choice);
  EXPECT_FALSE(std::get<sv::SvUvmSimulationCommand::Preflight>(sim.choice).args.cancellation_requested);
  preflight.push_back("--cancellation-requested");
  auto cancel = parse(preflight);
  ASSERT_TRUE(cancel.has_value());
  const auto& csim = std::get<sv::SvUvmSimulationCommand>(std::get<sv::SvUvmCommand>(as<sv::SvCommand>(*cancel).choice).choice);
  EXPECT_TRUE(std::get<sv::SvUvmSimulationCommand::Preflight>(csim.choice).args.cancellation_requested);

  auto cores = admit;
  cores[25] = "65536";
  auto count = admit;
  count[9] = "4294967296";
  expect_refusals({
      {{"sv", "library", "sva", "list", "--limit", "0"},
       "error: invalid value '0' for '--limit <LIMIT>': SV library limit must be an integer from 1 to 64"},
      {{"sv", "library", "sva", "list", "--limit", "65"},
       "error: invalid value '65' for '--limit <LIMIT>': SV library limit must be an integer from 1 to 64"},
      {{"sv", "library", "sva", "list", "--filter", "a\tb"},
       "error: invalid value 'a\tb' for '--filter <FILTER>': SV library filter must contain 1 to 128 non-control bytes"},
      {{"sv", "library", "sva", "list", "--category", "Item"}, "error: invalid value 'Item' for '--category <CATEGORY>'"},
      {{"sv", "library", "sva", "show", "A_b"},
       "error: invalid value 'A_b' for '<STABLE_ID>': SV library stable ID must contain 1 to 128 lowercase letters, "
       "digits, or hyphens"},
      {cores, "error: invalid value '65536' for '--max-cpu-cores <MAX_CPU_CORES>': 65536 is not in 0..=65535"},
      {count, "error: invalid value '4294967296' for '--source-count <SOURCE_COUNT>': 4294967296 is not in 0..=4294967295"},
  });
  auto empty = parse({"sv", "library", "sva"});
  ASSERT_FALSE(empty.has_value());
  EXPECT_EQ(empty.error().kind(), ErrorKind::HelpOnEmpty);
}

TEST(VerificationAndTraceTrees, GoldenDiffAndTraceCommands) {
  auto emit = parse({"verification", "golden-diff", "emit-profile", "t.qtr"});
  ASSERT_TRUE(emit.has_value());
  const auto& g = std::get<verification::GoldenDiffCommand>(as<verification::VerificationCommand>(*emit).choice);
  const auto& e = std::get<verification::GoldenDiffCommand::EmitProfile>(g.choice).args;
  EXPECT_EQ(e.tolerance_pct, 10.0);
  EXPECT_EQ(e.local.project, std::nullopt);
  for (auto [text, value] : std::vector<std::pair<std::string, double>>{{"2.5e1", 25.0}, {"0", 0.0}, {"-0", 0.0}}) {
    auto r = parse({"verification", "golden-diff", "emit-profile", "t.qtr", "--tolerance-pct=" + text});
    ASSERT_TRUE(r.has_value()) << text;
    const auto& gd = std::get<verification::GoldenDiffCommand>(as<verification::VerificationCommand>(*r).choice);
    EXPECT_EQ(std::get<verification::GoldenDiffCommand::EmitProfile>(gd.choice).args.tolerance_pct, value);
  }
  auto check = parse({"verification", "golden-diff", "check", "ref.json", "t.qtr", "--format", "json-v1"});
  ASSERT_TRUE(check.has_value());
  const auto& gc = std::get<verification::GoldenDiffCommand>(as<verification::VerificationCommand>(*check).choice);
  EXPECT_EQ(std::get<verification::GoldenDiffCommand::Check>(gc.choice).args.format, GoldenDiffReportFormat::JsonV1);

  auto export_ = parse({"trace", "export", "chrome", "t.qtr", "out.json"});
  ASSERT_TRUE(export_.has_value());
  const auto& ex = std::get<trace::TraceCommand::Export>(as<trace::TraceCommand>(*export_).choice).args;
  EXPECT_EQ(ex.format, TraceExportFormat::Chrome);

  auto materialize = parse({"trace", "review", "materialize", "-t1", "--reference", "A", "--reference", "-B"});
  ASSERT_TRUE(materialize.has_value()) << materialize.error().text();
  const auto& review = std::get<trace::TraceReviewCommand>(as<trace::TraceCommand>(*materialize).choice);
  const auto& mat = std::get<trace::TraceReviewCommand::Materialize>(review.choice).args;
  EXPECT_EQ(mat.trace_artifact_id, "-t1");
  EXPECT_EQ(mat.reference_artifact_ids, (std::vector<std::string>{"A", "-B"}));
  auto show = parse({"trace", "review", "show", "-p1"});
  ASSERT_TRUE(show.has_value());

  auto labs = parse({"labs", "validate", "--project", "relative/ws", "d.json"});
  ASSERT_TRUE(labs.has_value());
  EXPECT_EQ(std::get<labs::LabsCommand::Validate>(as<labs::LabsCommand>(*labs).choice).args.project, "relative/ws");

  const std::string tol = "tolerance-pct must be a finite non-negative number";
  expect_refusals({
      {{"verification", "golden-diff", "emit-profile", "t", "--tolerance-pct", "inf"},
       "error: invalid value 'inf' for '--tolerance-pct <TOLERANCE_PCT>': " + tol},
      {{"verification", "golden-diff", "emit-profile", "t", "--tolerance-pct=-1"},
       "error: invalid value '-1' for '--tolerance-pct <TOLERANCE_PCT>': " + tol},
      {{"verification", "golden-diff", "check", "r", "t", "--format", "JSON"},
       "error: invalid value 'JSON' for '--format <FORMAT>'"},
      {{"trace", "export", "json", "t", "o"}, "error: invalid value 'json' for '<FORMAT>'"},
      {{"trace", "export", "t.qtr", "o"}, "error: invalid value 't.qtr' for '<FORMAT>'"},
      {{"trace", "timeline", "t.qtr"}, kMissing},
      {{"trace", "review", "list", "x"}, "error: unexpected argument 'x' found"},
      {{"labs", "validate", "d.json"}, kMissing},
      {{"labs", "status", "--project", "p"}, "error: unexpected argument '--project' found"},
  });
  auto invalid = parse({"verification", "golden-diff", "check", "r", "t", "--format", "JSON"});
  EXPECT_EQ(invalid.error().text(),
            "error: invalid value 'JSON' for '--format <FORMAT>'\n  [possible values: text, json, json-v1]\n\n"
            "For more information, try '--help'.\n");
}

}  // namespace
