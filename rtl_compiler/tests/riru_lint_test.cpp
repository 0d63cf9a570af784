// The checker program reporting the driver, process and port rules of one
// design, in text and in JSON.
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

TEST(RiruLint, TextNamesEveryFindingWithItsLabelsAndNotes) {
  const auto r = riru({"check", "lint_findings.sv"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out,
            "lint_findings.sv:9:3: error[SV6001] 'q' is driven by more than one process (a continuous assign and an "
            "always_ff block)\n"
            "    lint_findings.sv:8:3: first driver\n"
            "    note: a variable has exactly one driver; pick one driver model\n"
            "    see: IEEE 1800-2017 clause 10.3\n"
            "lint_findings.sv:10:3: warning[SV6010] 'l' is not assigned on every path through this always_comb; "
            "synthesis will infer a latch\n"
            "    lint_findings.sv:10:22: assigned here, but not on every path\n"
            "    note: assign a default to every target at the top of the block, then conditionally override\n"
            "    see: IEEE 1800-2017 clause 9.2.2.2\n"
            "lint_findings.sv:11:17: warning[SV6202] the connection to port 'y' of 'leaf' loses bits: the destination "
            "holds 4, the source needs 8\n"
            "    see: IEEE 1800-2017 clause 23.3\n"
            "lint_findings.sv:11:24: error[SV6402] 'z' is not a port of 'leaf'\n"
            "    see: IEEE 1800-2017 clause 23.3.2\n");
}

TEST(RiruLint, JsonCarriesTheLabelAndNoteOfAFinding) {
  const auto r = riru({"check", "lint_findings.sv", "--format", "json"});
  EXPECT_EQ(r.status, 1);
  const std::string driver =
      "      \"code\": \"SV6001\",\n"
      "      \"rule\": \"multiple-drivers\",\n"
      "      \"severity\": \"error\",\n"
      "      \"confidence\": \"certain\",\n"
      "      \"message\": \"'q' is driven by more than one process (a continuous assign and an always_ff block)\",\n"
      "      \"primary\": {\n"
      "        \"file\": 0,\n"
      "        \"path\": \"lint_findings.sv\",\n"
      "        \"byte_start\": 202,\n"
      "        \"byte_end\": 227,\n"
      "        \"line\": 9,\n"
      "        \"col\": 3,\n"
      "        \"end_line\": 9,\n"
      "        \"end_col\": 28\n"
      "      },\n"
      "      \"labels\": [\n"
      "        {\n"
      "          \"span\": {\n"
      "            \"file\": 0,\n"
      "            \"path\": \"lint_findings.sv\",\n"
      "            \"byte_start\": 186,\n"
      "            \"byte_end\": 199,\n"
      "            \"line\": 8,\n"
      "            \"col\": 3,\n"
      "            \"end_line\": 8,\n"
      "            \"end_col\": 16\n"
      "          },\n"
      "          \"message\": \"first driver\"\n"
      "        }\n"
      "      ],\n"
      "      \"notes\": [\n"
      "        \"a variable has exactly one driver; pick one driver model\"\n"
      "      ],\n";
  EXPECT_NE(r.out.find(driver), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("      \"code\": \"SV6402\",\n      \"rule\": \"no-such-port\",\n"), std::string::npos);
  EXPECT_NE(r.out.find("    \"errors\": 2,\n    \"warnings\": 2,\n"), std::string::npos);
}

}  // namespace
