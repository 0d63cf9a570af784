// The hierarchy document and text tree, byte for byte.
#include <gtest/gtest.h>

#include <limits>

#include "base/json/writer.hpp"
#include "rtl_compiler/design/hierarchy.hpp"

namespace {

namespace h = quor_rtl_compiler::design::hierarchy;
using quor_rtl_compiler::design::Suppression;

struct StringOut final : h::TextOut {
  std::string text;
  std::expected<void, quor_base::OsError> write(std::string_view bytes) override {
    text += bytes;
    return {};
  }
};

// Fails from the n-th write on.
struct FailingOut final : h::TextOut {
  int left;
  std::string text;
  explicit FailingOut(int n) : left(n) {}
  std::expected<void, quor_base::OsError> write(std::string_view bytes) override {
    if (left-- <= 0) return std::unexpected(quor_base::OsError{32});
    text += bytes;
    return {};
  }
};

std::string text_of(const h::HierarchyReport& r) {
  StringOut out;
  EXPECT_TRUE(h::write_text(out, r).has_value());
  return out.text;
}

std::string json_of(const h::HierarchyReport& r, quor_json::Layout layout) {
  quor_json::StringSink sink;
  {
    quor_json::Writer w(sink, layout);
    h::write_json(w, r.envelope());
  }
  return sink.out;
}

constexpr quor_base::num::i128 kMin = std::numeric_limits<quor_base::num::i128>::min();

// top with one child a holding b at depth 2, with a scalar and a structure override.
h::HierarchyReport sample() {
  h::HierarchyNode b;
  b.path = "top.a.b";
  b.module = "sub";
  b.instance = "b";
  b.parameters = {h::HierarchyParam{"W", 8, {}}, h::HierarchyParam{"CFG", std::nullopt, {{"lo", kMin}, {"hi", 3}}}};
  b.ports = {h::HierarchyPort{"d", 8, false}, h::HierarchyPort{"bus", std::nullopt, true}};
  h::HierarchyNode a;
  a.path = "top.a";
  a.module = "mid";
  a.instance = "a";
  a.children = {b};
  h::HierarchyNode top;
  top.path = "top";
  top.module = "top";
  top.children = {a};
  top.gaps = {Suppression::with_detail("hierarchy-path-collision", "top.u1")};
  h::HierarchyReport r;
  r.computed = true;
  r.global_gaps = {Suppression::with_detail("hierarchy-node-budget", "top2"), Suppression::plain("hierarchy-source-invalid")};
  r.roots = {top, h::root_gap_node("t", Suppression::plain("instantiated-module-not-given"))};
  return r;
}

TEST(HierarchyReport, TextTree) {
  struct Case {
    const char* name;
    h::HierarchyReport report;
    const char* expected;
  };
  h::HierarchyReport built_empty;
  built_empty.computed = true;
  const Case cases[] = {
      {"never built", h::HierarchyReport{}, "hierarchy not computed\n"},
      {"built without tops", built_empty, ""},
      {"nodes, parameters and gaps", sample(),
       "! hierarchy-node-budget: top2\n"
       "! hierarchy-source-invalid\n"
       "top : top\n"
       "  ! hierarchy-path-collision: top.u1\n"
       "  top.a : mid\n"
       "    top.a.b : sub #(W=8, CFG=<struct>)\n"
       "t : t\n"
       "  ! instantiated-module-not-given\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(text_of(c.report), c.expected);
  }
}

TEST(HierarchyReport, TextShowsTheSmallestValueInFull) {
  h::HierarchyNode n;
  n.path = "m";
  n.module = "m";
  n.parameters = {h::HierarchyParam{"P", kMin, {}}};
  StringOut out;
  ASSERT_TRUE(h::write_node(out, n, 1).has_value());
  EXPECT_EQ(out.text, "  m : m #(P=-170141183460469231731687303715884105728)\n");
}

TEST(HierarchyReport, TextStopsAtTheFirstOutputError) {
  FailingOut out(2);
  const auto r = h::write_text(out, sample());
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().code, 32);
  EXPECT_EQ(out.text,
            "! hierarchy-node-budget: top2\n! hierarchy-source-invalid\n"
            "top : top\n  ! hierarchy-path-collision: top.u1\n");
}

TEST(HierarchyReport, CompactDocument) {
  h::HierarchyReport never;
  EXPECT_EQ(json_of(never, quor_json::Layout::Compact),
            R"({"schema":"quor-sv-hierarchy.v1","tool":{"name":"quor-rtlc","version":"0.1.0"},)"
            R"("hierarchy":{"computed":false,"global_gaps":[],"roots":[]}})");
  EXPECT_EQ(json_of(sample(), quor_json::Layout::Compact),
            R"({"schema":"quor-sv-hierarchy.v1","tool":{"name":"quor-rtlc","version":"0.1.0"},"hierarchy":{)"
            R"("computed":true,"global_gaps":[{"reason":"hierarchy-node-budget","detail":"top2"},)"
            R"({"reason":"hierarchy-source-invalid"}],"roots":[)"
            R"({"path":"top","module":"top","instance":null,"parameters":[],"ports":[],"children":[)"
            R"({"path":"top.a","module":"mid","instance":"a","parameters":[],"ports":[],"children":[)"
            R"({"path":"top.a.b","module":"sub","instance":"b","parameters":[)"
            R"({"name":"W","scalar":8,"struct_members":[]},)"
            R"({"name":"CFG","scalar":null,"struct_members":[["lo",-170141183460469231731687303715884105728],["hi",3]]}],)"
            R"("ports":[{"name":"d","width":8,"sizeless":false},{"name":"bus","width":null,"sizeless":true}],)"
            R"("children":[],"gaps":[]}],"gaps":[]}],)"
            R"("gaps":[{"reason":"hierarchy-path-collision","detail":"top.u1"}]},)"
            R"({"path":"t","module":"t","instance":null,"parameters":[],"ports":[],"children":[],)"
            R"("gaps":[{"reason":"instantiated-module-not-given"}]}]}})");
}

TEST(HierarchyReport, IndentedDocumentPutsEveryValueOnItsOwnLine) {
  h::HierarchyNode n;
  n.path = "t";
  n.module = "t";
  n.parameters = {h::HierarchyParam{"C", std::nullopt, {{"a", 1}}}};
  h::HierarchyReport r;
  r.computed = true;
  r.roots = {n};
  EXPECT_EQ(json_of(r, quor_json::Layout::Indented),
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
            "        \"path\": \"t\",\n"
            "        \"module\": \"t\",\n"
            "        \"instance\": null,\n"
            "        \"parameters\": [\n"
            "          {\n"
            "            \"name\": \"C\",\n"
            "            \"scalar\": null,\n"
            "            \"struct_members\": [\n"
            "              [\n"
            "                \"a\",\n"
            "                1\n"
            "              ]\n"
            "            ]\n"
            "          }\n"
            "        ],\n"
            "        \"ports\": [],\n"
            "        \"children\": [],\n"
            "        \"gaps\": []\n"
            "      }\n"
            "    ]\n"
            "  }\n"
            "}");
}

}  // namespace
