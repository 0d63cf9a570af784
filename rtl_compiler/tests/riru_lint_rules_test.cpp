// The node and process rules as the checker program prints them: text with
// labels and notes, the JSON envelope, and the exit status an error-severity
// finding gives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/json/value.hpp"
#include "base/testing/testing.hpp"

namespace {

constexpr const char* kSource =
    "module m(input logic [1:0] s, input logic [7:0] a, input logic clk);\n"
    "  logic y, q;\n"
    "  logic [15:0] z;\n"
    "  always_comb casex (s) default: y = 0; 2'b1?: y = 1; default: y = 1; endcase\n"
    "  assign z = {1, a};\n"
    "  always_ff @(posedge clk) q = a[8];\n"
    "endmodule\n";

TEST(RiruLintRules, TextShowsLabelsAndNotesAndErrorsSetTheStatus) {
  quor_testing::TempWorkspace ws;
  ws.write("m.sv", kSource);
  const std::string f = ws.file("m.sv");
  const auto r = quor_testing::run_program("quor-riru", {"check", f});
  EXPECT_EQ(r.status, 1);   // duplicate default and unsized literal are errors
  EXPECT_EQ(r.out,
            f + ":4:15: warning[SV6101] 'casex' masks x and z in the case EXPRESSION as well as the items; prefer 'casez'\n"
                "    note: use 'casez': it wildcards z and '?' only, so it cannot silently swallow a genuine "
                "x-propagation bug in the selector\n"
                "    see: IEEE 1800-2017 clause 12.5.1\n" +
                f + ":4:55: error[SV6103] this case statement already has a 'default' item\n    " + f +
                ":4:25: the first default is here\n"
                "    note: a case statement may have at most one default (IEEE 1800-2017 §12.5)\n"
                "    see: IEEE 1800-2017 clause 12.5\n" +
                f + ":5:15: error[SV6301] unsized constant '1' in a concatenation; give it a size (e.g. 3'd5)\n"
                "    note: inside braces every operand must know its own width, because the result's width is their "
                "sum; this is the opposite of an ordinary expression context, which is why the mistake is so easy "
                "to make\n"
                "    see: IEEE 1800-2017 clause 11.4.12\n" +
                f + ":6:28: warning[SV6012] blocking assignment '=' to 'q' inside always_ff; use non-blocking '<='\n"
                "    note: use '<=' for clocked state; '=' is for combinational logic and for variables local to the "
                "block\n"
                "    see: IEEE 1800-2017 clause 9.2.2.4\n" +
                f + ":6:32: warning[SV6220] index 8 is outside the declared range of 'a' ([7:0])\n"
                "    note: an out-of-range select is not an error: it reads as x (or 0) and a write to it is silently "
                "dropped, so the addressing bug never announces itself\n"
                "    see: IEEE 1800-2017 clause 11.5.1\n");
}

TEST(RiruLintRules, JsonCarriesCodesLabelsAndSummary) {
  quor_testing::TempWorkspace ws;
  ws.write("m.sv", kSource);
  const auto r = quor_testing::run_program("quor-riru", {"check", ws.file("m.sv"), "--format", "json"});
  EXPECT_EQ(r.status, 1);
  const auto doc = quor_json::parse_value(r.out);
  ASSERT_TRUE(doc.has_value()) << r.out;
  const auto* diags = (*doc)["diagnostics"].as_array();
  ASSERT_NE(diags, nullptr);
  std::vector<std::string> codes;
  for (const auto& d : *diags) codes.push_back(*d["code"].as_string() + " " + *d["rule"].as_string());
  EXPECT_EQ(codes, (std::vector<std::string>{"SV6101 casex-in-synthesizable-rtl", "SV6103 duplicate-case-default",
                                             "SV6301 unsized-literal-in-concatenation",
                                             "SV6012 blocking-assignment-in-always-ff",
                                             "SV6220 constant-index-out-of-declared-range"}));
  const auto& dup = (*diags)[1];
  const auto* labels = dup["labels"].as_array();
  ASSERT_NE(labels, nullptr);
  ASSERT_EQ(labels->size(), 1u);
  EXPECT_EQ(*(*labels)[0]["message"].as_string(), "the first default is here");
  EXPECT_NE(r.out.find("\"errors\": 2,\n    \"warnings\": 3,"), std::string::npos) << r.out;
}

}  // namespace
