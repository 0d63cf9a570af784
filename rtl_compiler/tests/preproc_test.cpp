#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "base/testing/testing.hpp"
#include "rtl_compiler/lex/lexer.hpp"
#include "rtl_compiler/preproc/driver.hpp"

namespace pp = quor_rtl_compiler::preproc;
namespace src = quor_rtl_compiler::source;
namespace dg = quor_rtl_compiler::diag;
namespace lx = quor_rtl_compiler::lex;

namespace {

struct Run {
  src::SourceMap map;
  dg::DiagSink sink;
  src::UnitId unit = 0;
  std::vector<pp::BundleIncludeFailure> failures;

  const src::Unit& u() const { return map.unit(unit); }
  const std::string& text() const { return u().text; }
  std::vector<std::string> messages() const {
    std::vector<std::string> out;
    for (const auto& d : sink.diagnostics) out.push_back(dg::rule_id_text(d.code) + " " + d.message);
    return out;
  }
};

// Preprocesses `root` (path "top.sv") with the other files held in memory.
std::unique_ptr<Run> run_bundle(std::string root, const std::map<std::string, std::string>& files = {},
                                pp::PreprocOptions options = {}, bool provenance = false) {
  auto r = std::make_unique<Run>();
  src::FileId top = r->map.add_file("top.sv", std::move(root));
  for (const auto& [path, text] : files) r->map.add_file(path, text);
  pp::MacroTable table;
  pp::PreprocRun run;
  run.bundle = true;
  run.provenance = provenance;
  run.bundle_failures = &r->failures;
  r->unit = pp::preprocess_with_into(r->map, top, options, table, r->sink, run);
  return r;
}

// Every unit lexes back to its own text, byte for byte.
void expect_round_trip(const Run& r) {
  dg::DiagSink sink;
  lx::TokenStream ts = lx::lex(r.map, r.unit, sink);
  std::string joined;
  for (lx::TokenId i = 0; i < ts.tokens.size(); ++i) joined += ts.text(r.map, i);
  EXPECT_EQ(joined, r.text());
  // The segments tile the unit text exactly.
  std::uint32_t at = 0;
  for (const src::ExpansionSpan& s : r.u().segments) {
    EXPECT_EQ(s.unit_start, at);
    EXPECT_GT(s.unit_end, s.unit_start);
    at = s.unit_end;
  }
  EXPECT_EQ(at, r.text().size());
}

struct Case {
  const char* name;
  std::string input;
  std::string expected;
  std::vector<std::string> messages;
  std::vector<std::pair<std::string, std::optional<std::string>>> defines = {};
};

const std::vector<Case>& text_cases() {
  static const std::vector<Case> cases = {
      {"last line without a line feed stays", "a\nb", "a\nb", {}},
      {"continued directive keeps line numbers", "`define X 1 \\\n 2\nX_line\n", "\n\nX_line\n", {}},
      {"ifdef without a name is false", "`ifdef\na\n`endif\nb\n", "\n\n\nb\n", {}},
      {"ifdef __LINE__ is true", "`ifdef __LINE__\na\n`endif\n", "\na\n\n", {}},
      {"dead region stays dead through else", "`ifdef A\n`ifdef B\nx\n`else\ny\n`endif\n`endif\n",
       "\n\n\n\n\n\n\n", {}},
      {"second else is reported and changes nothing", "`ifdef A\n`else\nb\n`else\nc\n`endif\n",
       "\n\nb\n\nc\n\n", {"SV1010 `else without a matching `endif`"}},
      {"file ending in a false branch", "`ifdef A\nx\n", "\n\n", {"SV1010 `ifdef without a matching `endif`"}},
      {"false branch has no effect",
       "`ifdef A\n`define B 1\n`include \"none.svh\"\n`B\n`endif\n`ifdef B\nbad\n`endif\n",
       "\n\n\n\n\n\n\n\n", {}},
      {"timescale leaves an empty line", "`timescale 1ns/1ps\nx\n", "\nx\n", {}},
      {"protect is reported", "a `protect\nb\n", "a \nb\n",
       {"SV1011 unrecognised compiler directive `protect; the rest of the line is ignored"}},
      {"undefined macro", "x `FOO y\nz\n", "x  y\nz\n", {"SV1015 macro `FOO is used but never defined"}},
      {"backticks that start no name are text", "a `` `\"x\"\n", "a `` `\"x\"\n", {}},
      {"text after a conditional directive is dropped", "`ifdef A // c\nx\n`else stray\ny\n`endif\n",
       "\n\n\ny\n\n", {}},
      {"text before a directive stays", "abc `define X 1\ndef\n", "abc \ndef\n", {}},
      {"carriage returns", "a\r\n`define X\r\nb\r\n", "a\r\n\nb\r\n", {}},
      {"undefineall removes predefined macros", "`undefineall\n`ifdef P\nyes\n`endif\n", "\n\n\n\n", {},
       {{"P", std::nullopt}}},
      {"predefined values are not trimmed", "`P `Q\n", "1  v w\n", {}, {{"P", std::nullopt}, {"Q", " v w"}}},
      {"object-like macro before parentheses", "`define O x\n`O()\n", "\nx()\n", {}},
      {"all defaults without a list", "`define F(a=1, b=2) a+b\n`F\n", "\n1+2\n", {}},
      {"required formal without a list", "`define G(a, b=2) a+b\n`G\n", "\n\n",
       {"SV1012 macro `G takes 2 argument(s) but 0 were supplied"}},
      {"no formals with empty or blank list", "`define N() n\n`N()`N( )\n", "\nnn\n", {}},
      {"no formals with one argument", "`define N() n\n`N(x)\n", "\n\n",
       {"SV1012 macro `N takes 0 argument(s) but 1 were supplied"}},
      {"too many arguments", "`define T(a) a\n`T(1,2)\n", "\n\n",
       {"SV1012 macro `T takes 1 argument(s) but 2 were supplied"}},
      {"nested commas do not split", "`define F2(a,b) [a|b]\n`F2((1,2),{3,4})`F2(\"x,y\", z)\n",
       "\n[(1,2)|{3,4}][\"x,y\"|z]\n", {}},
      {"blank argument takes the default", "`define D(a=7) a\n`D( )\n", "\n7\n", {}},
      {"empty default makes a formal optional", "`define E(a, b=) a.b\n`E(x)\n", "\nx.\n", {}},
      {"empty formal between commas is dropped", "`define C2(a,,b) a-b\n`C2(1,2)\n", "\n1-2\n", {}},
      {"self reference", "`define R `R\n`R\n", "\n\n",
       {"SV1014 macro `R expands into itself (depth limit 64 reached)"}},
      {"undefined macro inside a body", "`define U [`nope]\n`U\n", "\n\n",
       {"SV1015 macro `nope is used but never defined"}},
      {"define inside a body is a use", "`define B1 `define X 1\n`B1\n", "\n\n",
       {"SV1015 macro `define is used but never defined"}},
      {"conditionals in a body follow the table at the use",
       "`define C `ifdef Y yes `else no `endif\n`C\n`define Y\n`C\n", "\n no \n\n yes \n", {}},
      {"unbalanced endif in a body", "`define E x `endif\n`E\n", "\n\n",
       {"SV1010 `endif without a matching `ifdef`"}},
      {"unclosed ifdef in a body", "`define E `ifdef Q x\n`E\n", "\n\n",
       {"SV1010 `ifdef without a matching `endif`"}},
      {"stringification", "`define S(a) `\"a`\"\n`S(hi there)\n", "\n\"hi there\"\n", {}},
      {"token pasting", "`define P(a,b) a``b\n`P(foo,bar)\n", "\nfoobar\n", {}},
      {"escaped quote form", "`define W(a) `\\`\"a`\\`\"\n`W(q)\n", "\n\\\"q\\\"\n", {}},
      {"strings in a body are not substituted", "`define Q(a) \"a\" a\n`Q(z)\n", "\n\"a\" z\n", {}},
      {"__LINE__ in a body is the line of the use", "\n\n`define L `__LINE__\n`L\n", "\n\n\n4\n", {}},
      {"__FILE__ in file text", "`__FILE__ `__LINE__\n", "\"top.sv\" 1\n", {}},
      {"comment in an argument becomes a space", "`define I(a) [a]\n`I(x/*c*/y)\n", "\n[x y]\n", {}},
      {"continued body keeps a line feed per continuation", "`define ML a \\\n b\n`ML\nz\n",
       "\n\na \n b\nz\n", {}},
      {"comment in a body becomes one space", "`define BC a /*x*/ b\n`BC\n", "\na   b\n", {}},
      {"line comment ends a body", "`define LC a // c\n`LC;\n", "\na;\n", {}},
      {"define without a name defines nothing", "`define\nx\n`define 9a b\ny\n", "\nx\n\ny\n", {}},
      {"space before the list makes it object-like", "`define OB (a) a\n`OB\n", "\n(a) a\n", {}},
      {"unclosed formal list defines nothing", "`define F(a\n`ifdef F\nno\n`endif\n", "\n\n\n\n", {}},
      {"elsif chain", "`define B\n`ifdef A\na\n`elsif B\nb\n`else\nc\n`endif\n", "\n\n\n\nb\n\n\n\n", {}},
      {"elsif and endif without ifdef", "`elsif X\n`endif\n", "\n\n",
       {"SV1010 `elsif without a matching `ifdef`", "SV1010 `endif without a matching `ifdef`"}},
      {"elsif after else", "`ifdef A\n`else\n`elsif B\n`endif\n", "\n\n\n\n",
       {"SV1010 `elsif without a matching `endif`"}},
      {"else without ifdef", "`else\n", "\n", {"SV1010 `else without a matching `ifdef`"}},
      {"undef", "`define X 1\n`undef X\n`ifdef X\nno\n`endif\n", "\n\n\n\n\n", {}},
      {"unclosed argument list", "`define F(a) a\n`F(x\n", "\n(x\n",
       {"SV1012 macro `F takes 1 argument(s) but 0 were supplied"}},
      {"arguments on the next line", "`define F(a) <a>\n`F\n(x)\n", "\n<x>\n", {}},
      {"arguments are expanded by the rescan", "`define A 5\n`define F(a) a+a\n`F(`A)\n", "\n\n5+5\n", {}},
      {"macro named like an ignored directive", "`define line L\n`line\n", "\nL\n", {}},
      {"string with an escaped quote is skipped", "\"`x\\\"`y\" a\n", "\"`x\\\"`y\" a\n", {}},
      {"directive in a line comment is text", "// `include \"x\"\na\n", "// `include \"x\"\na\n", {}},
      {"block comment in a false branch keeps its lines", "`ifdef A\n/* a\nb */\n`endif\n", "\n\n\n\n", {}},
  };
  return cases;
}

}  // namespace

