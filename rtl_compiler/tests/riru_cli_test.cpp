// Command-line parsing of the checker's file subcommands.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rtl_compiler/bin/quor_riru/cli.hpp"

namespace {

using quor_riru::Format;
using quor_riru::parse_define;
using quor_riru::parse_invocation;

TEST(RiruCli, DefinitionsSplitAtTheFirstEqualsSign) {
  struct Case {
    std::string_view text;
    std::string name;
    std::optional<std::string> value;
  };
  const Case cases[] = {
      {"A", "A", std::nullopt},
      {"A=", "A", ""},
      {"A=B=C", "A", "B=C"},
      {"WIDTH=8", "WIDTH", "8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto d = parse_define(c.text);
    ASSERT_TRUE(d.has_value());
    EXPECT_EQ(d->first, c.name);
    EXPECT_EQ(d->second, c.value);
  }
  EXPECT_EQ(parse_define("=1").error(), "-D needs a non-empty macro name");
  EXPECT_EQ(parse_define("").error(), "-D needs a non-empty macro name");
}

TEST(RiruCli, OptionsAndFilesMixInAnyOrder) {
  std::vector<std::string> args = {"-Ia",  "x.sv", "-D",    "A=B=C", "--include-dir", "b",
                                   "-DA=", "",     "--timing", "--include-unknown", "--format=json", "y.sv"};
  auto inv = parse_invocation("check", args);
  ASSERT_TRUE(inv.has_value()) << inv.error();
  EXPECT_EQ(inv->files, (std::vector<std::string>{"x.sv", "", "y.sv"}));
  EXPECT_EQ(inv->options.preproc.include_dirs, (std::vector<std::string>{"a", "b"}));
  ASSERT_EQ(inv->options.preproc.defines.size(), 2u);
  EXPECT_EQ(inv->options.preproc.defines[0], (std::pair<std::string, std::optional<std::string>>{"A", "B=C"}));
  EXPECT_EQ(inv->options.preproc.defines[1], (std::pair<std::string, std::optional<std::string>>{"A", ""}));
  EXPECT_TRUE(inv->timing);
  EXPECT_EQ(inv->options.min_confidence, quor_rtl_compiler::diag::Confidence::Unknown);
  EXPECT_EQ(inv->format, Format::Json);
  // Limits the command line does not name keep the preprocessor's defaults.
  EXPECT_EQ(inv->options.preproc.max_output_bytes, 67108864u);
}

TEST(RiruCli, DefaultsAndTops) {
  std::vector<std::string> plain = {"f.sv"};
  auto inv = parse_invocation("check", plain);
  ASSERT_TRUE(inv.has_value());
  EXPECT_EQ(inv->format, Format::Text);
  EXPECT_FALSE(inv->timing);
  EXPECT_EQ(inv->options.min_confidence, quor_rtl_compiler::diag::Confidence::Likely);

  std::vector<std::string> tops = {"--top=-x", "f.sv", "--top", "b", "--top", "b"};
  auto h = parse_invocation("hierarchy", tops);
  ASSERT_TRUE(h.has_value()) << h.error();
  EXPECT_EQ(h->tops, (std::vector<std::string>{"-x", "b", "b"}));
  auto c = parse_invocation("coverage", tops);
  ASSERT_FALSE(c.has_value());
  EXPECT_EQ(c.error(), "unknown option '--top=-x'");
}

}  // namespace

namespace {

TEST(RiruText, FindingBlockHasLabelsNotesFramesAndClause) {
  namespace rc = quor_rtl_compiler;
  rc::CheckResult r;
  auto a = r.source_map.add_file("a.sv", "module a;\n  wire \xc3\xa9w = x;\nendmodule\n");
  auto b = r.source_map.add_file("b.svh", "`define X y\n");
  rc::source::ExpansionTrace trace{{"X", {a, 23, 25}, rc::source::FileSpan{b, 8, 11}}};
  r.diagnostics.push_back(rc::diag::Diagnostic::from_rule(6001, {a, 19, 20}, {"w", "p1", "p2"})
                              .with_label({b, 0, 7}, "second driver")
                              .with_note("first note")
                              .with_note("second note")
                              .with_expansion(trace));
  r.diagnostics.push_back(rc::diag::Diagnostic::from_rule(1002, {a, 0, 6}, {"a"}));
  // Columns count characters: the two-byte letter before 'w' is one column.
  EXPECT_EQ(quor_riru::findings_text(r),
            "a.sv:2:9: error[SV6001] 'w' is driven by more than one process (p1 and p2)\n"
            "    b.svh:1:1: second driver\n"
            "    note: first note\n"
            "    note: second note\n"
            "    note: in expansion of macro `X at a.sv:2:13\n"
            "    see: IEEE 1800-2017 clause 10.3\n"
            "a.sv:1:1: error[SV1002] module 'a' is never closed; expected 'endmodule'\n");
}

}  // namespace
