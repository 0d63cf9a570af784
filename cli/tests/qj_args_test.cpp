#include "cli/tests/tree_cases.hpp"

namespace {

using namespace tree_cases;
using namespace quor_cli;
using qj::QjCommand;

// The single-input record of an operation, wherever it hangs.
const qj::QjInputArgs* input_args(const QjCommand& ns) {
  const qj::QjInputArgs* out = nullptr;
  std::visit(
      [&](const auto& alt) {
        using Alt = std::decay_t<decltype(alt)>;
        if constexpr (requires { alt.args; }) {
          if constexpr (std::is_same_v<std::decay_t<decltype(alt.args)>, qj::QjInputArgs>) out = &alt.args;
        }
        if constexpr (std::is_same_v<Alt, QjCommand::Fdtd2d>) {
          if (auto* p = std::get_if<qj::QjFdtd2dCommand::Preflight>(&alt.args.choice)) out = &p->args;
        }
      },
      ns.choice);
  return out;
}

TEST(QjTree, GroupsGivenNothingShowTheirHelpInDeclarationOrder) {
  expect_help_on_empty({{"qj"}, {"qj", "fdtd2d"}, {"qj", "artifact"}});
  const auto words = words_of({"qj"});
  ASSERT_EQ(words.size(), 41u);
  EXPECT_EQ(words.front(), "capabilities");
  EXPECT_EQ(words[7], "sta-graph-check");
  EXPECT_EQ(words[8], "static-timing");
  EXPECT_EQ(words[35], "report-verify");
  EXPECT_EQ(words.back(), "analyze");
  EXPECT_EQ(words_of({"qj", "fdtd2d"}),
            (std::vector<std::string>{"execute", "capabilities", "readiness", "preflight"}));
}

TEST(QjTree, FixturesReadBackendProjectInputAndTimeout) {
  auto field = parse({"qj", "fft-convolution", "--backend", "cpu", "req.json", "--timeout-ms", "300000"});
  ASSERT_TRUE(field.has_value()) << field.error().text();
  const auto& f = pick<QjCommand, QjCommand::FftConvolution>(*field).args;
  EXPECT_EQ(f.fixture.backend, NumericalBackend::Cpu);
  EXPECT_FALSE(f.fixture.project.has_value());
  EXPECT_EQ(f.input, "req.json");
  EXPECT_EQ(f.timeout_ms, 300000u);

  auto no_timeout = parse({"qj", "fft-convolution", "--backend", "auto", "--project", "", "r"});
  ASSERT_TRUE(no_timeout.has_value());
  const auto& n = pick<QjCommand, QjCommand::FftConvolution>(*no_timeout).args;
  EXPECT_FALSE(n.timeout_ms.has_value());
  EXPECT_EQ(n.fixture.project, "");

  auto heat = parse({"qj", "heat-pinn-jtr", "--backend", "auto"});
  ASSERT_TRUE(heat.has_value());
  EXPECT_EQ((pick<QjCommand, QjCommand::HeatPinnJtr>(*heat).args.backend), NumericalBackend::Auto);
  auto gmres = parse({"qj", "csr-gmres", "--project", "w", "--backend", "cuda"});
  ASSERT_TRUE(gmres.has_value());
  EXPECT_EQ((pick<QjCommand, QjCommand::CsrGmres>(*gmres).args.project), "w");

  auto fdtd = parse({"qj", "fdtd2d", "execute", "--backend", "cuda", "in.json"});
  ASSERT_TRUE(fdtd.has_value());
  const auto& fd = std::get<qj::QjFdtd2dCommand::Execute>(pick<QjCommand, QjCommand::Fdtd2d>(*fdtd).args.choice);
  EXPECT_EQ(fd.args.fixture.backend, NumericalBackend::Cuda);
  EXPECT_EQ(fd.args.input, "in.json");

  expect_refusals({
      {{"qj", "heat-pinn-jtr"},
       ErrorKind::MissingRequiredArgument,
       kMissing + "\n  --backend <BACKEND>\n\nUsage: quor qj heat-pinn-jtr --backend <BACKEND>" + kHint,
       true},
      {{"qj", "heat-pinn-jtr", "--backend", "CPU"},
       ErrorKind::InvalidValue,
       "error: invalid value 'CPU' for '--backend <BACKEND>'\n  [possible values: cpu, cuda, auto]" + kHint,
       true},
      {{"qj", "fft-convolution", "--backend", "cpu"}, ErrorKind::MissingRequiredArgument, kMissing},
      {{"qj", "fft-convolution", "--backend", "cpu", "r", "--timeout-ms", "0"},
       ErrorKind::ValueValidation,
       "error: invalid value '0' for '--timeout-ms <TIMEOUT_MS>': 0 is not in 1..=300000"},
      {{"qj", "fft-convolution", "--backend", "cpu", "r", "--timeout-ms", "300001"},
       ErrorKind::ValueValidation,
       "error: invalid value '300001' for '--timeout-ms <TIMEOUT_MS>': 300001 is not in 1..=300000"},
      {{"qj", "hotspot-sensitivity", "--backend", "cuda", "f.json"},
       ErrorKind::UnexpectedArgument,
       "error: unexpected argument 'f.json' found"},
      {{"qj", "csr-gmres", "--backend", "cpu", "--backend", "cpu"},
       ErrorKind::ArgumentConflict,
       "error: the argument '--backend <BACKEND>' cannot be used multiple times"},
      {{"qj", "fdtd2d", "preflight", "--backend", "cpu", "in.json"},
       ErrorKind::UnexpectedArgument,
       "error: unexpected argument '--backend' found"},
      {{"qj", "fdtd2d", "preflight", "in.json", "--timeout-ms", "5"},
       ErrorKind::UnexpectedArgument,
       "error: unexpected argument '--timeout-ms' found"},
  });
}

TEST(QjTree, OperationsTakeOneInputBelowInputsAndAnOptionalProject) {
  struct Case {
    std::vector<std::string> argv;
    std::optional<std::string> project;
    std::string input;
  };
  const Case cases[] = {
      {{"qj", "static-timing", "sta.json"}, std::nullopt, "sta.json"},
      {{"qj", "static-timing", "sta.json", "--project", "p"}, "p", "sta.json"},
      {{"qj", "drc-hierarchy-d4-moving-density", "--project", "p", "../x.json"}, "p", "../x.json"},
      {{"qj", "report-verify", "/abs/report.json"}, std::nullopt, "/abs/report.json"},
      {{"qj", "dft-x-masking-trade-curve", "--", "-odd.json"}, std::nullopt, "-odd.json"},
      {{"qj", "fdtd2d", "preflight", "pre.json"}, std::nullopt, "pre.json"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(joined(c.argv));
    auto r = parse(c.argv);
    ASSERT_TRUE(r.has_value()) << r.error().text();
    const qj::QjInputArgs* a = input_args(std::get<QjCommand>(r->command.choice));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->project.project, c.project);
    EXPECT_EQ(a->input, c.input);
  }
  // Each operation word keeps its own alternative.
  auto timing = parse({"qj", "static-timing", "a"});
  auto recipe = parse({"qj", "process-recipe", "a"});
  ASSERT_TRUE(timing && recipe);
  EXPECT_NE(timing->command.choice.index(), 0u);
  EXPECT_NE(std::get<QjCommand>(timing->command.choice).choice.index(),
            std::get<QjCommand>(recipe->command.choice).choice.index());
  EXPECT_NO_THROW(((void)pick<QjCommand, QjCommand::ProcessRecipe>(*recipe)));

  auto spef = parse({"qj", "spef-analyze", "n.spef", "cfg.json", "--project", "p"});
  ASSERT_TRUE(spef.has_value());
  const auto& s = pick<QjCommand, QjCommand::SpefAnalyze>(*spef).args;
  EXPECT_EQ(s.spef, "n.spef");
  EXPECT_EQ(s.config, "cfg.json");
  EXPECT_EQ(s.project.project, "p");

  expect_refusals({
      {{"qj", "static-timing"},
       ErrorKind::MissingRequiredArgument,
       kMissing + "\n  <INPUTS_RELATIVE_JSON>\n\nUsage: quor qj static-timing <INPUTS_RELATIVE_JSON>" + kHint,
       true},
      {{"qj", "static-timing", "a.json", "b.json"},
       ErrorKind::UnexpectedArgument,
       "error: unexpected argument 'b.json' found"},
      {{"qj", "spef-analyze", "n.spef"},
       ErrorKind::MissingRequiredArgument,
       kMissing +
           "\n  <INPUTS_RELATIVE_CONFIG_JSON>\n\nUsage: quor qj spef-analyze <INPUTS_RELATIVE_SPEF> "
           "<INPUTS_RELATIVE_CONFIG_JSON>" +
           kHint,
       true},
      {{"qj", "static-timing", "-odd.json"},
       ErrorKind::UnexpectedArgument,
       "error: unexpected argument '-odd.json' found"},
      {{"qj", "static-timing", "a", "--project", "p", "--project", "q"},
       ErrorKind::ArgumentConflict,
       "error: the argument '--project <PROJECT>' cannot be used multiple times"},
  });
}

TEST(QjTree, ReadbackArtifactAnalyzeAndBareCommands) {
  auto readback = parse({"qj", "readback", "run-7", "--project", "w"});
  ASSERT_TRUE(readback.has_value());
  const auto& rb = pick<QjCommand, QjCommand::Readback>(*readback).args;
  EXPECT_EQ(rb.run_id, "run-7");
  EXPECT_EQ(rb.project.project, "w");

  auto store = parse({"qj", "artifact", "store", "-"});
  ASSERT_TRUE(store.has_value());
  EXPECT_EQ(std::get<LocalArtifactCommand::Store>(pick<QjCommand, QjCommand::Artifact>(*store).args.choice).result,
            "-");

  auto analyze = parse({"qj", "analyze", "--runner", "private", "--", "a", "--b"});
  ASSERT_TRUE(analyze.has_value());
  const auto& an = pick<QjCommand, QjCommand::Analyze>(*analyze).args;
  EXPECT_EQ(an.runner, ExecutionPlacement::Private);
  EXPECT_EQ(an.engine_args, (std::vector<std::string>{"a", "--b"}));

  for (const char* bare : {"capabilities", "sta-graph-check"}) {
    SCOPED_TRACE(bare);
    EXPECT_TRUE(parse({"qj", bare}).has_value());
  }
  auto execute = parse({"qj", "execute", "--project", "w"});
  ASSERT_TRUE(execute.has_value());
  EXPECT_EQ((pick<QjCommand, QjCommand::Execute>(*execute).args.project), "w");

  expect_refusals({
      {{"qj", "readback"}, ErrorKind::MissingRequiredArgument, kMissing},
      {{"qj", "capabilities", "--project", "x"},
       ErrorKind::UnexpectedArgument,
       "error: unexpected argument '--project' found"},
      {{"qj", "fdtd2d", "readiness", "x"}, ErrorKind::UnexpectedArgument, "error: unexpected argument 'x' found"},
      {{"qj", "static_timing"}, ErrorKind::InvalidSubcommand, "error: unrecognized subcommand 'static_timing'"},
  });
}

}  // namespace
