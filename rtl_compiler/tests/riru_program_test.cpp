// The checker program end to end: exit statuses, what goes to standard
// output and what to standard error.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/testing/testing.hpp"
#include "rtl_compiler/bin/quor_riru/cli.hpp"

namespace {

using quor_testing::run_program;

// Runs the checker inside the fixture directory, so paths print as given.
quor_testing::ProgramRun riru(const std::vector<std::string>& args) {
  quor_testing::RunOptions o;
  o.cwd = QUOR_TEST_DATA_DIR + "/riru";
  return quor_testing::run_program("quor-riru", args, {}, o);
}

std::string usage_error(std::string_view message) {
  return "quor-rtlc: " + std::string(message) + "\n\n" + std::string(quor_riru::kUsage);
}

TEST(RiruProgram, UsageErrorsEndWithStatusTwoAndTheUsageText) {
  struct Case {
    std::vector<std::string> args;
    std::string_view message;
  };
  const Case cases[] = {
      {{}, "no subcommand"},
      {{"frobnicate"}, "unknown subcommand 'frobnicate'"},
      {{"check"}, "check needs at least one file"},
      {{"coverage", "--timing"}, "coverage needs at least one file"},
      {{"check", "--help"}, "unknown option '--help'"},
      {{"check", "clean.sv", "-"}, "unknown option '-'"},
      {{"check", "clean.sv", "--top", "m"}, "unknown option '--top'"},
      {{"check", "clean.sv", "--top=m"}, "unknown option '--top=m'"},
      {{"check", "clean.sv", "--timing=1"}, "unknown option '--timing=1'"},
      {{"check", "clean.sv", "--include-dir=inc"}, "unknown option '--include-dir=inc'"},
      {{"hierarchy", "clean.sv", "--top", "-x"}, "--top needs a module name"},
      {{"hierarchy", "clean.sv", "--top"}, "--top needs a module name"},
      {{"schematic", "clean.sv", "--top="}, "--top needs a module name"},
      {{"schematic", "missing.sv", "--top", "a", "--top", "b"}, "schematic accepts at most one --top"},
      {{"check", "clean.sv", "-I"}, "-I needs a directory"},
      {{"check", "clean.sv", "-I", ""}, "-I needs a non-empty include directory"},
      {{"check", "clean.sv", "-D"}, "-D needs NAME[=VALUE]"},
      {{"check", "clean.sv", "-D=1"}, "-D needs a non-empty macro name"},
      {{"check", "clean.sv", "--define", "=x"}, "-D needs a non-empty macro name"},
      {{"check", "clean.sv", "--format"}, "--format needs 'json' or 'text'"},
      {{"check", "clean.sv", "--format", "xml"}, "unknown format 'xml'; expected json or text"},
      {{"check", "clean.sv", "--format="}, "unknown format ''; expected json or text"},
      {{"check", "no_such_file.sv"}, "No such file or directory (os error 2)"},
      {{"check", "clean.sv", "inc"}, "Is a directory (os error 21)"},
      {{"check", "not_utf8.sv"}, "stream did not contain valid UTF-8"},
      {{"rules", "extra"}, "unexpected argument 'extra'"},
      {{"rules", "--format"}, "--format needs 'json' or 'text'"},
      {{"rules", "--format="}, "unknown format ''; expected json or text"},
      {{"explain"}, "explain needs a rule code, e.g. SV6010"},
      {{"explain", "X"}, "'X' is not a rule code"},
      {{"explain", "SV9999"}, "no such rule: SV9999"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    auto r = riru(c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, usage_error(c.message));
  }
}

TEST(RiruProgram, HelpGoesToStandardOutput) {
  for (const char* word : {"-h", "help", "--help"}) {
    SCOPED_TRACE(word);
    auto r = riru({word});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, quor_riru::kUsage);
    EXPECT_EQ(r.err, "");
  }
}

TEST(RiruProgram, CleanFileIsSilentInTextAndEmptyInJson) {
  auto text = riru({"check", "clean.sv"});
  EXPECT_EQ(text.status, 0);
  EXPECT_EQ(text.out, "");
  EXPECT_EQ(text.err, "");

  auto json = riru({"check", "--format", "text", "clean.sv", "--format=json"});
  EXPECT_EQ(json.status, 0);
  EXPECT_EQ(json.err, "");
  EXPECT_EQ(json.out,
            "{\n"
            "  \"schema\": \"quor-sv-diagnostics.v1\",\n"
            "  \"tool\": {\n"
            "    \"name\": \"quor-rtlc\",\n"
            "    \"version\": \"0.1.0\"\n"
            "  },\n"
            "  \"files\": [\n"
            "    {\n"
            "      \"id\": 0,\n"
            "      \"path\": \"clean.sv\",\n"
            "      \"lines\": 12,\n"
            "      \"bytes\": 253\n"
            "    }\n"
            "  ],\n"
            "  \"diagnostics\": [],\n"
            "  \"summary\": {\n"
            "    \"errors\": 0,\n"
            "    \"warnings\": 0,\n"
            "    \"infos\": 0,\n"
            "    \"withheld_unknown\": 0,\n"
            "    \"withheld_poisoned\": 0\n"
            "  }\n"
            "}\n");
}

TEST(RiruProgram, PreprocessorFindingsInTextForm) {
  auto r = riru({"check", "preproc_errors.sv", "unterminated.sv"});
  EXPECT_EQ(r.status, 1);
  // The open conditional hides the rest of the file: what the parser finds
  // there is counted, not reported.
  EXPECT_EQ(r.err,
            "quor-rtlc: withheld 0 finding(s) of unknown confidence and 2 in regions that were not understood\n");
  EXPECT_EQ(r.out,
            "preproc_errors.sv:3:14: warning[SV1015] macro `NOT_DEFINED is used but never defined\n"
            "    see: IEEE 1800-2017 clause 22.5\n"
            "preproc_errors.sv:4:1: error[SV1010] `ifdef without a matching `endif`\n"
            "    see: IEEE 1800-2017 clause 22.6\n"
            "unterminated.sv:2:14: error[SV1004] string literal is not closed before end of line\n"
            "    see: IEEE 1800-2017 clause 5.9\n");
}

TEST(RiruProgram, SyntaxFindingsInTextForm) {
  auto r = riru({"check", "clean.sv", "syntax_error.sv"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out,
            "syntax_error.sv:3:1: error[SV1001] unexpected 'endmodule', expected ;\n"
            "syntax_error.sv:6:14: error[SV1005] '(' opened here has no matching ')'\n"
            "syntax_error.sv:9:1: error[SV1002] module 'never_closed' is never closed; expected 'endmodule'\n");
}

TEST(RiruProgram, FindingsInsideMacrosNameTheExpansion) {
  auto text = riru({"check", "macro_string.sv"});
  EXPECT_EQ(text.status, 1);
  EXPECT_EQ(text.out,
            "macro_string.sv:3:14: error[SV1004] string literal is not closed before end of line\n"
            "    note: in expansion of macro `Q at macro_string.sv:3:14\n"
            "    see: IEEE 1800-2017 clause 5.9\n");
  auto json = riru({"check", "macro_string.sv", "--format", "json"});
  EXPECT_NE(json.out.find("      \"expansion\": [\n"
                          "        {\n"
                          "          \"macro_name\": \"Q\",\n"
                          "          \"call_site\": {\n"
                          "            \"file\": 0,\n"
                          "            \"path\": \"macro_string.sv\",\n"
                          "            \"byte_start\": 38,\n"),
            std::string::npos)
      << json.out;
}

TEST(RiruProgram, WarningsAloneExitZero) {
  auto r = riru({"check", "uses_width.sv"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "uses_width.sv:2:10: warning[SV1015] macro `WIDTH is used but never defined\n"
                   "    see: IEEE 1800-2017 clause 22.5\n");
}

TEST(RiruProgram, DefinesAndIncludeDirectoriesReachThePreprocessor) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;
  };
  const Case cases[] = {
      {{"check", "uses_width.sv", "-DWIDTH=8"}, 0, ""},
      {{"check", "uses_width.sv", "-D", "WIDTH=(2==2)+3"}, 0, ""},
      {{"check", "uses_width.sv", "--define", "WIDTH"}, 0, ""},
      {{"check", "includes_defs.sv", "-Iinc"}, 0, ""},
      {{"check", "-I", "inc", "includes_defs.sv"}, 0, ""},
      {{"check", "includes_defs.sv", "--include-dir", "inc"}, 0, ""},
      {{"check", "missing_include.sv", "-I", "inc"},
       1,
       "missing_include.sv:1:1: error[SV1013] cannot open include file \"no_such_header.svh\" (searched 1 "
       "include director(y|ies))\n"
       "    see: IEEE 1800-2017 clause 22.4\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    auto r = riru(c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
  }
}

TEST(RiruProgram, JsonFindingCarriesRuleAndReferences) {
  auto r = riru({"check", "unterminated.sv", "--format", "json"});
  EXPECT_EQ(r.status, 1);
  const std::string want =
      "  \"diagnostics\": [\n"
      "    {\n"
      "      \"code\": \"SV1004\",\n"
      "      \"rule\": \"unterminated-string-literal\",\n"
      "      \"severity\": \"error\",\n"
      "      \"confidence\": \"certain\",\n"
      "      \"message\": \"string literal is not closed before end of line\",\n"
      "      \"primary\": {\n"
      "        \"file\": 0,\n"
      "        \"path\": \"unterminated.sv\",\n"
      "        \"byte_start\": 29,\n";
  EXPECT_NE(r.out.find(want), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("      \"lrm_clause\": \"5.9\",\n"
                       "      \"kb_entry_id\": \"ieee-sv/concept/string-literal\",\n"
                       "      \"wiki_path\": \"reference/systemverilog/language-concepts/ieee-sv/concept/string-literal\"\n"
                       "    }\n"),
            std::string::npos);
  EXPECT_NE(r.out.find("    \"errors\": 1,\n    \"warnings\": 0,\n"), std::string::npos);
  EXPECT_EQ(r.out.back(), '\n');
  EXPECT_NE(r.out[r.out.size() - 2], '\n');
}

TEST(RiruProgram, TimingReportGoesToStandardError) {
  auto r = riru({"check", "clean.sv", "uses_width.sv", "--timing"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.find("timing"), std::string::npos);
  ASSERT_TRUE(r.err.starts_with("timing (wall, whole run)\n")) << r.err;
  EXPECT_NE(r.err.find("\n  TOTAL          "), std::string::npos);
  EXPECT_NE(r.err.find(" ms/file over 2 file(s)\n"), std::string::npos);
  EXPECT_NE(r.err.find("\n    hierarchy.node_visits 0\n"), std::string::npos);
}

TEST(RiruProgram, SameFileTwiceIsCheckedAsTwoUnitsOfOneFile) {
  auto r = riru({"check", "uses_width.sv", "uses_width.sv", "--format", "json"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.find("\"id\": 1"), std::string::npos);
  EXPECT_NE(r.out.find("\"warnings\": 2,"), std::string::npos);
}

TEST(RiruProgram, DocumentComesBeforeWithheldLineAndTimingReport) {
  quor_testing::RunOptions o;
  o.cwd = QUOR_TEST_DATA_DIR + "/riru";
  auto r = quor_testing::run_path(
      "/bin/sh", {"-c", "\"$0\" check preproc_errors.sv --timing 2>&1", QUOR_TEST_BIN_DIR + "/quor-riru"}, {}, o);
  EXPECT_EQ(r.status, 1);
  const std::size_t doc = r.out.find("preproc_errors.sv:4:1: error[SV1010]");
  const std::size_t withheld = r.out.find("quor-rtlc: withheld 0 finding(s)");
  const std::size_t report = r.out.find("timing (wall, whole run)\n");
  ASSERT_NE(report, std::string::npos) << r.out;
  EXPECT_LT(doc, withheld);
  EXPECT_LT(withheld, report);
}

TEST(RiruProgram, ClosedStandardOutputIsAnError) {
  // /dev/full accepts the open and fails every write with ENOSPC.
  quor_testing::RunOptions o;
  auto r = quor_testing::run_path("/bin/sh",
                                  {"-c", "\"$0\" rules > /dev/full", QUOR_TEST_BIN_DIR + "/quor-riru"}, {}, o);
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(r.err.starts_with("quor-rtlc: writing to stdout: No space left on device (os error 28)\n\n"))
      << r.err;
}

}  // namespace
