// Boundaries of the bounded requests and the pinned project runs.
#include <gtest/gtest.h>

#include <filesystem>

#include "cli/tests/dispatch_support.hpp"

namespace {

using dispatch_test::installation;
using dispatch_test::record;
using dispatch_test::summary;

TEST(DispatchEdges, RequestsAtTheirBounds) {
  const auto& inst = installation();
  inst.engine("quor-xls");
  inst.engine("quor-rtl-cuda");
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::size_t bytes;
    int status;
  };
  const Case cases[] = {
      {"xls request of exactly 16384 bytes", {"xls", "eval", "--request", "-"}, 16384, 0},
      {"xls request one byte over", {"xls", "eval", "--request", "-"}, 16385, 1},
      {"packed verify of exactly 16777216 bytes", {"compute", "rtl-verify", "--request", "-"}, 16777216, 0},
      {"packed verify one byte over", {"compute", "rtl-verify", "--request", "-"}, 16777217, 1},
      {"packed simulate one byte over its own bound", {"compute", "rtl-simulate", "--request", "-"}, 4194305, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = inst.quor(c.args, std::string(c.bytes, 'r'));
    EXPECT_EQ(r.status, c.status) << r.err;
    if (c.status == 0) {
      EXPECT_NE(r.out.find("stdin=" + std::to_string(c.bytes) + ":"), std::string::npos);
    } else {
      EXPECT_EQ(r.out, "");
    }
  }
}

TEST(DispatchEdges, EdaRunsInTheCanonicalProject) {
  const auto& inst = installation();
  inst.engine("quor-eda-artifact-inspect");
  quor_testing::TempWorkspace ws;
  const std::string root = std::filesystem::canonical(ws.path()).string();
  std::filesystem::create_directories(root + "/p/x");
  auto r = inst.quor({"eda", "inspect", "--project", root + "/p/./x", "--format", "def-artifact", "in/a.def"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, record("quor-eda-artifact-inspect",
                          {"inspect", "--workspace-root", ".", "--format", "def-artifact", "--input", "in/a.def"},
                          root + "/p/x"));
  EXPECT_EQ(r.err, summary("eda", "inspect", "quor-eda-artifact-inspect", "inspect", root + "/p/x"));

  auto gds = inst.quor({"eda", "artifact", "store", "--project", root + "/p/x", "--input", "r.json", "--gds-source",
                        "g.gds"});
  EXPECT_EQ(gds.status, 0) << gds.err;
  EXPECT_EQ(gds.out, record("sealed",
                            {"artifact", "store", "--workspace-root", ".", "--input", "r.json", "--gds-source", "g.gds"},
                            root + "/p/x"));

  auto plain = inst.quor({"eda", "artifact", "store", "--input", "r.json", "--project", "relative"});
  // No checks by quor: the launcher refuses the missing directory in its receipt.
  EXPECT_EQ(plain.status, 2) << plain.err;
  EXPECT_NE(plain.err.find("[failed] eda.artifact-store"), std::string::npos);
}

TEST(DispatchEdges, AnalyzerModuleCountsAsTheOperation) {
  auto r = installation().quor({"rodero", "analyze", "__m.sv", "--top", "t"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("private or empty local engine operations are not dispatchable"), std::string::npos) << r.err;
}

}  // namespace
