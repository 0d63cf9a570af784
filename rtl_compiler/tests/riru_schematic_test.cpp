// quor-rtlc schematic end to end: the indented document byte for byte, the
// one-line summary, and the exit status of a schematic that failed.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/testing/testing.hpp"

namespace {

quor_testing::ProgramRun riru(const std::vector<std::string>& args) {
  quor_testing::RunOptions o;
  o.cwd = QUOR_TEST_DATA_DIR + "/schematic";
  return quor_testing::run_program("quor-riru", args, {}, o);
}

std::string golden(const std::string& name) {
  std::ifstream in(QUOR_TEST_DATA_DIR + "/schematic/" + name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(RiruSchematic, PrintsTheIndentedDocumentByteForByte) {
  for (const char* name : {"arrays", "generates"}) {
    SCOPED_TRACE(name);
    auto r = riru({"schematic", std::string(name) + ".sv", "--format", "json"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, golden(std::string(name) + ".json"));
  }
}

TEST(RiruSchematic, SummaryLineThenEveryDiagnosticAndStatusOneOnlyWhenFailed) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;
  };
  const Case cases[] = {
      {{"schematic", "arrays.sv"}, 0, "top: Complete (modules=1, instances=8, nets=13, connections=13)\n\n"},
      {{"schematic", "generates.sv", "--top", "top", "--timing"},
       0,
       "top: Partial (modules=1, instances=3, nets=8, connections=5)\n"
       "! generate-connectivity: generate-if: live generate-if arms may contain only instances or exact nested "
       "decisions and no local nets, assignments, or processes\n\n"},
      {{"schematic", "arrays.sv", "--top", "nope"},
       1,
       "nope: Failed (modules=0, instances=0, nets=0, connections=0)\n"
       "! top-not-found: top module `nope` is not declared\n\n"},
      {{"schematic", "../riru/syntax_error.sv"},
       0,
       "missing_semicolon: Partial (modules=1, instances=0, nets=1, connections=0)\n"
       "! implicit-top: selected deterministic first top `missing_semicolon` from 3 candidates\n"
       "! source-invalid: source: parse or preprocessing errors prevent a complete schematic\n"
       "! top-port-contract: module ports: port-list-shape-not-modelled\n\n"},
      {{"schematic", "empty.sv"},
       1,
       "<no top>: Failed (modules=0, instances=0, nets=0, connections=0)\n"
       "! no-top: schematic input has no declared top module\n\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    auto r = riru(c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, "");
  }
}

TEST(RiruSchematic, AFailedSchematicAsJsonHasNoTopKeyAndExitsOne) {
  auto r = riru({"schematic", "empty.sv", "--format", "json"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out.find("topModule"), std::string::npos);
  EXPECT_NE(r.out.find("\"status\": \"failed\""), std::string::npos);
  EXPECT_NE(r.out.find("\"modules\": [],\n"), std::string::npos);
  EXPECT_TRUE(r.out.ends_with("}\n"));
}

TEST(RiruSchematic, AnUnreadableFileIsAUsageError) {
  auto r = riru({"schematic", "missing.sv"});
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(r.err.starts_with("quor-rtlc: No such file or directory (os error 2)\n\n")) << r.err;
}

}  // namespace
