// The ide cloud layer: bounded request files, the uniform failure document,
// its printed forms and exit statuses, and the handoff to the client.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

#include "base/json/json.hpp"
#include "cli/dispatch/ide_cloud.hpp"
#include "cli/tests/dispatch_support.hpp"

namespace {

using namespace quor_cli::dispatch;
using dispatch_test::installation;

TEST(DispatchIdeCloud, RequestFailuresPrintTheFailureDocument) {
  const auto& inst = installation();
  auto dir = inst.quor({"ide", "cloud", "run", "--request", inst.root()});
  EXPECT_EQ(dir.status, 2);
  EXPECT_EQ(dir.out,
            "{\n  \"error\": {\n    \"code\": \"REQUEST_NOT_REGULAR_FILE\"\n  },\n  \"httpStatus\": null,\n"
            "  \"ok\": false,\n  \"schema\": \"tessavirn.drell.cloud-receipt.v1\"\n}\n");
  auto compact = inst.quor({"--json", "ide", "cloud", "run", "--request", inst.root()});
  EXPECT_EQ(compact.status, 2);
  EXPECT_EQ(compact.out,
            "{\"error\":{\"code\":\"REQUEST_NOT_REGULAR_FILE\"},\"httpStatus\":null,\"ok\":false,"
            "\"schema\":\"tessavirn.drell.cloud-receipt.v1\"}\n");
  auto big = inst.quor({"--json", "ide", "cloud", "contract", "--request=-"}, std::string(1402201, ' '));
  EXPECT_EQ(big.status, 2);
  EXPECT_EQ(big.out,
            "{\"error\":{\"code\":\"REQUEST_TOO_LARGE\"},\"executed\":false,\"ok\":false,"
            "\"schema\":\"tessavirn.drell.cloud-receipt.v1\"}\n");
  auto missing = inst.quor({"--json", "ide", "cloud", "contract", "--request", inst.root() + "/none"});
  EXPECT_NE(missing.out.find("REQUEST_READ_FAILED"), std::string::npos);
  // Without a cloud client nothing is sent anywhere, even with a saved session.
  quor_testing::TempWorkspace session;
  ::chmod(session.path().c_str(), 0700);
  session.write("session.json", "{}");
  auto whoami = inst.quor({"ide", "cloud", "whoami", "--session-dir", session.path()});
  EXPECT_EQ(whoami.status, 1);
  EXPECT_EQ(whoami.err,
            "error: the Cloud client is not configured in this build; no session, credential or endpoint was used\n");
}

TEST(DispatchIdeCloud, OutcomeDocuments) {
  auto with_status = cloud_outcome_document(CloudFailure{"INVALID_CLOUD_IDENTITY", 401});
  EXPECT_EQ(with_status.status, 1);
  EXPECT_EQ(quor_json::to_compact(with_status.document),
            "{\"error\":{\"code\":\"INVALID_CLOUD_IDENTITY\"},\"httpStatus\":401,\"ok\":false,"
            "\"schema\":\"tessavirn.drell.cloud-receipt.v1\"}");
  EXPECT_EQ(cloud_outcome_document(CloudFailure{"X", std::nullopt}).status, 2);
  quor_json::Value ok;
  ok.insert("ok", quor_json::Value(true));
  auto passed = cloud_outcome_document(CloudDocument{ok, 0});
  EXPECT_EQ(passed.status, 0);
  EXPECT_EQ(passed.document, ok);
}

TEST(DispatchIdeCloud, ContractReceivesTheWholeBoundedRequest) {
  int in[2], out[2];
  ASSERT_EQ(::pipe(in), 0);
  ASSERT_EQ(::pipe(out), 0);
  // A request of exactly the limit is larger than a pipe holds: it is fed
  // from a second thread while the command reads it.
  std::string request(kCloudRequestMaxBytes, 'x');
  std::thread writer([&] {
    (void)quor_base::io::write_all(in[1], request);
    ::close(in[1]);
  });
  std::size_t seen = 0;
  CloudHandlers h;
  h.contract = [&](const quor_base::Bytes& bytes) -> std::expected<CloudDocument, std::string> {
    seen = bytes.size();
    quor_json::Value d;
    d.insert("ok", quor_json::Value(true));
    return CloudDocument{d, 0};
  };
  quor_cli::ide::IdeCloudCommand cmd{quor_cli::ide::IdeCloudCommand::Contract{{"-"}}};
  Context ctx{true, {in[0], out[1], 2}};
  auto r = dispatch_ide_cloud(ctx, cmd, h);
  writer.join();
  ::close(in[0]);
  ::close(out[1]);
  char buf[64] = {};
  auto n = ::read(out[0], buf, sizeof buf);
  ::close(out[0]);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(*r, 0);
  EXPECT_EQ(seen, kCloudRequestMaxBytes);
  EXPECT_EQ(std::string(buf, static_cast<std::size_t>(n)), "{\"ok\":true}\n");
}

}  // namespace
