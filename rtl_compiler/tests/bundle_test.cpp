// The in-memory bundle entry: the names it refuses and in which order, how
// includes resolve among the bundle's own sources, the order of the units,
// and that the run is the file checker's run over the same text.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/testing/testing.hpp"
#include "rtl_compiler/bundle/bundle.hpp"
#include "base/json/writer.hpp"
#include "rtl_compiler/diag_json.hpp"

namespace {

namespace b = quor_rtl_compiler::bundle;
using quor_rtl_compiler::CheckOptions;
using quor_rtl_compiler::CheckResult;

b::SourceBundle make(std::vector<b::BundleSource> sources, std::vector<std::string> roots) {
  return b::SourceBundle{std::move(sources), std::move(roots), std::nullopt};
}

CheckOptions with_dirs(std::vector<std::string> dirs) {
  CheckOptions o;
  o.preproc.include_dirs = std::move(dirs);
  return o;
}

std::vector<std::string> root_paths(const CheckResult& r) {
  std::vector<std::string> out;
  for (auto u : r.units) out.push_back(r.source_map.file(r.source_map.unit(u).root_file).path);
  return out;
}

const std::string kModule = "module m; endmodule\n";

TEST(Bundle, RefusesInvalidBundlesInOrderOfDetection) {
  struct Case {
    std::string name;
    b::SourceBundle bundle;
    CheckOptions options;
    std::string message;
  };
  const std::string invalid = "invalid logical source path: ";
  const std::vector<Case> cases = {
      {"no roots", make({{"a.sv", kModule}, {"/abs.sv", ""}}, {}), {},
       "an in-memory source bundle needs at least one translation-unit root"},
      {"absolute", make({{"/abs.sv", ""}}, {"abs.sv"}), {}, invalid + "/abs.sv"},
      {"backslash first", make({{"\\win.sv", ""}}, {"win.sv"}), {}, invalid + "\\win.sv"},
      {"drive prefix", make({{"C:top.sv", ""}}, {"top.sv"}), {}, invalid + "C:top.sv"},
      {"empty name", make({{"", ""}}, {"top.sv"}), {}, invalid},
      {"lone dot", make({{".", ""}}, {"top.sv"}), {}, invalid + "."},
      {"parent first", make({{"../up.sv", ""}}, {"up.sv"}), {}, invalid + "../up.sv"},
      {"parent past the start", make({{"a/../../x.sv", ""}}, {"x.sv"}), {}, invalid + "a/../../x.sv"},
      // Sources are checked before roots.
      {"same key twice", make({{"a.sv", kModule}, {"./a.sv", kModule}}, {"../r.sv"}), {},
       "logical source path was supplied twice: a.sv"},
      {"same key spelled apart", make({{"rtl//a.sv", ""}, {"rtl/./a.sv/", ""}}, {"a.sv"}), {},
       "logical source path was supplied twice: rtl/a.sv"},
      {"invalid root", make({{"a.sv", kModule}}, {"../a.sv"}), {}, invalid + "../a.sv"},
      {"root twice", make({{"top.sv", kModule}}, {"top.sv", "./top.sv"}), {},
       "translation-unit root was supplied twice: top.sv"},
      {"root without source", make({{"top.sv", kModule}}, {"top.sv", "rtl//other.sv"}), {},
       "translation-unit root is not present in the source bundle: rtl/other.sv"},
      {"empty include dir", make({{"top.sv", kModule}}, {"top.sv"}), with_dirs({"inc", ""}), invalid},
      {"rooted include dir", make({{"top.sv", kModule}}, {"top.sv"}), with_dirs({"/inc"}), invalid + "/inc"},
      {"include dir above the bundle", make({{"top.sv", kModule}}, {"top.sv"}), with_dirs({".."}), invalid + ".."},
      // The including file is named by its key; the name is shown quoted.
      {"unresolved include", make({{"./rtl/top.sv", "`include \"missing.svh\"\n" + kModule}}, {"rtl/top.sv"}), {},
       "in-memory include \"missing.svh\" from rtl/top.sv could not be resolved"},
      {"first unresolved of several", make({{"top.sv", "`include <a\"b.svh>\n`include \"c.svh\"\n"}}, {"top.sv"}), {},
       "in-memory include \"a\\\"b.svh\" from top.sv could not be resolved"},
      {"unresolved inside an include",
       make({{"top.sv", "`include \"inc/h.svh\"\n"}, {"inc//h.svh", "`include \"gone.svh\"\n"}}, {"top.sv"}), {},
       "in-memory include \"gone.svh\" from inc/h.svh could not be resolved"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = b::check_bundle(c.bundle, c.options);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().display(), c.message);
    auto traced = b::check_bundle_with_preprocess_provenance(c.bundle, c.options);
    ASSERT_FALSE(traced);
    EXPECT_EQ(traced.error(), r.error());
  }
}

TEST(Bundle, ResolvesIncludesAmongItsOwnSources) {
  // A file of the same name on disk is never looked at.
  quor_testing::TempWorkspace ws;
  ws.write("gone.svh", "`define GONE 1\n");
  struct Case {
    std::string name;
    std::vector<b::BundleSource> sources;
    std::vector<std::string> dirs;
    std::string expect;  // the unit text after the include, or the refusal
  };
  const std::string top = "`include \"defs.svh\"\nwire [`W-1:0] w;\n";
  const std::vector<Case> cases = {
      {"beside the includer first",
       {{"rtl/top.sv", top}, {"rtl/defs.svh", "`define W 3\n"}, {"inc/defs.svh", "`define W 5\n"}},
       {"inc"}, "wire [3-1:0] w;"},
      {"then the include directories",
       {{"rtl/top.sv", top}, {"inc/defs.svh", "`define W 5\n"}, {"other/defs.svh", "`define W 7\n"}},
       {"other", "inc"}, "wire [7-1:0] w;"},
      {"the top level through a lone dot", {{"rtl/top.sv", top}, {"defs.svh", "`define W 9\n"}}, {"."},
       "wire [9-1:0] w;"},
      {"no directory, no top level", {{"rtl/top.sv", top}, {"defs.svh", "`define W 9\n"}}, {},
       "in-memory include \"defs.svh\" from rtl/top.sv could not be resolved"},
      {"not from the disk", {{"rtl/top.sv", "`include \"gone.svh\"\n"}}, {ws.path().substr(1)},
       "in-memory include \"gone.svh\" from rtl/top.sv could not be resolved"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = b::check_bundle(make(c.sources, {"rtl/top.sv"}), with_dirs(c.dirs));
    if (!r) {
      EXPECT_EQ(r.error().display(), c.expect);
      continue;
    }
    ASSERT_EQ(r->units.size(), 1u);
    EXPECT_NE(r->source_map.unit(r->units[0]).text.find(c.expect), std::string::npos)
        << r->source_map.unit(r->units[0]).text;
  }
}

TEST(Bundle, UnitsFollowTheLogicalKeysAndKeepTheirOwnMacros) {
  const std::vector<b::BundleSource> sources = {
      {"b.sv", "`define ONLY_B 1\nmodule b; endmodule\n"},
      {"a-b.sv", "module ab; endmodule\n"},
      {"a/b.sv", "module a_b; endmodule\n"},
      {"./a.sv", "`ifdef ONLY_B\nmodule leaked; endmodule\n`endif\nmodule a; endmodule\n"},
      {"unused.sv", "this is not SystemVerilog\n"},
  };
  auto r = b::check_bundle(make(sources, {"b.sv", "a.sv", "a-b.sv", "a/x/../b.sv"}), {});
  ASSERT_TRUE(r) << r.error().display();
  // Component order, not byte order: a/b.sv comes before a-b.sv (and the
  // component "a" before "a.sv").
  EXPECT_EQ(root_paths(*r), (std::vector<std::string>{"a/b.sv", "a-b.sv", "./a.sv", "b.sv"}));
  EXPECT_EQ(r->source_map.unit(r->units[2]).text.find("leaked"), std::string::npos);
  // Every source is loaded under the caller's spelling, the unused one too,
  // but only roots are compiled.
  EXPECT_EQ(r->source_map.files().size(), sources.size());
  EXPECT_TRUE(r->diagnostics.empty()) << r->diagnostics.front().message;
  EXPECT_FALSE(r->source_map.unit(r->units[0]).provenance);

  auto traced = b::check_bundle_with_preprocess_provenance(make(sources, {"b.sv", "a.sv"}), {});
  ASSERT_TRUE(traced);
  EXPECT_EQ(root_paths(*traced), (std::vector<std::string>{"./a.sv", "b.sv"}));
  EXPECT_TRUE(traced->source_map.unit(traced->units[0]).provenance);
}

// The bundle run is the checker's run over the same text: the same
// findings, coverage and hierarchy, however the roots are ordered.
TEST(Bundle, RunsTheCheckerPipelineWithTheHierarchy) {
  const std::vector<std::pair<std::string, std::string>> texts = {
      {"top.sv", "module top(input logic [7:0] a, output logic [3:0] y);\n  leaf u(.a(a), .y(y));\nendmodule\n"},
      {"leaf.sv", "module leaf(input logic [3:0] a, output logic [3:0] y);\n  assign y = a;\nendmodule\n"},
      {"bad.sv", "module bad;\n  wire w = ;\nendmodule\n"},
  };
  quor_testing::TempWorkspace ws;
  std::vector<std::string> files;
  b::SourceBundle bundle;
  for (const auto& [name, text] : texts) {
    ws.write(name, text);
    files.push_back(ws.file(name));
    // The same names without the leading "/", so that the texts compare.
    bundle.sources.push_back({ws.file(name).substr(1), text});
    bundle.roots.push_back(ws.file(name).substr(1));
  }
  std::sort(files.begin(), files.end());
  bundle.tops = std::vector<std::string>{"top"};
  auto from_files = quor_rtl_compiler::check_files_with_hierarchy_from_tops(files, {}, {"top"});
  ASSERT_TRUE(from_files);
  auto r = b::check_bundle(bundle, {});
  ASSERT_TRUE(r) << r.error().display();
  EXPECT_TRUE(r->has_errors());

  auto strip_root = [](std::string json) {
    for (std::size_t at; (at = json.find("\"/")) != std::string::npos;) json.erase(at + 1, 1);
    return json;
  };
  auto hierarchy_json = [](const CheckResult& c) {
    quor_json::StringSink sink;
    {
      quor_json::Writer w(sink, quor_json::Layout::Compact);
      quor_rtl_compiler::design::hierarchy::write_json(w, c.hierarchy.envelope());
    }
    return sink.out;
  };
  using quor_json::Layout;
  namespace dg = quor_rtl_compiler::diag;
  EXPECT_EQ(dg::envelope_json(r->envelope(), Layout::Compact),
            strip_root(dg::envelope_json(from_files->envelope(), Layout::Compact)));
  EXPECT_EQ(quor_rtl_compiler::coverage::envelope_json(r->coverage_envelope()),
            strip_root(quor_rtl_compiler::coverage::envelope_json(from_files->coverage_envelope())));
  EXPECT_EQ(hierarchy_json(*r), strip_root(hierarchy_json(*from_files)));
  ASSERT_EQ(r->hierarchy.roots.size(), 1u);
  EXPECT_EQ(r->hierarchy.roots[0].module, "top");
  EXPECT_EQ(r->hierarchy.roots[0].children.size(), 1u);

  // Without tops every module nobody instantiates is a top.
  bundle.tops.reset();
  auto all = b::check_bundle(bundle, {});
  ASSERT_TRUE(all);
  EXPECT_EQ(all->hierarchy.roots.size(), 2u);
}

// The snapshot entry is the provenance run with the run's semantic snapshot:
// every source is a file of it, the roots marked, an include not.
TEST(Bundle, SnapshotEntryAddsTheSemanticSnapshot) {
  b::SourceBundle bundle = make({{"rtl/top.sv", "`include \"w.svh\"\nmodule top; leaf u(); endmodule\n"},
                                 {"rtl/leaf.sv", "module leaf; endmodule\n"},
                                 {"rtl/w.svh", "`define W 1\n"}},
                                {"rtl/top.sv", "rtl/leaf.sv"});
  auto with = b::check_bundle_with_semantic_snapshot(bundle, {});
  ASSERT_TRUE(with) << with.error().display();
  auto plain = b::check_bundle(bundle, {});
  ASSERT_TRUE(plain);
  EXPECT_EQ(with->result.diagnostics.size(), plain->diagnostics.size());
  EXPECT_EQ(root_paths(with->result), root_paths(*plain));
  EXPECT_TRUE(with->result.source_map.unit(with->result.units[0]).provenance);

  std::vector<std::string> containers;
  for (const auto& c : with->snapshot.containers) containers.push_back(c.name);
  std::sort(containers.begin(), containers.end());
  EXPECT_EQ(containers, (std::vector<std::string>{"leaf", "top"}));
  std::vector<std::pair<std::string, bool>> files;
  for (const auto& f : with->snapshot.files) files.emplace_back(f.path, f.is_unit_root);
  EXPECT_EQ(files, (std::vector<std::pair<std::string, bool>>{{"rtl/leaf.sv", true}, {"rtl/top.sv", true},
                                                               {"rtl/w.svh", false}}));

  bundle.roots.clear();
  auto refused = b::check_bundle_with_semantic_snapshot(bundle, {});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, b::BundleError::Kind::MissingRoots);
}

}  // namespace