TEST(Preprocessor, TextAndFindingsOfTheTable) {
  for (bool provenance : {false, true}) {
    for (const Case& c : text_cases()) {
      SCOPED_TRACE(std::string(c.name) + (provenance ? " (traced)" : " (plain)"));
      pp::PreprocOptions o;
      o.defines = c.defines;
      auto r = run_bundle(c.input, {}, o, provenance);
      EXPECT_EQ(r->text(), c.expected);
      EXPECT_EQ(r->messages(), c.messages);
      expect_round_trip(*r);
    }
  }
}

TEST(Preprocessor, FindingsPointAtTheDirectiveOrUse) {
  auto r = run_bundle("ok\nx `FOO(1) y\n`else\n");
  ASSERT_EQ(r->sink.diagnostics.size(), 2u);
  EXPECT_EQ(r->sink.diagnostics[0].span, (src::FileSpan{0, 5, 9}));
  EXPECT_EQ(r->sink.diagnostics[0].confidence, dg::Confidence::Likely);
  EXPECT_EQ(r->sink.diagnostics[1].span, (src::FileSpan{0, 15, 20}));
  // The line of the undefined use is suppressed, from its start through its line feed.
  EXPECT_EQ(r->u().suppressed, (std::vector<src::PSpan>{{r->unit, 3, 11}}));
}

