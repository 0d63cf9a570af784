// Receipts of real runs, in their JSON text form, value form and text form.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "base/json/value.hpp"
#include "cli/runner/launch.hpp"
#include "cli/runner/receipt.hpp"
#include "cli/tests/runner_support.hpp"

namespace {

using namespace quor_cli::runner;
using runner_test::EnvGuard;
using runner_test::Install;
using runner_test::invocation;

// Both printed streams of one receipt, through pipes.
struct Printed {
  std::string out, err;
};

std::string drain(int fd) {
  std::string all;
  char buf[4096];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) break;
    all.append(buf, static_cast<std::size_t>(n));
  }
  return all;
}

Printed print(bool json, const LocalEngineExecutionReceipt& r) {
  int out[2], err[2];
  EXPECT_EQ(::pipe(out), 0);
  EXPECT_EQ(::pipe(err), 0);
  auto ok = print_local_engine_execution(json, r, out[1], err[1]);
  EXPECT_TRUE(ok.has_value());
  ::close(out[1]);
  ::close(err[1]);
  Printed p{drain(out[0]), drain(err[0])};
  ::close(out[0]);
  ::close(err[0]);
  return p;
}

TEST(RunnerReceipt, CompletedRunAsIndentedJson) {
  Install inst;
  std::string engine = inst.engine("quor-riru", "printf 'line \"one\"\\n'; printf 'note\\t1' >&2");
  auto inv = invocation("quor-riru", {"--top", "x"}, "check");
  inv.project = ".";
  auto r = run_packaged_local_engine(inst.host(), inv, runner_test::null_input(), false, false);
  std::string expected = std::string("{\n") +
                         "  \"schema\": \"tessavirn.local-engine-execution.v1\",\n"
                         "  \"status\": \"completed\",\n"
                         "  \"domain\": \"rtl\",\n"
                         "  \"operation\": \"check\",\n"
                         "  \"runner\": \"local\",\n"
                         "  \"binary\": \"quor-riru\",\n"
                         "  \"engineOperation\": \"check\",\n"
                         "  \"resolution\": \"sibling\",\n"
                         "  \"executable\": \"" + engine + "\",\n"
                         "  \"project\": \".\",\n"
                         "  \"exitCode\": 0,\n"
                         "  \"stdout\": \"line \\\"one\\\"\\n\",\n"
                         "  \"stderr\": \"note\\t1\"\n"
                         "}\n";
  auto p = print(true, r);
  EXPECT_EQ(p.out, expected);
  EXPECT_EQ(p.err, "");
}

TEST(RunnerReceipt, FailedAndUnavailableRunsAsIndentedJson) {
  Install inst;
  std::string engine = inst.engine("quor-sv-frontend", "echo bad >&2; exit 4");
  auto failed = run_packaged_local_engine(inst.host(), invocation("quor-sv-frontend", {"lint"}, std::nullopt),
                                          runner_test::null_input(), false, false);
  EXPECT_EQ(print(true, failed).out, std::string("{\n") +
                                         "  \"schema\": \"tessavirn.local-engine-execution.v1\",\n"
                                         "  \"status\": \"failed\",\n"
                                         "  \"domain\": \"rtl\",\n"
                                         "  \"operation\": \"check\",\n"
                                         "  \"runner\": \"local\",\n"
                                         "  \"binary\": \"quor-sv-frontend\",\n"
                                         "  \"engineOperation\": \"lint\",\n"
                                         "  \"resolution\": \"sibling\",\n"
                                         "  \"executable\": \"" + engine + "\",\n"
                                         "  \"project\": null,\n"
                                         "  \"exitCode\": 4,\n"
                                         "  \"stdout\": \"\",\n"
                                         "  \"stderr\": \"bad\\n\"\n"
                                         "}\n");

  EnvGuard path("PATH", inst.root());
  auto missing = run_packaged_local_engine(inst.host(), invocation("quor-rtl-runner", {}, std::nullopt),
                                           runner_test::null_input(), false, false);
  EXPECT_EQ(print(true, missing).out,
            std::string("{\n") +
                "  \"schema\": \"tessavirn.local-engine-execution.v1\",\n"
                "  \"status\": \"failed\",\n"
                "  \"domain\": \"rtl\",\n"
                "  \"operation\": \"check\",\n"
                "  \"runner\": \"local\",\n"
                "  \"binary\": \"quor-rtl-runner\",\n"
                "  \"engineOperation\": \"unresolved\",\n"
                "  \"resolution\": \"unresolved\",\n"
                "  \"executable\": \"quor-rtl-runner\",\n"
                "  \"project\": null,\n"
                "  \"exitCode\": 2,\n"
                "  \"stdout\": \"\",\n"
                "  \"stderr\": \"local engine operation argument is required after `--`\"\n"
                "}\n");

  auto unavailable = run_packaged_local_engine(inst.host(), invocation("quor-rtl-runner", {"list"}, std::nullopt),
                                               runner_test::null_input(), false, false);
  EXPECT_EQ(print(true, unavailable).out,
            std::string("{\n") +
                "  \"schema\": \"tessavirn.local-engine-execution.v1\",\n"
                "  \"status\": \"unavailable\",\n"
                "  \"domain\": \"rtl\",\n"
                "  \"operation\": \"check\",\n"
                "  \"runner\": \"local\",\n"
                "  \"binary\": \"quor-rtl-runner\",\n"
                "  \"engineOperation\": \"list\",\n"
                "  \"resolution\": \"path\",\n"
                "  \"executable\": \"quor-rtl-runner\",\n"
                "  \"project\": null,\n"
                "  \"exitCode\": 127,\n"
                "  \"stdout\": \"\",\n"
                "  \"stderr\": \"local engine unavailable: quor-rtl-runner was not found beside quor or on PATH\"\n"
                "}\n");
}

