// The hierarchy command end to end: the text tree and the document on
// standard output, the status, and the timing counters on standard error.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/testing/testing.hpp"

namespace {

quor_testing::ProgramRun riru(const std::vector<std::string>& args) {
  quor_testing::RunOptions o;
  o.cwd = QUOR_TEST_DATA_DIR + "/riru";
  return quor_testing::run_program("quor-riru", args, {}, o);
}

TEST(RiruHierarchy, PrintsTheTreeOfAParameterisedDesign) {
  struct Case {
    std::vector<std::string> args;
    const char* out;
  };
  const Case cases[] = {
      {{"hierarchy", "hier_top.sv", "clean.sv"},
       "chip : chip\n"
       "  chip.fast : pipe #(STAGES=3, W=8)\n"
       "    chip.fast.r0 : reg_en #(W=24)\n"
       "    chip.fast.r1 : reg_en\n"
       "    chip.fast.stage[0].r : reg_en #(W=8)\n"
       "    chip.fast.stage[1].r : reg_en #(W=9)\n"
       "    chip.fast.stage[2].r : reg_en #(W=10)\n"
       "  chip.slow : pipe\n"
       "    chip.slow.r0 : reg_en #(W=8)\n"
       "    chip.slow.r1 : reg_en\n"
       "    chip.slow.stage[0].r : reg_en #(W=4)\n"
       "    chip.slow.stage[1].r : reg_en #(W=5)\n"
       "  chip.g : ghost\n"
       "    ! instantiated-module-not-given\n"
       "\n"},
      {{"hierarchy", "hier_top.sv", "--top", "pipe", "--top=nope", "--format", "text"},
       "nope : nope\n"
       "  ! instantiated-module-not-given\n"
       "pipe : pipe\n"
       "  pipe.r0 : reg_en\n"
       "    ! instantiated-module-not-given\n"
       "  pipe.r1 : reg_en\n"
       "    ! instantiated-module-not-given\n"
       "  pipe.stage[0].r : reg_en\n"
       "    ! instantiated-module-not-given\n"
       "  pipe.stage[1].r : reg_en\n"
       "    ! instantiated-module-not-given\n"
       "\n"},
      {{"hierarchy", "clean.sv", "--top", "reg_en", "--top", "reg_en", "--format", "json"},
       "{\n"
       "  \"schema\": \"quor-sv-hierarchy.v1\",\n"
       "  \"tool\": {\n"
       "    \"name\": \"quor-rtlc\",\n"
       "    \"version\": \"0.1.0\"\n"
       "  },\n"
       "  \"hierarchy\": {\n"
       "    \"computed\": true,\n"
       "    \"global_gaps\": [],\n"
       "    \"roots\": [\n"
       "      {\n"
       "        \"path\": \"reg_en\",\n"
       "        \"module\": \"reg_en\",\n"
       "        \"instance\": null,\n"
       "        \"parameters\": [],\n"
       "        \"ports\": [\n"
       "          {\n"
       "            \"name\": \"clk\",\n"
       "            \"width\": 1,\n"
       "            \"sizeless\": false\n"
       "          },\n"
       "          {\n"
       "            \"name\": \"en\",\n"
       "            \"width\": 1,\n"
       "            \"sizeless\": false\n"
       "          },\n"
       "          {\n"
       "            \"name\": \"d\",\n"
       "            \"width\": 8,\n"
       "            \"sizeless\": false\n"
       "          },\n"
       "          {\n"
       "            \"name\": \"q\",\n"
       "            \"width\": 8,\n"
       "            \"sizeless\": false\n"
       "          }\n"
       "        ],\n"
       "        \"children\": [],\n"
       "        \"gaps\": []\n"
       "      }\n"
       "    ]\n"
       "  }\n"
       "}\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    auto r = riru(c.args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, "");
  }
}

TEST(RiruHierarchy, SourceErrorsMarkTheReportAndGiveStatusOne) {
  auto r = riru({"hierarchy", "syntax_error.sv", "--top", "never_closed"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.out.starts_with("! hierarchy-source-invalid\nnever_closed : never_closed\n")) << r.out;
}

TEST(RiruHierarchy, TimingReportCountsTheWalk) {
  auto r = riru({"hierarchy", "hier_top.sv", "clean.sv", "--timing"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.err.find("\n    hierarchy.node_visits 12\n"), std::string::npos) << r.err;
}

}  // namespace

namespace {

TEST(RiruHierarchy, AFailingStandardOutputEndsTheCommand) {
  for (const char* format : {"json", "text"}) {
    SCOPED_TRACE(format);
    // /dev/full accepts the open and fails every write with ENOSPC.
    quor_testing::RunOptions o;
    o.cwd = QUOR_TEST_DATA_DIR + "/riru";
    auto r = quor_testing::run_path(
        "/bin/sh", {"-c", std::string("\"$0\" hierarchy hier_top.sv --format ") + format + " > /dev/full",
                    QUOR_TEST_BIN_DIR + "/quor-riru"},
        {}, o);
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.err.starts_with("quor-rtlc: writing to stdout: No space left on device (os error 28)\n\n"))
        << r.err;
  }
}

}  // namespace