TEST(Preprocessor, MacroDepthLimitIsInclusive) {
  auto chain = [](int levels) {
    std::string s;
    for (int i = 0; i < levels; ++i) {
      s += "`define M" + std::to_string(i) + " ";
      s += i + 1 < levels ? "`M" + std::to_string(i + 1) : std::string("ok");
      s += "\n";
    }
    return s + "`M0\n";
  };
  auto deep64 = run_bundle(chain(64));
  EXPECT_TRUE(deep64->messages().empty());
  EXPECT_TRUE(deep64->text().ends_with("\nok\n"));
  auto deep65 = run_bundle(chain(65));
  EXPECT_EQ(deep65->messages(),
            (std::vector<std::string>{"SV1014 macro `M64 expands into itself (depth limit 64 reached)"}));
  EXPECT_TRUE(deep65->text().ends_with("\n\n"));
}

TEST(Preprocessor, ExponentialBodiesEndWithinTheirBounds) {
  std::string s = "`define A0 xxxxxxxxxxxxxxxx\n";
  for (int i = 1; i <= 40; ++i) {
    s += "`define A" + std::to_string(i) + " `A" + std::to_string(i - 1) + " `A" + std::to_string(i - 1) + "\n";
  }
  s += "before `A40 after\nnext\n";
  pp::PreprocOptions o;
  o.max_output_bytes = 1 << 20;
  auto r = run_bundle(s, {}, o);
  EXPECT_TRUE(r->messages().empty());
  EXPECT_TRUE(r->text().ends_with("before  after\nnext\n"));
  ASSERT_EQ(r->u().suppressed.size(), 1u);
  // Empty bodies doubling at each level are bounded by the number of uses.
  std::string e = "`define B0\n";
  for (int i = 1; i <= 60; ++i) {
    e += "`define B" + std::to_string(i) + " `B" + std::to_string(i - 1) + "`B" + std::to_string(i - 1) + "\n";
  }
  e += "`B60\n";
  auto r2 = run_bundle(e);
  EXPECT_EQ(r2->u().suppressed.size(), 1u);
}