TEST(RunnerReceipt, InvalidUtf8IsCopiedThroughButRepairedInJson) {
  Install inst;
  inst.engine("quor-trace", "printf '\\377A'");
  auto r = run_packaged_local_engine(inst.host(), invocation("quor-trace"), runner_test::null_input(), false, false);
  EXPECT_EQ(r.stdout_bytes(), "\xff" "A");
  EXPECT_EQ(r.stdout_text(), "\xef\xbf\xbd" "A");
  auto text = print(false, r);
  EXPECT_EQ(text.out, "\xff" "A");
  auto json = print(true, r);
  EXPECT_NE(json.out.find("\"stdout\": \"\xef\xbf\xbd" "A\""), std::string::npos);
}

TEST(RunnerReceipt, TextFormAddsTheMissingNewlineAndTheSummaryLine) {
  struct Case {
    const char* name;
    std::string err;
    std::optional<std::string> project;
    std::string printed_err;
  };
  const std::string summary =
      "[failed] qj.analyze runner=local engine=quor-qj-runner/execute executable=/x/quor-qj-runner resolution=sibling "
      "exit=5 project=";
  const Case cases[] = {
      {"warning without newline", "warning", std::nullopt, "warning\n" + summary + ".\n"},
      {"newline kept", "warning\n", ".", "warning\n" + summary + ".\n"},
      {"no standard error", "", "/work/p", summary + "/work/p\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LocalEngineInvocation inv;
    inv.domain = "qj";
    inv.operation = "analyze";
    inv.program = "quor-qj-runner";
    inv.arguments = {"execute", "--x"};
    inv.project = c.project;
    auto r = LocalEngineExecutionReceipt::make(inv, "failed", "sibling", "/x/quor-qj-runner", 5, "out", c.err);
    auto p = print(false, r);
    EXPECT_EQ(p.out, "out");
    EXPECT_EQ(p.err, c.printed_err);
  }
}

TEST(RunnerReceipt, EngineOperationFallsBackToTheFirstArgument) {
  struct Case {
    std::optional<std::string> operation;
    std::vector<std::string> args;
    std::string expected;
  };
  const Case cases[] = {
      {"artifact", {"store"}, "artifact"},
      {std::nullopt, {"execute", "--x"}, "execute"},
      {std::nullopt, {}, "unresolved"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    auto r = LocalEngineExecutionReceipt::make(invocation("p", c.args, c.operation), "completed", "path", "p", 0, "",
                                               "");
    EXPECT_EQ(r.engine_operation(), c.expected);
  }
}

TEST(RunnerReceipt, ValueFormIsOrderedByKey) {
  auto inv = invocation("quor-xls", {}, "upstream-run");
  auto r = LocalEngineExecutionReceipt::make(inv, "completed", "sibling", "/b/quor-xls", 0, "{}", "");
  auto v = r.to_json_value();
  EXPECT_EQ(quor_json::to_compact_value(v),
            "{\"binary\":\"quor-xls\",\"domain\":\"rtl\",\"engineOperation\":\"upstream-run\",\"executable\":\"/b/"
            "quor-xls\",\"exitCode\":0,\"operation\":\"check\",\"project\":null,\"resolution\":\"sibling\",\"runner\":"
            "\"local\",\"schema\":\"tessavirn.local-engine-execution.v1\",\"status\":\"completed\",\"stderr\":\"\","
            "\"stdout\":\"{}\"}");
}

TEST(RunnerReceipt, FailedPrintIsReported) {
  auto r = LocalEngineExecutionReceipt::make(invocation("p"), "completed", "path", "p", 0, "data", "");
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ::close(fds[0]);  // nobody reads: the write fails as a broken pipe
  auto ok = print_local_engine_execution(false, r, fds[1], fds[1]);
  ::close(fds[1]);
  ASSERT_FALSE(ok.has_value());
  EXPECT_EQ(ok.error().text(), "Broken pipe (os error 32)");
  EXPECT_EQ(r.exit_code(), 0);
}

}  // namespace
