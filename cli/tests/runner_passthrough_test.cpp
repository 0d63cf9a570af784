// Compatibility execution: the plan-only receipt of non-local runners, the
// legacy operation gate, and the local road through a program on PATH.
#include <gtest/gtest.h>
#include <unistd.h>

#include "cli/runner/passthrough.hpp"
#include "cli/tests/runner_support.hpp"

namespace {

using namespace quor_cli::runner;
using quor_cli::ExecutionArgs;
using quor_cli::ExecutionPlacement;

struct Captured {
  std::expected<int, std::string> result;
  std::string out, err;
};

std::string drain(int fd) {
  std::string all;
  char buf[4096];
  for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) all.append(buf, static_cast<std::size_t>(n));
  return all;
}

Captured run(bool json, ExecutionArgs args, std::string program = "quor-riru",
             std::optional<std::string> engine_operation = std::nullopt) {
  int out[2], err[2];
  EXPECT_EQ(::pipe(out), 0);
  EXPECT_EQ(::pipe(err), 0);
  auto result = run_compatibility_execution(json, "rtl", "check", program, std::move(engine_operation), std::nullopt,
                                            std::move(args), quor_base::io::StdFds{0, out[1], err[1]});
  ::close(out[1]);
  ::close(err[1]);
  Captured c{result, drain(out[0]), drain(err[0])};
  ::close(out[0]);
  ::close(err[0]);
  return c;
}

TEST(RunnerPassthrough, NonLocalRunnerPrintsThePlanOnlyReceipt) {
  ExecutionArgs cloud;
  cloud.runner = ExecutionPlacement::Cloud;
  auto text = run(false, cloud);
  EXPECT_EQ(text.result, 0);
  EXPECT_EQ(text.out,
            "[scaffold] rtl.check runner=Cloud project=- \u2014 encode the shared engine job contract and connect a "
            "runner adapter\n");

  auto json = run(true, cloud);
  EXPECT_EQ(json.result, 0);
  EXPECT_EQ(json.out,
            "{\n"
            "  \"status\": \"scaffold\",\n"
            "  \"domain\": \"rtl\",\n"
            "  \"operation\": \"check\",\n"
            "  \"runner\": \"cloud\",\n"
            "  \"project\": null,\n"
            "  \"next\": \"encode the shared engine job contract and connect a runner adapter\"\n"
            "}\n");

  ExecutionArgs with_project;
  with_project.runner = ExecutionPlacement::Private;
  with_project.project = "p";
  EXPECT_EQ(run(false, with_project).out,
            "[scaffold] rtl.check runner=Private project=p \u2014 encode the shared engine job contract and connect a "
            "runner adapter\n");
}

TEST(RunnerPassthrough, WordsAfterTheSeparatorNeedTheLocalRunner) {
  ExecutionArgs args;
  args.runner = ExecutionPlacement::Private;
  args.engine_args = {"compile"};
  auto r = run(false, args);
  ASSERT_FALSE(r.result.has_value());
  EXPECT_EQ(r.result.error(), "passthrough engine arguments are available only with --runner local");
  EXPECT_EQ(r.out, "");
}

TEST(RunnerPassthrough, LocalRunnerHandsTheWordsToTheEngine) {
  // Nothing named sh lies beside the test program, so the name is found on PATH.
  ExecutionArgs args;
  args.engine_args = {"-c", "echo \"$@\"; echo warn >&2; exit 6", "sh", "--top", "x"};
  auto r = run(false, args, "sh");
  EXPECT_EQ(r.result, 6);
  EXPECT_EQ(r.out, "--top x\n");
  EXPECT_EQ(r.err,
            "warn\n[failed] rtl.check runner=local engine=sh/-c executable=sh resolution=path exit=6 project=.\n");

  ExecutionArgs none;
  auto refused = run(true, none, "sh");
  EXPECT_EQ(refused.result, 2);
  EXPECT_NE(refused.out.find("\"stderr\": \"local engine operation argument is required after `--`\""),
            std::string::npos);
}

TEST(RunnerPassthrough, LegacyOperationGate) {
  struct Case {
    std::optional<std::string_view> first;
    std::size_t count;
    std::optional<std::string> error;
  };
  const Case cases[] = {
      {std::nullopt, 0, "legacy local engine operation is required after `--`"},
      {"execute", 1, std::nullopt},
      {"capabilities", 3, std::nullopt},
      {"Execute", 1, "legacy local engine operation `Execute` is not in the public allowlist"},
      {"run", 2, "legacy local engine operation `run` is not in the public allowlist"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first.value_or("<none>"));
    auto r = check_legacy_operation(c.first, c.count);
    if (c.error) {
      ASSERT_FALSE(r.has_value());
      EXPECT_EQ(r.error(), *c.error);
    } else {
      EXPECT_TRUE(r.has_value());
    }
  }
}

}  // namespace