TEST(Preprocessor, StopsProcessingPastTheOutputLimit) {
  pp::PreprocOptions o;
  o.max_output_bytes = 4;
  auto r = run_bundle("abcdef\n`define X 1\n`X\n", {}, o);
  EXPECT_EQ(r->text(), "abcdef\n`define X 1\n`X\n");
  EXPECT_TRUE(r->messages().empty());
  // The bound itself passes; the first directive after it is left as text.
  o.max_output_bytes = 7;
  auto at = run_bundle("abcdef\n`define X 1\n`X\n`X\n", {}, o);
  EXPECT_EQ(at->text(), "abcdef\n\n`X\n`X\n");
  // Lines skipped in a false branch count as they are replaced.
  o.max_output_bytes = 2;
  auto skipped = run_bundle("`ifdef A\n\n\n`endif\n`undefined\n", {}, o);
  EXPECT_EQ(skipped->text(), "\n\n\n");
  EXPECT_EQ(skipped->messages(), (std::vector<std::string>{"SV1010 `ifdef without a matching `endif`"}));
}

TEST(Preprocessor, SegmentsFollowTheOrigins) {
  // Line 3 defines ADD; line 7 uses it.
  auto r = run_bundle("l1\nl2\n`define ADD(x, y) x + y\nl4\nl5\nl6\nassign s = `ADD(a, b);\nl8\n");
  const auto& segs = r->u().segments;
  ASSERT_EQ(segs.size(), 5u);
  EXPECT_EQ(segs[0].kind, src::SegmentKind::Verbatim);
  EXPECT_EQ(segs[0].unit_end, 6u);
  EXPECT_EQ(segs[1].kind, src::SegmentKind::Synthetic);
  EXPECT_EQ(segs[2].kind, src::SegmentKind::Verbatim);
  EXPECT_EQ(segs[3].kind, src::SegmentKind::Expanded);
  EXPECT_EQ(r->map.pspan_text({r->unit, segs[3].unit_start, segs[3].unit_end}), "a + b");
  const std::string& file = r->map.file(0).text;
  std::uint32_t use = static_cast<std::uint32_t>(file.find("`ADD(a"));
  EXPECT_EQ(segs[3].call_site, (src::FileSpan{0, use, use + 10}));
  ASSERT_EQ(segs[3].frames.size(), 1u);
  EXPECT_EQ(segs[3].frames[0].macro_name, "ADD");
  std::uint32_t def = static_cast<std::uint32_t>(file.find("ADD("));
  EXPECT_EQ(segs[3].frames[0].def_site, (src::FileSpan{0, def, def + 3}));
  EXPECT_EQ(segs[4].kind, src::SegmentKind::Verbatim);
  EXPECT_EQ(segs[4].file_start, use + 10);
  // Consecutive directive lines share one synthetic segment.
  auto two = run_bundle("`timescale 1ns/1ps\n`default_nettype none\nx\n");
  ASSERT_EQ(two->u().segments.size(), 2u);
  EXPECT_EQ(two->u().segments[0].unit_end, 2u);
}

