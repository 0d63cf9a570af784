// The cloud commands without their clients: each stops at the first check
// that needs no service (API configuration, saved session, service origin)
// with its fixed message or failure document, and nothing is sent.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "cli/api/api_config.hpp"
#include "cli/dispatch/dispatch.hpp"
#include "cli/tests/dispatch_support.hpp"

namespace {

using dispatch_test::installation;
using Env = std::vector<std::pair<std::string, std::string>>;

constexpr const char* kNoJobService =
    "error: the Cloud Job Service is not configured in this build; no job was read or sent\n";

struct JobCase {
  const char* name;
  std::vector<std::string> args;
  Env env;
  std::string err;
};

TEST(DispatchCloudRefusals, JobCommandsNeedTheApiConfiguration) {
  const auto& inst = installation();
  const std::string ws = inst.root();
  const std::vector<std::string> submit = {"--runner", "cloud", "--job", "-", "--allow-source-upload",
                                           "--workspace-root", ws, "--source", "src/a.json"};
  auto with = [](std::vector<std::string> head, const std::vector<std::string>& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
  };
  const JobCase cases[] = {
      {"status without a token", {"job", "status", "--runner", "cloud", "J"}, {},
       "error: QUOR_TOKEN is not set (org API key or access token).\n"},
      {"a blank token is no token", {"job", "wait", "--runner", "cloud", "J"}, {{"QUOR_TOKEN", " \t "}},
       "error: QUOR_TOKEN is not set (org API key or access token).\n"},
      {"an empty organisation", {"job", "cancel", "--runner", "cloud", "J"}, {{"QUOR_TOKEN", "t"}, {"QUOR_ORG_ID", ""}},
       "error: QUOR_ORG_ID is not set.\n"},
      {"result download flags come before the configuration",
       {"job", "result", "--runner", "cloud", "--allow-artifact-download", "J"}, {},
       "error: --artifact-id is required with --allow-artifact-download.\n"},
      {"submit checks its flags, then the configuration", with({"job", "submit"}, submit), {},
       "error: QUOR_TOKEN is not set (org API key or access token).\n"},
      {"analyze run is job submit", with({"analyze", "run"}, submit), {{"QUOR_TOKEN", "t"}},
       "error: QUOR_ORG_ID is not set.\n"},
      {"a complete configuration reaches the missing client", {"job", "artifacts", "--runner", "cloud", "J"},
       {{"QUOR_TOKEN", "t"}, {"QUOR_ORG_ID", "o"}}, kNoJobService},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Env env = c.env;
    auto r = inst.quor(c.args, "", env);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
  }
  // With --json the configuration error is the generic envelope.
  auto json = inst.quor({"--json", "job", "status", "--runner", "cloud", "J"});
  EXPECT_EQ(json.status, 1);
  EXPECT_EQ(json.err,
            "{\"schema\":\"tessavirn.cli.error.v1\",\"error\":{\"code\":\"ENGINE_JOB_COMMAND_FAILED\",\"message\":"
            "\"The engine job command failed.\",\"retryable\":false}}\n");
}

TEST(DispatchCloudRefusals, AJobClientReceivesTheCheckedConfiguration) {
  ::setenv("QUOR_TOKEN", "\xE2\x80\x83 tok \n", 1);
  ::setenv("QUOR_ORG_ID", "org-1", 1);
  ::setenv("QUOR_API_BASE", "  https://api.example.test  ", 1);
  ::setenv("QUOR_BYO", "YES", 1);
  quor_cli::api::ApiConfig seen;
  quor_cli::dispatch::JobServiceHandlers service;
  service.run = [&](const quor_cli::dispatch::Context&, const quor_cli::api::ApiConfig& config,
                    const quor_cli::job::JobCommand&) -> quor_cli::dispatch::Outcome {
    seen = config;
    return 7;
  };
  quor_cli::job::JobCommand status{quor_cli::job::JobCommand::Status{}};
  std::get<quor_cli::job::JobCommand::Status>(status.choice).args.runner = quor_cli::ExecutionPlacement::Cloud;
  auto r = quor_cli::dispatch::run_job_command({}, status, service);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(*r, 7);
  EXPECT_EQ(seen.token, "tok");
  EXPECT_EQ(seen.org_id, "org-1");
  EXPECT_EQ(seen.api_base, "https://api.example.test");
  EXPECT_TRUE(seen.byo);
  for (const char* v : {"QUOR_TOKEN", "QUOR_ORG_ID", "QUOR_API_BASE", "QUOR_BYO"}) ::unsetenv(v);
}

TEST(DispatchCloudRefusals, ApiConfigurationRules) {
  struct Case {
    const char* name;
    Env env;
    std::string error;  // empty: read
    std::string base = std::string(quor_cli::api::kDefaultApiOrigin);
    bool byo = false;
  } cases[] = {
      {"spaces only and no organisation", {{"QUOR_TOKEN", "   "}}, "QUOR_TOKEN is not set (org API key or access token)."},
      {"not UTF-8", {{"QUOR_TOKEN", "\xff"}, {"QUOR_ORG_ID", "o"}}, "QUOR_TOKEN is not set (org API key or access token)."},
      {"empty organisation", {{"QUOR_TOKEN", "t"}, {"QUOR_ORG_ID", ""}}, "QUOR_ORG_ID is not set."},
      {"empty base is the default", {{"QUOR_TOKEN", "t"}, {"QUOR_ORG_ID", "o"}, {"QUOR_API_BASE", ""}}, ""},
      {"byo in any case", {{"QUOR_TOKEN", "t"}, {"QUOR_ORG_ID", "o"}, {"QUOR_BYO", "True"}}, "", "", true},
      {"byo 1", {{"QUOR_TOKEN", "t"}, {"QUOR_ORG_ID", "o"}, {"QUOR_BYO", "1"}}, "", "", true},
      {"byo is not trimmed", {{"QUOR_TOKEN", "t"}, {"QUOR_ORG_ID", "o"}, {"QUOR_BYO", " yes"}}, ""},
      {"byo other words", {{"QUOR_TOKEN", "t"}, {"QUOR_ORG_ID", "o"}, {"QUOR_BYO", "on"}}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* v : {"QUOR_TOKEN", "QUOR_ORG_ID", "QUOR_API_BASE", "QUOR_BYO"}) ::unsetenv(v);
    for (const auto& [k, v] : c.env) ::setenv(k.c_str(), v.c_str(), 1);
    auto config = quor_cli::api::ApiConfig::from_env();
    if (c.error.empty()) {
      ASSERT_TRUE(config.has_value()) << config.error().text();
      EXPECT_EQ(config->api_base, c.base.empty() ? std::string(quor_cli::api::kDefaultApiOrigin) : c.base);
      EXPECT_EQ(config->byo, c.byo);
    } else {
      ASSERT_FALSE(config.has_value());
      EXPECT_EQ(config.error().text(), c.error);
    }
  }
  for (const char* v : {"QUOR_TOKEN", "QUOR_ORG_ID", "QUOR_API_BASE", "QUOR_BYO"}) ::unsetenv(v);
}

std::string cloud_failure(const std::string& code) {
  return "{\n  \"error\": {\n    \"code\": \"" + code +
         "\"\n  },\n  \"httpStatus\": null,\n  \"ok\": false,\n  \"schema\": \"tessavirn.drell.cloud-receipt.v1\"\n}\n";
}

TEST(DispatchCloudRefusals, SessionCommandsWithoutASavedSession) {
  const auto& inst = installation();
  quor_testing::TempWorkspace home;
  const std::string session_dir = home.path() + "/.local/state/tessavirn/cloud-cli";
  for (const char* word : {"whoami", "refresh", "logout"}) {
    SCOPED_TRACE(word);
    auto r = inst.quor({"ide", "cloud", word}, "", {{"HOME", home.path()}});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, cloud_failure("NATIVE_LOGIN_REQUIRED"));
    EXPECT_EQ(r.err, "");
  }
  // The store's directory and lock file were made private.
  struct stat st{};
  ASSERT_EQ(::stat(session_dir.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat((session_dir + "/session.lock").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  home.write("request.json", "{}");
  auto run = inst.quor({"--json", "ide", "cloud", "run", "--request", home.file("request.json")}, "",
                       {{"HOME", home.path()}});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out,
            "{\"error\":{\"code\":\"NATIVE_LOGIN_REQUIRED\"},\"httpStatus\":null,\"ok\":false,"
            "\"schema\":\"tessavirn.drell.cloud-receipt.v1\"}\n");

  // A directory others may enter is refused before the session is looked at.
  const std::string shared = home.path() + "/shared";
  std::filesystem::create_directory(shared);
  ::chmod(shared.c_str(), 0750);
  auto open = inst.quor({"ide", "cloud", "whoami", "--session-dir", shared});
  EXPECT_EQ(open.status, 2);
  EXPECT_EQ(open.out, cloud_failure("NATIVE_SESSION_PERMISSIONS_INVALID"));

  quor_testing::RunOptions o;
  o.cwd = inst.work();
  o.unset_env = {"HOME"};
  auto homeless = quor_testing::run_path(inst.bin() + "/quor", {"ide", "cloud", "whoami"}, "", o);
  EXPECT_EQ(homeless.status, 2);
  EXPECT_EQ(homeless.out, cloud_failure("NATIVE_HOME_REQUIRED"));
}

TEST(DispatchCloudRefusals, WorkspaceServiceNeedsAnOrigin) {
  const auto& inst = installation();
  const std::string required =
      "{\"error\":{\"code\":\"VELM_ENDPOINT_REQUIRED\"},\"httpStatus\":null,\"ok\":false,"
      "\"schema\":\"tessavirn.drell.service-receipt.v1\"}\n";
  const std::vector<std::string> plain[] = {
      {"ide", "service", "rodero", "runtime"},
      {"ide", "service", "rodero", "get", "run-1"},
      {"ide", "service", "synthesis", "capability"},
  };
  for (const auto& args : plain) {
    SCOPED_TRACE(args[3]);
    std::vector<std::string> a = {"--json"};
    a.insert(a.end(), args.begin(), args.end());
    quor_testing::RunOptions o;
    o.cwd = inst.work();
    o.unset_env = {"QUOR_VELM_ENDPOINT"};
    auto r = quor_testing::run_path(inst.bin() + "/quor", a, "", o);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, required);
    EXPECT_EQ(r.err, "");
  }
  auto indented = inst.quor({"ide", "service", "rodero", "runtime"});
  EXPECT_EQ(indented.status, 2);
  EXPECT_EQ(indented.out,
            "{\n  \"error\": {\n    \"code\": \"VELM_ENDPOINT_REQUIRED\"\n  },\n  \"httpStatus\": null,\n"
            "  \"ok\": false,\n  \"schema\": \"tessavirn.drell.service-receipt.v1\"\n}\n");
  // A configured origin, even a blank one the origin check would refuse,
  // reaches the missing client; nothing is sent.
  const std::string refused =
      "error: the workspace service client is not configured in this build; no request was sent\n";
  auto blank = inst.quor({"ide", "service", "rodero", "runtime"}, "", {{"QUOR_VELM_ENDPOINT", " "}});
  EXPECT_EQ(blank.status, 1);
  EXPECT_EQ(blank.err, refused);
  auto option = inst.quor({"ide", "service", "synthesis", "capability", "--endpoint", "https://svc.test"});
  EXPECT_EQ(option.status, 1);
  EXPECT_EQ(option.err, refused);
}

TEST(DispatchCloudRefusals, McpServerModes) {
  const auto& inst = installation();
  struct Case {
    const char* name;
    std::optional<std::string> mode;
    Env env;
    std::string fatal;  // empty: the server starts and ends with its input
  } cases[] = {
      {"customer mode without a token", std::nullopt, {}, "QUOR_TOKEN is not set (org API key or access token)."},
      {"customer mode spelled out", "customer", {{"QUOR_TOKEN", "t"}}, "QUOR_ORG_ID is not set."},
      {"local XLS mode reads no API configuration", "local-xls", {{"QUOR_API_BASE", "not a url"}}, ""},
      {"upper case", "LOCAL-XLS", {}, "QUOR_MCP_MODE must be customer or local-xls"},
      {"a leading blank", " local-xls", {}, "QUOR_MCP_MODE must be customer or local-xls"},
      {"empty", "", {}, "QUOR_MCP_MODE must be customer or local-xls"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    quor_testing::RunOptions o;
    o.cwd = inst.work();
    o.env = c.env;
    o.unset_env = {"QUOR_TOKEN", "QUOR_ORG_ID", "QUOR_MCP_MODE"};
    if (c.mode) {
      o.env.emplace_back("QUOR_MCP_MODE", *c.mode);
      std::erase(o.unset_env, std::string("QUOR_MCP_MODE"));
    }
    for (const auto& [k, v] : c.env) std::erase(o.unset_env, k);
    auto r = quor_testing::run_path(inst.bin() + "/quor", {"mcp", "serve"}, "", o);
    EXPECT_EQ(r.status, c.fatal.empty() ? 0 : 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.fatal.empty() ? std::string() : "quor mcp fatal: " + c.fatal + "\n");
  }
}

TEST(DispatchCloudRefusals, CloudCommandsWithoutTheirClientSendNothing) {
  const auto& inst = installation();
  const std::vector<std::string> commands[] = {
      {"ide", "cloud", "search", "--org", "o", "--project", "p", "--query", "q"},
      {"ide", "cloud", "terminal", "--org", "o", "--project", "p"},
      {"ide", "cloud", "login"},
      {"ide", "cloud", "auth-config"},
  };
  for (const auto& args : commands) {
    SCOPED_TRACE(args[2]);
    auto r = inst.quor(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err,
              "error: the Cloud client is not configured in this build; no session, credential or endpoint was "
              "used\n");
  }
}

}  // namespace
