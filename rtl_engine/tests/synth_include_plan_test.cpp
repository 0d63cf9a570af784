#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/hash/sha256.hpp"
#include "rtl_engine/synth/include_plan.hpp"

namespace quor_rtl_engine::synth {
namespace {

std::string text_of(const SynthError& e) { return e.text(); }

std::vector<std::string> words(const TokenList& toks) {
  std::vector<std::string> out;
  for (const auto& t : toks) out.push_back(t.kind == TokenKind::Symbol ? std::string(1, t.symbol) : t.text);
  return out;
}

TEST(SynthBundle, IdentityIgnoresRequestOrderAndFramesFields) {
  std::vector<SvSource> a = {{"b.sv", "module b(); endmodule"}, {"a.sv", "x"}};
  std::vector<SvSource> b = {a[1], a[0]};
  auto ha = source_bundle_sha256(a);
  auto hb = source_bundle_sha256(b);
  ASSERT_TRUE(ha && hb);
  EXPECT_EQ(*ha, *hb);
  std::string framed;
  auto le = [](std::uint64_t v) {
    std::string s(8, '\0');
    for (int i = 0; i < 8; ++i) s[i] = static_cast<char>(v >> (8 * i));
    return s;
  };
  framed += le(4) + "a.sv" + le(1) + "x" + le(4) + "b.sv" + le(21) + "module b(); endmodule";
  EXPECT_EQ(*ha, quor_base::hash::sha256_hex(framed));
  EXPECT_EQ(input_sha256_with_include_ledger(*ha, std::nullopt), *ha);
}

TEST(SynthBundle, RefusesDuplicatesAndOversizedBundles) {
  auto dup = source_bundle_sha256({{"z.sv", ""}, {"b.sv", ""}, {"z.sv", ""}, {"b.sv", ""}});
  ASSERT_FALSE(dup);
  EXPECT_EQ(text_of(dup.error()), "duplicate source path `b.sv`");
  std::vector<SvSource> many(kMaxBundleSources + 1);
  auto count = source_bundle_sha256(many);
  ASSERT_FALSE(count);
  EXPECT_EQ(text_of(count.error()),
            "synthesis resource limit exceeded for source count in source bundle: observed 4097, maximum 4096");
  EXPECT_EQ(text_of(validate_synth_top("module").error()),
            "synthesis top must be a non-reserved simple SystemVerilog identifier");
  EXPECT_TRUE(validate_synth_top("top").has_value());
}

TEST(SynthBundle, NormalizedRelativePaths) {
  for (const char* ok : {"a", "rtl/top.sv", "a/b.c/d", "a..b/c"}) EXPECT_TRUE(is_normalized_relative_path(ok)) << ok;
  for (const char* bad : {"", "/a", "a//b", "a/", "./a", "a/../b", "..", "a\\b", "C:x", "a\tb", "a\x7f", "a\xc2\x85"}) {
    EXPECT_FALSE(is_normalized_relative_path(bad)) << bad;
  }
}

TEST(SynthIncludePlan, NoDirectivesMeansNoLedgerAndOneStreamPerSource) {
  std::vector<SvSource> s = {{"b.sv", "b"}, {"a.sv", "a"}};
  auto plan = IncludePlan::build(s);
  ASSERT_TRUE(plan);
  EXPECT_FALSE(plan->ledger.has_value());
  EXPECT_EQ(plan->roots, (std::vector<std::size_t>{1, 0}));
  auto streams = IncludePlan::expanded_token_streams(*plan, s);
  ASSERT_TRUE(streams);
  ASSERT_EQ(streams->size(), 2u);
  EXPECT_EQ((*streams)[0].root_path, "a.sv");
  EXPECT_EQ(words((*streams)[1].tokens), (std::vector<std::string>{"b"}));
}

TEST(SynthIncludePlan, SplicesIncludesAndRecordsLedger) {
  std::vector<SvSource> s = {
      {"rtl/top.sv", "x\n  `include \"defs.svh\" // note\r\ny `include_never\n"},
      {"rtl/defs.svh", "d1 d2"},
      {"rtl/other.sv", "`include \"defs.svh\"\nz"},
  };
  // The second backtick is not at a line start: refused.
  auto bad = IncludePlan::build(s);
  ASSERT_FALSE(bad);
  EXPECT_EQ(text_of(bad.error()),
            "rtl/top.sv:3:3: unsupported synthesis construct: include directives must begin a line after optional "
            "whitespace");
  s[0].text = "x\n  `include \"defs.svh\" // note\r\ny\n";
  auto plan = IncludePlan::build(s);
  ASSERT_TRUE(plan) << text_of(plan.error());
  ASSERT_TRUE(plan->ledger.has_value());
  EXPECT_EQ(plan->roots, (std::vector<std::size_t>{2, 0}));
  auto streams = IncludePlan::expanded_token_streams(*plan, s);
  ASSERT_TRUE(streams);
  ASSERT_EQ(streams->size(), 2u);
  EXPECT_EQ((*streams)[0].root_path, "rtl/other.sv");
  EXPECT_EQ(words((*streams)[0].tokens), (std::vector<std::string>{"d1", "d2", "z"}));
  EXPECT_EQ(words((*streams)[1].tokens), (std::vector<std::string>{"x", "d1", "d2", "y"}));
  const Token& d1 = (*streams)[1].tokens[1];
  EXPECT_EQ(*d1.source, "rtl/defs.svh");
  EXPECT_EQ(d1.line, 1u);
  const Token& y = (*streams)[1].tokens[3];
  EXPECT_EQ(y.line, 3u);
  EXPECT_EQ(y.column, 1u);

  const std::string defs = quor_base::hash::sha256_hex("d1 d2");
  const std::string top = quor_base::hash::sha256_hex(s[0].text);
  const std::string other = quor_base::hash::sha256_hex(s[2].text);
  const std::string compact = "{\"schema\":\"rtl-synth-include-dependency-ledger-0\",\"roots\":[{\"logical_path\":"
                              "\"rtl/other.sv\",\"content_sha256\":\"" +
                              other + "\"},{\"logical_path\":\"rtl/top.sv\",\"content_sha256\":\"" + top +
                              "\"}],\"dependencies\":[{\"including_path\":\"rtl/other.sv\",\"including_content_"
                              "sha256\":\"" +
                              other +
                              "\",\"line\":1,\"column\":1,\"included_path\":\"rtl/defs.svh\",\"included_content_"
                              "sha256\":\"" +
                              defs + "\"},{\"including_path\":\"rtl/top.sv\",\"including_content_sha256\":\"" + top +
                              "\",\"line\":2,\"column\":3,\"included_path\":\"rtl/defs.svh\",\"included_content_"
                              "sha256\":\"" +
                              defs + "\"}]}";
  EXPECT_EQ(ledger_compact_json(*plan->ledger), compact);
  const std::string indented = ledger_indented_json(*plan->ledger);
  EXPECT_EQ(indented.substr(0, 60), "{\n  \"schema\": \"rtl-synth-include-dependency-ledger-0\",\n  \"ro");
  EXPECT_NE(indented.find("\n    {\n      \"logical_path\": \"rtl/other.sv\",\n"), std::string::npos);

  auto bundle = source_bundle_sha256(s);
  ASSERT_TRUE(bundle);
  std::string framed;
  auto le = [](std::uint64_t v) {
    std::string o(8, '\0');
    for (int i = 0; i < 8; ++i) o[i] = static_cast<char>(v >> (8 * i));
    return o;
  };
  framed = le(38) + "rtl-synth-input-with-include-ledger.v0" + le(64) + *bundle + le(compact.size()) + compact;
  EXPECT_EQ(input_sha256_with_include_ledger(*bundle, plan->ledger), quor_base::hash::sha256_hex(framed));
}

TEST(SynthIncludePlan, DirectiveErrors) {
  struct Case {
    const char* name;
    std::vector<SvSource> sources;
    std::string error;
  };
  const std::string u = ": unsupported synthesis construct: ";
  const std::vector<Case> cases = {
      {"define", {{"a.sv", "`define X 1\n"}}, "a.sv:1:1" + u + "only exact `include directives are supported"},
      {"no blank", {{"a.sv", "`include\"b.sv\"\n"}},
       "a.sv:1:1" + u + "`include requires whitespace before one quoted logical path"},
      {"no quote", {{"a.sv", " `include b.sv\n"}}, "a.sv:1:2" + u + "`include requires one quoted logical path"},
      {"empty operand", {{"a.sv", "`include \"\"\n"}},
       "a.sv:1:1" + u + "`include requires one nonempty quoted logical path"},
      {"unterminated", {{"a.sv", "`include \"b.sv"}},
       "a.sv:1:1" + u + "`include requires one nonempty quoted logical path"},
      {"backslash", {{"a.sv", "`include \"b\\c\"\n"}},
       "a.sv:1:1" + u + "include logical paths must be single-line normalized relative paths"},
      {"block comment after", {{"a.sv", "`include \"b.sv\" /* c */\n"}, {"b.sv", ""}},
       "a.sv:1:1" + u + "unexpected text after exact `include directive"},
      {"after block comment", {{"a.sv", "/* c */ `include \"b.sv\"\n"}, {"b.sv", ""}},
       "a.sv:1:9" + u + "include directives must begin a line after optional whitespace"},
      {"dot dot", {{"r/a.sv", "`include \"../b.sv\"\n"}},
       "r/a.sv:1:1" + u + "include operand must be a normalized relative logical path"},
      {"absolute includer", {{"/a.sv", "\n`include \"b.sv\"\n"}, {"b.sv", ""}},
       "/a.sv:2:1" + u + "including source path must be a normalized relative logical path"},
      {"unresolved", {{"r/a.sv", "`include \"b.sv\"\n"}, {"b.sv", ""}},
       "r/a.sv:1:1" + u + "unresolved bundle include `r/b.sv`; every include must name an explicit request source"},
      {"self", {{"a.sv", "`include \"a.sv\"\n"}}, "a.sv:1:1" + u + "include cycle: a.sv -> a.sv"},
      {"mutual", {{"top.sv", "`include \"h1.svh\"\n"}, {"h1.svh", "`include \"h2.svh\"\n"},
                  {"h2.svh", "\n`include \"h1.svh\"\n"}},
       "h2.svh:2:1" + u + "include cycle: h1.svh -> h2.svh -> h1.svh"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto plan = IncludePlan::build(c.sources);
    ASSERT_FALSE(plan);
    EXPECT_EQ(text_of(plan.error()), c.error);
  }
  // Ignored: inside a block comment, after a line comment; accepted: an
  // absolute path without directives.
  std::vector<SvSource> quiet = {{"/abs.sv", "/* `include \"x\" */ a // `include \"y\"\n"}};
  auto plan = IncludePlan::build(quiet);
  ASSERT_TRUE(plan);
  EXPECT_FALSE(plan->ledger);
}

std::string header_name(int i) {
  std::string digits = std::to_string(i);
  return "h" + std::string(3 - digits.size(), '0') + digits + ".svh";
}

std::vector<SvSource> chain(int levels) {
  std::vector<SvSource> s;
  for (int i = 0; i < levels; ++i) s.push_back({header_name(i), "`include \"" + header_name(i + 1) + "\"\n"});
  s.push_back({header_name(levels), "leaf"});
  return s;
}

TEST(SynthIncludePlan, DepthAndCountLimits) {
  auto ok = IncludePlan::build(chain(64));
  ASSERT_TRUE(ok) << text_of(ok.error());
  auto streams = IncludePlan::expanded_token_streams(*ok, chain(64));
  ASSERT_TRUE(streams);
  EXPECT_EQ(words((*streams)[0].tokens), (std::vector<std::string>{"leaf"}));
  auto deep = IncludePlan::build(chain(65));
  ASSERT_FALSE(deep);
  EXPECT_EQ(text_of(deep.error()),
            "h064.svh:1:1: unsupported synthesis construct: include depth 65 exceeds native limit 64");

  std::string body;
  for (int i = 0; i < 4096; ++i) body += "`include \"h.svh\"\n";
  auto fits = IncludePlan::build({{"a.sv", body}, {"h.svh", ""}});
  ASSERT_TRUE(fits) << text_of(fits.error());
  body += "`include \"h.svh\"\n";
  auto over = IncludePlan::build({{"a.sv", body}, {"h.svh", ""}});
  ASSERT_FALSE(over);
  EXPECT_EQ(text_of(over.error()),
            "synthesis resource limit exceeded for include occurrence count in source `a.sv`: observed 4097, "
            "maximum 4096");
  // Two roots sharing a header: 2 * 2048 expansions fit, one more does not.
  std::string half;
  for (int i = 0; i < 2048; ++i) half += "`include \"m.svh\"\n";
  std::vector<SvSource> diamond = {{"a.sv", half}, {"b.sv", "`include \"m.svh\"\n"}, {"m.svh", "`include \"n.svh\"\n"},
                                   {"n.svh", ""}};
  auto fan = IncludePlan::build(diamond);
  ASSERT_FALSE(fan);
  EXPECT_EQ(text_of(fan.error()),
            "synthesis resource limit exceeded for include occurrence count in expanded include at `b.sv:1:1`: "
            "observed 4097, maximum 4096");
}

}  // namespace
}  // namespace quor_rtl_engine::synth

namespace quor_rtl_engine::synth {
namespace {

TEST(SynthIncludeLedger, ReadsObjectAndArrayForms) {
  auto id = quor_json::read<SynthIncludeSourceIdentityV0>(std::string_view("[\"a.sv\", \"00\"]"));
  ASSERT_TRUE(id);
  EXPECT_EQ(id->logical_path, "a.sv");
  auto reversed = quor_json::read<SynthIncludeSourceIdentityV0>(
      std::string_view("{\"content_sha256\":\"00\",\"logical_path\":\"a.sv\"}"));
  ASSERT_TRUE(reversed);
  EXPECT_EQ(*reversed, *id);
  auto short_form = quor_json::read<SynthIncludeSourceIdentityV0>(std::string_view("[\"a.sv\"]"));
  ASSERT_FALSE(short_form);
  EXPECT_NE(short_form.error().message.find("invalid length 1, expected struct SynthIncludeSourceIdentityV0 with 2 elements"),
            std::string::npos)
      << short_form.error().message;
  auto extra = quor_json::read<SynthIncludeSourceIdentityV0>(
      std::string_view("{\"logical_path\":\"a\",\"content_sha256\":\"b\",\"x\":1}"));
  ASSERT_FALSE(extra);
  EXPECT_NE(extra.error().message.find("unknown field `x`"), std::string::npos) << extra.error().message;

  SynthIncludeDependencyLedgerV0 ledger;
  ledger.roots.push_back({"top.sv", std::string(64, 'a')});
  ledger.dependencies.push_back({"top.sv", std::string(64, 'a'), 3, 1, "defs.svh", std::string(64, 'b')});
  auto back = quor_json::read<SynthIncludeDependencyLedgerV0>(ledger_compact_json(ledger));
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, ledger);
  EXPECT_EQ(ledger_indented_json(SynthIncludeDependencyLedgerV0{}),
            "{\n  \"schema\": \"rtl-synth-include-dependency-ledger-0\",\n  \"roots\": [],\n  \"dependencies\": []\n}");
}

}  // namespace
}  // namespace quor_rtl_engine::synth