TEST(Preprocessor, TracedFramesRunFromInnermostToOutermost) {
  std::string text = "`define INNER(x) x+1\n`define OUTER(y) `INNER(y)*2\nassign q = `OUTER(a);\n";
  auto r = run_bundle(text, {}, {}, true);
  EXPECT_TRUE(r->messages().empty());
  EXPECT_EQ(r->text(), "\n\nassign q = a+1*2;\n");
  ASSERT_TRUE(r->u().provenance);
  std::uint32_t a = static_cast<std::uint32_t>(r->text().find("a+1"));
  auto low = r->map.lower_traced({r->unit, a, a + 1});
  ASSERT_TRUE(low.trace.has_value());
  ASSERT_EQ(low.trace->size(), 2u);
  EXPECT_EQ((*low.trace)[0].macro_name, "INNER");
  EXPECT_EQ((*low.trace)[1].macro_name, "OUTER");
  // INNER was used in OUTER's body, in the definition line.
  std::uint32_t inner_use = static_cast<std::uint32_t>(text.find("`INNER(y)"));
  EXPECT_EQ((*low.trace)[0].call_site, (src::FileSpan{0, inner_use, inner_use + 9}));
  std::uint32_t outer_use = static_cast<std::uint32_t>(text.find("`OUTER(a)"));
  EXPECT_EQ((*low.trace)[1].call_site, (src::FileSpan{0, outer_use, outer_use + 9}));
  EXPECT_EQ(low.span, (*low.trace)[1].call_site);
  std::uint32_t star = static_cast<std::uint32_t>(r->text().find("*2"));
  auto low2 = r->map.lower_traced({r->unit, star, star + 2});
  ASSERT_TRUE(low2.trace.has_value());
  EXPECT_EQ(low2.trace->size(), 1u);
}

TEST(Preprocessor, PredefinedMacrosHaveNoDefinitionSiteWhenTraced) {
  pp::PreprocOptions o;
  o.defines = {{"W", "8"}};
  auto traced = run_bundle("`W\n", {}, o, true);
  ASSERT_EQ(traced->u().segments[0].frames.size(), 1u);
  EXPECT_FALSE(traced->u().segments[0].frames[0].def_site.has_value());
  auto plain = run_bundle("`W\n", {}, o, false);
  EXPECT_EQ(plain->u().segments[0].frames[0].def_site, (src::FileSpan{0, 0, 0}));
}

TEST(Preprocessor, MacrosDoNotLeakBetweenUnits) {
  src::SourceMap map;
  dg::DiagSink sink;
  src::FileId a = map.add_file("a.sv", "`define X 1\n");
  src::FileId b = map.add_file("b.sv", "`ifdef X\nyes\n`endif\n");
  (void)pp::preprocess(map, a, {}, sink);
  src::UnitId ub = pp::preprocess(map, b, {}, sink);
  EXPECT_EQ(map.unit(ub).text, "\n\n\n");
  EXPECT_EQ(ub, 1u);
}

TEST(Preprocessor, RefillsAReservedUnitInPlace) {
  src::SourceMap map;
  dg::DiagSink sink;
  src::FileId a = map.add_file("a.sv", "x\n");
  src::UnitId u = map.reserve_unit(a);
  pp::MacroTable table;
  pp::PreprocRun run;
  run.refill = u;
  EXPECT_EQ(pp::preprocess_with_into(map, a, {}, table, sink, run), u);
  EXPECT_EQ(map.units().size(), 1u);
  EXPECT_EQ(map.unit(u).text, "x\n");
}

// ---- includes ----

TEST(Includes, BundleFailuresAreRecordedAndSuppressTheUnit) {
  auto r = run_bundle("a\n`include \"none.svh\"\nb\n`include\n");
  EXPECT_EQ(r->messages(),
            (std::vector<std::string>{
                "SV1013 cannot open include file \"none.svh\" (searched 0 include director(y|ies))",
                "SV1013 cannot open include file \"\" (searched 0 include director(y|ies))"}));
  EXPECT_EQ(r->failures, (std::vector<pp::BundleIncludeFailure>{{"top.sv", "none.svh"}, {"top.sv", ""}}));
  EXPECT_EQ(r->text(), "a\n\nb\n\n");
  EXPECT_EQ(r->u().suppressed, (std::vector<src::PSpan>{{r->unit, 0, 6}}));
}

