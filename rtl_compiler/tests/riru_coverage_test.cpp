// `quor-riru coverage` end to end: the report of what was not analysed, as
// JSON and as text, byte for byte.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/testing/testing.hpp"

namespace {

std::string read_expected(const std::string& name) {
  std::ifstream in(QUOR_TEST_DATA_DIR + "/coverage/" + name, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

quor_testing::ProgramRun riru(const std::vector<std::string>& args) {
  quor_testing::RunOptions o;
  o.cwd = QUOR_TEST_DATA_DIR;
  return quor_testing::run_program("quor-riru", args, {}, o);
}

TEST(RiruCoverage, ReportsEveryGapInBothForms) {
  struct Case {
    std::vector<std::string> args;
    std::string expected;
  };
  const Case cases[] = {
      {{"coverage", "coverage/gaps.sv", "coverage/lost_sync.sv", "coverage/legacy.sv"}, "expected.txt"},
      {{"coverage", "coverage/gaps.sv", "--format", "json", "coverage/lost_sync.sv", "coverage/legacy.sv"},
       "expected.json"},
      {{"coverage", "coverage/classes.sv"}, "classes.expected.txt"},
      {{"coverage", "--format=json", "coverage/classes.sv"}, "classes.expected.json"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    const auto r = riru(c.args);
    // Error findings in the sources do not change the status of coverage.
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, read_expected(c.expected));
  }
}

TEST(RiruCoverage, TimingReportGoesToStandardError) {
  const auto r = riru({"coverage", "coverage/gaps.sv", "--timing", "--format=json"});
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.out.starts_with("{\n  \"schema\": \"quor-sv-coverage.v2\",\n")) << r.out;
  EXPECT_TRUE(r.out.ends_with("}\n"));
  EXPECT_NE(r.err.find("  coverage "), std::string::npos) << r.err;
}

TEST(RiruCoverage, FailedWriteIsAnErrorInBothForms) {
  // /dev/full accepts the open and fails every write with ENOSPC.
  for (const std::string format : {"text", "json"}) {
    SCOPED_TRACE(format);
    quor_testing::RunOptions o;
    o.cwd = QUOR_TEST_DATA_DIR;
    const auto r = quor_testing::run_path(
        "/bin/sh", {"-c", "\"$0\" coverage coverage/legacy.sv --format " + format + " > /dev/full",
                    QUOR_TEST_BIN_DIR + "/quor-riru"},
        {}, o);
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.err.starts_with("quor-rtlc: writing to stdout: No space left on device (os error 28)\n\n"))
        << r.err;
  }
}

}  // namespace