TEST(Includes, BundleSplicesFilesAndRecordsProvenance) {
  auto r = run_bundle("`include \"inc/a.svh\" // dropped\nend\n",
                      {{"inc/a.svh", "a1\n`include \"b.svh\"\na3"}, {"inc/b.svh", "b1\n"}}, {}, true);
  EXPECT_TRUE(r->messages().empty());
  EXPECT_EQ(r->text(), "\na1\n\nb1\na3end\n");
  const auto& recs = r->u().includes;
  ASSERT_EQ(recs.size(), 2u);
  EXPECT_EQ(recs[0].directive, (src::FileSpan{0, 0, 20}));
  EXPECT_LE(recs[0].unit_start, recs[1].unit_start);
  EXPECT_GE(recs[0].unit_end, recs[1].unit_end);
  EXPECT_EQ(r->u().files, (std::vector<src::FileId>{0, 1, 2}));
  std::uint32_t b1 = static_cast<std::uint32_t>(r->text().find("b1"));
  auto chain = r->map.include_chain_at({r->unit, b1, b1 + 2});
  ASSERT_EQ(chain.size(), 2u);
  EXPECT_EQ(chain[0].included, 2u);
  EXPECT_EQ(chain[1].included, 1u);
  EXPECT_EQ(r->map.lower({r->unit, b1, b1 + 2}), (src::FileSpan{2, 0, 2}));
  expect_round_trip(*r);
}

TEST(Includes, DiskSearchOrderCyclesDepthAndReads) {
  quor_testing::TempWorkspace ws;
  ws.write("src/top.sv", "`include \"h.svh\"\n`include <only_dir.svh>\n`include \"twice.svh\"\n`include \"twice.svh\"\n");
  ws.write("src/h.svh", "local\n");
  ws.write("dir1/h.svh", "from dir\n");
  ws.write("dir2/only_dir.svh", "second dir\n");
  ws.write("src/twice.svh", "t\n");
  src::SourceMap map;
  dg::DiagSink sink;
  src::FileId top = map.add_file(ws.file("src/top.sv"), ws.read("src/top.sv"));
  pp::PreprocOptions o;
  o.include_dirs = {ws.file("dir1"), ws.file("dir2")};
  src::UnitId u = pp::preprocess(map, top, o, sink);
  EXPECT_TRUE(sink.diagnostics.empty());
  EXPECT_EQ(map.unit(u).text, "\nlocal\n\nsecond dir\n\nt\n\nt\n");
  EXPECT_TRUE(map.unit(u).suppressed.empty());

  // A cycle is reported once per attempt and not spliced again.
  ws.write("cyc/a.sv", "`include \"b.svh\"\n");
  ws.write("cyc/b.svh", "B\n`include \"a.sv\"\n");
  src::FileId ca = map.add_file(ws.file("cyc/a.sv"), ws.read("cyc/a.sv"));
  dg::DiagSink s2;
  src::UnitId cu = pp::preprocess(map, ca, {}, s2);
  ASSERT_EQ(s2.diagnostics.size(), 1u);
  EXPECT_EQ(s2.diagnostics[0].message, "cannot open include file \"a.sv\" (searched 0 include director(y|ies))");
  EXPECT_EQ(s2.diagnostics[0].notes,
            (std::vector<std::string>{"this file is already being included: the include graph has a cycle, so "
                                      "the directive was dropped"}));
  EXPECT_EQ(map.unit(cu).text, "\nB\n\n");
  EXPECT_EQ(map.unit(cu).suppressed, (std::vector<src::PSpan>{{cu, 0, 4}}));

  // Invalid UTF-8 cannot be read as source text.
  ws.write("bad/top.sv", "`include \"bad.svh\"\n");
  ws.write("bad/bad.svh", "\xFF\xFE\n");
  src::FileId bt = map.add_file(ws.file("bad/top.sv"), ws.read("bad/top.sv"));
  dg::DiagSink s3;
  src::UnitId bu = pp::preprocess(map, bt, {}, s3);
  ASSERT_EQ(s3.diagnostics.size(), 1u);
  EXPECT_EQ(s3.diagnostics[0].code, 1013);
  EXPECT_EQ(map.unit(bu).text, "\n\n");
}

TEST(Includes, ThirtyTwoLevelsBelowTheRootAndNoMore) {
  quor_testing::TempWorkspace ws;
  auto nest = [&](int levels) {
    for (int i = 0; i < levels; ++i) {
      ws.write("n" + std::to_string(i) + ".svh", "`include \"n" + std::to_string(i + 1) + ".svh\"\n");
    }
    ws.write("n" + std::to_string(levels) + ".svh", "leaf\n");
  };
  nest(33);
  src::SourceMap map;
  dg::DiagSink sink;
  // Root n0 includes n1 ... n32 (32 levels below the root): fine.
  ws.write("n32.svh", "leaf\n");
  src::FileId root = map.add_file(ws.file("n0.svh"), ws.read("n0.svh"));
  src::UnitId u = pp::preprocess(map, root, {}, sink);
  EXPECT_TRUE(sink.diagnostics.empty());
  EXPECT_NE(map.unit(u).text.find("leaf"), std::string::npos);
  // One level more fails with the depth note.
  ws.write("n32.svh", "`include \"n33.svh\"\n");
  src::SourceMap map2;
  dg::DiagSink s2;
  src::FileId root2 = map2.add_file(ws.file("n0.svh"), ws.read("n0.svh"));
  (void)pp::preprocess(map2, root2, {}, s2);
  ASSERT_EQ(s2.diagnostics.size(), 1u);
  EXPECT_EQ(s2.diagnostics[0].notes, (std::vector<std::string>{"include nesting is too deep; the directive was dropped"}));
}

TEST(Includes, DoublingIncludesStopAtTheUnitBound) {
  // Each level includes the next one twice: without a bound the work doubles
  // with every level.
  std::map<std::string, std::string> files;
  for (int i = 0; i < 30; ++i) {
    std::string next = "l" + std::to_string(i + 1) + ".svh";
    files["l" + std::to_string(i) + ".svh"] = "`include \"" + next + "\"\n`include \"" + next + "\"\n";
  }
  files["l30.svh"] = "x\n";
  auto r = run_bundle("`include \"l0.svh\"\n", files);
  ASSERT_FALSE(r->sink.diagnostics.empty());
  EXPECT_EQ(r->sink.diagnostics[0].notes,
            (std::vector<std::string>{"too many include directives in this unit; the directive was dropped"}));
  EXPECT_EQ(r->u().suppressed.size(), 1u);
}

TEST(Preprocessor, UnclosedListsCostNoMoreThanTheirBudget) {
  // Every use and every definition below opens a list that never closes; each
  // scan would run to the end of the text.
  std::string s = "`define F(a) a\n";
  for (int i = 0; i < 5000; ++i) s += "`F( `define G(x\n";
  pp::PreprocOptions o;
  o.max_output_bytes = 1 << 16;   // a scan budget of 1 MiB
  auto r = run_bundle(s, {}, o);
  EXPECT_EQ(r->sink.diagnostics.size(), 5000u);
  EXPECT_EQ(r->sink.diagnostics[0].message, "macro `F takes 1 argument(s) but 0 were supplied");
  expect_round_trip(*r);
}

TEST(Preprocessor, ManyFormalsSubstituteByName) {
  std::string formals, body, args, want;
  for (int i = 0; i < 40; ++i) {
    std::string n = std::to_string(i);
    formals += (i ? "," : "") + std::string("p") + n;
    body += "p" + n + " ";
    args += (i ? "," : "") + std::string("v") + n;
    want += "v" + n + (i < 39 ? " " : "");
  }
  auto r = run_bundle("`define M(" + formals + ",p0) " + body + "\n`M(" + args + ",dup)\n");
  EXPECT_TRUE(r->messages().empty());
  EXPECT_EQ(r->text(), "\n" + want + "\n");
}

TEST(Preprocessor, TracedUsesWrittenInArgumentsPointAtTheArgument) {
  std::string text = "`define ID(x) x\n`define W(y) [y]\nassign q = `ID(`W(z));\n";
  auto r = run_bundle(text, {}, {}, true);
  EXPECT_EQ(r->text(), "\n\nassign q = [z];\n");
  std::uint32_t z = static_cast<std::uint32_t>(r->text().find('z'));
  auto low = r->map.lower_traced({r->unit, z, z + 1});
  ASSERT_TRUE(low.trace.has_value());
  ASSERT_EQ(low.trace->size(), 2u);
  std::uint32_t w_use = static_cast<std::uint32_t>(text.find("`W(z)"));
  EXPECT_EQ((*low.trace)[0].macro_name, "W");
  EXPECT_EQ((*low.trace)[0].call_site, (src::FileSpan{0, w_use, w_use + 5}));
  std::uint32_t w_def = static_cast<std::uint32_t>(text.find("W(y)"));
  EXPECT_EQ((*low.trace)[0].def_site, (src::FileSpan{0, w_def, w_def + 1}));
  std::uint32_t id_use = static_cast<std::uint32_t>(text.find("`ID("));
  EXPECT_EQ((*low.trace)[1].call_site, (src::FileSpan{0, id_use, id_use + 10}));
}

TEST(Preprocessor, RandomTextsKeepEveryInvariant) {
  // Fragments that start and end every construct the scanner knows, in
  // random order: nothing may crash, the segments must tile the unit, the
  // unit must lex back to itself, and both expanders must agree.
  const std::vector<std::string> fragments = {
      "`define A(x, y=2) x+y\n", "`define B `A(1)\n", "`define C(p) `\"p`\" p``p\n", "`define R `R\n",
      "`A(", ")", ",", "`B", "`C(q)", "`R", "`ifdef A\n", "`ifndef B\n", "`elsif C\n", "`else\n",
      "`endif\n", "`undef A\n", "`include \"h.svh\"\n", "`include \"none.svh\"\n", "`include <h.svh>\n",
      "\"", "\"s\"", "/*", "*/", "//", "\n", "\r\n", "`", "``", "a", " ", "\\\n", "`__LINE__",
      "`__FILE__", "`timescale 1ns/1ps\n", "`protect\n", "`undefineall\n", "`nope", "(", "{", "]",
      "\xC3\xA9", "\xFF", "`define D(a\n", "`define E /* c\n d */ e\n"};
  std::mt19937 rng(777);
  for (int round = 0; round < 1500; ++round) {
    std::uniform_int_distribution<std::size_t> count(0, 30);
    std::uniform_int_distribution<std::size_t> pick(0, fragments.size() - 1);
    std::string text;
    std::size_t n = count(rng);
    for (std::size_t i = 0; i < n; ++i) text += fragments[pick(rng)];
    SCOPED_TRACE(text);
    std::map<std::string, std::string> files{{"h.svh", "`A(h)\n`ifdef A\nha\n"}};
    auto plain = run_bundle(text, files, {}, false);
    auto traced = run_bundle(text, files, {}, true);
    EXPECT_EQ(plain->text(), traced->text());
    EXPECT_EQ(plain->messages(), traced->messages());
    EXPECT_EQ(plain->u().suppressed, traced->u().suppressed);
    expect_round_trip(*plain);
    expect_round_trip(*traced);
    // Every span of the unit lowers to a span of some file.
    const std::string& t = traced->text();
    for (std::uint32_t i = 0; i < t.size(); i += 7) {
      src::FileSpan fs = traced->map.lower({traced->unit, i, std::min<std::uint32_t>(i + 3, t.size())});
      ASSERT_LT(fs.file, traced->map.files().size());
      EXPECT_LE(fs.start, fs.end);
      EXPECT_LE(fs.end, traced->map.file(fs.file).text.size());
    }
  }
}

TEST(Includes, FilesLargerThanTheSourceBoundAreNotRead) {
  quor_testing::TempWorkspace ws;
  ws.write("top.sv", "`include \"big.svh\"\n");
  ws.write("big.svh", std::string(100, 'x') + "\n");
  ws.write("small.svh", "ok\n");
  src::SourceMap map;
  dg::DiagSink sink;
  src::FileId top = map.add_file(ws.file("top.sv"), ws.read("top.sv"));
  pp::PreprocOptions o;
  o.max_output_bytes = 64;
  src::UnitId u = pp::preprocess(map, top, o, sink);
  ASSERT_EQ(sink.diagnostics.size(), 1u);
  EXPECT_EQ(sink.diagnostics[0].message, "cannot open include file \"big.svh\" (searched 0 include director(y|ies))");
  EXPECT_EQ(map.unit(u).text, "\n\n");
  EXPECT_EQ(map.files().size(), 1u);
}

TEST(Includes, LexerFindingsCarryTheTraceAndTheIncludeChain) {
  auto r = run_bundle("`include \"inc.svh\"\n", {{"inc.svh", "`define Q \"abc\n`Q\n"}}, {}, true);
  ASSERT_TRUE(r->messages().empty());
  dg::DiagSink sink;
  (void)lx::lex(r->map, r->unit, sink);
  ASSERT_EQ(sink.diagnostics.size(), 1u);
  const dg::Diagnostic& d = sink.diagnostics[0];
  EXPECT_EQ(d.code, 1004);
  EXPECT_EQ(d.span, (src::FileSpan{1, 15, 17}));
  ASSERT_TRUE(d.expansion.has_value());
  ASSERT_EQ(d.expansion->size(), 1u);
  EXPECT_EQ((*d.expansion)[0].macro_name, "Q");
  ASSERT_EQ(d.include_chain.size(), 1u);
  EXPECT_EQ(d.include_chain[0].included, 1u);
  EXPECT_EQ(d.include_chain[0].directive, (src::FileSpan{0, 0, 18}));
}
