// Target analysis in the library: the request's compact form that names it,
// every admission bound with its exact message, the source bundle's reading
// forms, the logical path rule and the fixed documents.
#include <gtest/gtest.h>

#include <functional>

#include "base/hash/sha256.hpp"
#include "base/json/json.hpp"
#include "rtl_engine/target_analysis/admission.hpp"
#include "rtl_engine/target_analysis/preflight.hpp"

namespace {

using namespace quor_rtl_engine::target_analysis;
using quor_base::hash::sha256_hex;
using Target = TargetAnalysisTargetIdV1;
using Tool = TargetAnalysisToolIdV1;

TargetAnalysisDirectRequestV1 base_request() {
  TargetAnalysisDirectRequestV1 r;
  r.schema = std::string(kRequestSchema);
  r.module = "top";
  r.top = "top";
  r.targets = {Target::Sky130Asic, Target::GenericAsic};
  r.primary_target = Target::GenericAsic;
  r.tools = {Tool::Timing, Tool::Ppa};
  r.report_detail_level = TargetAnalysisReportDetailV1::Standard;
  r.cell_decomposition = true;
  r.toolchain_profile_id = "open.pdk:v1_a-b";
  r.resources = {4, 1073741824, 60000};
  r.deadline_unix_ms = 1700000000000;
  return r;
}

TargetAnalysisSourceBundleV1 base_bundle() {
  TargetAnalysisSourceBundleV1 b;
  b.schema = std::string(kSourceBundleSchema);
  b.sources = {{"rtl/top.sv", "`include \"defs.svh\"\nmodule top(input a, output y);\n  assign y = a;\nendmodule\n"},
               {"rtl/inc/defs.svh", "`define W 1\n"}};
  b.roots = {"rtl/top.sv"};
  b.include_dirs = {"rtl/inc"};
  b.defines = {{"SYNTH", std::nullopt}, {"WIDTH", "8"}};
  b.tops = std::vector<std::string>{"top"};
  return b;
}

std::string admit_error(TargetAnalysisDirectRequestV1 r, std::string_view bytes) {
  auto a = admit_target_analysis_direct_v1(std::move(r), bytes);
  return a ? "admitted" : a.error().display();
}

TEST(TargetAnalysisAdmission, AdmitsAndNamesRequestBundleAndProfile) {
  const std::string bytes = quor_json::to_compact(base_bundle());
  auto a = admit_target_analysis_direct_v1(base_request(), bytes);
  ASSERT_TRUE(a) << a.error().display();
  // The request digest covers this exact text: key order, id spellings,
  // nested resources, deadline last.
  const std::string request_text =
      R"({"schema":"tessavirn.rtl.target-analysis-direct-preflight.v1","module":"top","top":"top",)"
      R"("targets":["sky130-asic","generic-asic"],"primaryTarget":"generic-asic","tools":["timing","ppa"],)"
      R"("reportDetailLevel":"standard","cellDecomposition":true,"toolchainProfileId":"open.pdk:v1_a-b",)"
      R"("resources":{"cpuSlots":4,"memoryBytes":1073741824,"maxWallTimeMs":60000},"deadlineUnixMs":1700000000000})";
  EXPECT_EQ(quor_json::to_compact(base_request()), request_text);
  EXPECT_EQ(a->request_sha256, sha256_hex(request_text));
  EXPECT_EQ(a->source_bundle_sha256, sha256_hex(bytes));
  EXPECT_EQ(a->profile_selection_sha256,
            sha256_hex(R"({"schema":"tessavirn.rtl.target-analysis-profile-selection.v1","profileId":"open.pdk:v1_a-b"})"));
  const std::string printed = quor_json::to_compact(*a);
  EXPECT_EQ(printed.substr(printed.find(R"("toolchainProfileId")")),
            R"("toolchainProfileId":"open.pdk:v1_a-b","toolchainManifestSha256":null,"module":"top","top":"top",)"
            R"("targets":["sky130-asic","generic-asic"],"primaryTarget":"generic-asic","tools":["timing","ppa"],)"
            R"("reportDetailLevel":"standard","cellDecomposition":true,)"
            R"("resources":{"cpuSlots":4,"memoryBytes":1073741824,"maxWallTimeMs":60000},)"
            R"("deadlineUnixMs":1700000000000,"structuralPreflightAvailable":true,"executionAvailable":false,)"
            R"("submitAvailable":false,"executionReadinessReasons":["rtl.target_analysis.host_port.not_attested",)"
            R"("rtl.target_analysis.profile_manifest.not_verified","rtl.target_analysis.artifact_publisher.not_attested",)"
            R"("rtl.target_analysis.submit.disabled"]})");

  // Whitespace is part of the bundle's identity; target order of the request's.
  auto spaced = admit_target_analysis_direct_v1(base_request(), bytes + "\n");
  ASSERT_TRUE(spaced);
  EXPECT_NE(spaced->source_bundle_sha256, a->source_bundle_sha256);
  auto swapped = base_request();
  std::swap(swapped.targets[0], swapped.targets[1]);
  auto reordered = admit_target_analysis_direct_v1(swapped, bytes);
  ASSERT_TRUE(reordered);
  EXPECT_NE(reordered->request_sha256, a->request_sha256);
}

TEST(TargetAnalysisAdmission, RefusesWithTheFirstFailingRule) {
  using Mutate = std::function<void(TargetAnalysisDirectRequestV1&, TargetAnalysisSourceBundleV1&)>;
  const std::string req = "target Analysis request is invalid: ";
  const std::string bun = "target Analysis source bundle is invalid: ";
  const std::string ident = req + "module and top must be bounded SystemVerilog identifiers";
  const std::string selection = req + "target/tool selection is empty, duplicated, or inconsistent";
  const std::string profile = req + "profile id must be bounded safe ASCII";
  const std::string scalar = req + "resource or deadline scalar is outside the supported bound";
  const std::string cardinality = bun + "source/root/include/define/top cardinality is invalid";
  const std::string source = bun + "source path or source byte bound is invalid";
  const std::string bounded = bun + "source bundle contains an invalid bounded field";
  struct Case {
    std::string name;
    Mutate mutate;
    std::string expected;
  };
  auto sources = [](std::size_t n) {
    std::vector<TargetAnalysisSourceV1> s;
    for (std::size_t i = 0; i < n; ++i) s.push_back({"s" + std::to_string(i) + ".sv", ""});
    return s;
  };
  const std::vector<Case> cases = {
      {"baseline", [](auto&, auto&) {}, "admitted"},
      {"request schema", [](auto& r, auto& b) { r.schema = "x"; b.schema = "y"; },
       req + "request schema is unsupported"},
      {"module with $ and top with _", [](auto& r, auto& b) { r.module = "m$1"; r.top = "_t"; b.tops = {{"_t"}}; },
       "admitted"},
      {"module begins with a digit", [](auto& r, auto&) { r.module = "1m"; }, ident},
      {"top with a dash", [](auto& r, auto&) { r.top = "a-b"; }, ident},
      {"empty module", [](auto& r, auto&) { r.module = ""; }, ident},
      {"module of 256 bytes", [](auto& r, auto&) { r.module = std::string(256, 'm'); }, "admitted"},
      {"module of 257 bytes", [](auto& r, auto&) { r.module = std::string(257, 'm'); }, ident},
      {"primary not listed", [](auto& r, auto&) { r.targets = {Target::Kv260Fpga, Target::Xc7Fpga}; }, selection},
      {"five targets", [](auto& r, auto&) {
         r.targets = {Target::GenericAsic, Target::Sky130Asic, Target::Kv260Fpga, Target::Xc7Fpga, Target::Xc7Fpga};
       }, selection},
      {"repeated target", [](auto& r, auto&) { r.targets = {Target::GenericAsic, Target::GenericAsic}; }, selection},
      {"no tools", [](auto& r, auto&) { r.tools.clear(); }, selection},
      {"repeated tool", [](auto& r, auto&) { r.tools = {Tool::Perf, Tool::Waveform, Tool::Perf}; }, selection},
      {"profile with a space", [](auto& r, auto&) { r.toolchain_profile_id = "a b"; }, profile},
      {"profile with a slash", [](auto& r, auto&) { r.toolchain_profile_id = "a/b"; }, profile},
      {"profile of 129 bytes", [](auto& r, auto&) { r.toolchain_profile_id = std::string(129, 'p'); }, profile},
      {"cpu 0", [](auto& r, auto&) { r.resources.cpu_slots = 0; }, scalar},
      {"cpu 1", [](auto& r, auto&) { r.resources.cpu_slots = 1; }, "admitted"},
      {"cpu 32", [](auto& r, auto&) { r.resources.cpu_slots = 32; }, "admitted"},
      {"cpu 33", [](auto& r, auto&) { r.resources.cpu_slots = 33; }, scalar},
      {"memory 268435455", [](auto& r, auto&) { r.resources.memory_bytes = 268435455; }, scalar},
      {"memory 268435456", [](auto& r, auto&) { r.resources.memory_bytes = 268435456; }, "admitted"},
      {"memory 68719476736", [](auto& r, auto&) { r.resources.memory_bytes = 68719476736; }, "admitted"},
      {"memory 68719476737", [](auto& r, auto&) { r.resources.memory_bytes = 68719476737; }, scalar},
      {"wall 999", [](auto& r, auto&) { r.resources.max_wall_time_ms = 999; }, scalar},
      {"wall 1000", [](auto& r, auto&) { r.resources.max_wall_time_ms = 1000; }, "admitted"},
      {"wall 86400000", [](auto& r, auto&) { r.resources.max_wall_time_ms = 86400000; }, "admitted"},
      {"wall 86400001", [](auto& r, auto&) { r.resources.max_wall_time_ms = 86400001; }, scalar},
      {"deadline 0", [](auto& r, auto&) { r.deadline_unix_ms = 0; }, scalar},
      {"deadline 1", [](auto& r, auto&) { r.deadline_unix_ms = 1; }, "admitted"},
      // The request is judged before the bundle.
      {"request and bundle both bad", [](auto& r, auto& b) { r.deadline_unix_ms = 0; b.schema = "x"; }, scalar},
      {"bundle schema", [](auto&, auto& b) { b.schema = "rtl-source-bundle.v2"; },
       bun + "source bundle schema is unsupported"},
      {"no tops", [](auto&, auto& b) { b.tops.reset(); }, cardinality},
      {"two tops", [](auto&, auto& b) { b.tops = {{"top", "top"}}; }, cardinality},
      {"top differs in case", [](auto&, auto& b) { b.tops = {{"Top"}}; }, cardinality},
      {"no roots", [](auto&, auto& b) { b.roots.clear(); }, cardinality},
      {"no sources", [](auto&, auto& b) { b.sources.clear(); }, cardinality},
      {"128 sources", [&](auto&, auto& b) { b.sources = sources(128); }, "admitted"},
      {"129 sources", [&](auto&, auto& b) { b.sources = sources(129); }, cardinality},
      {"129 include dirs", [](auto&, auto& b) { b.include_dirs.assign(129, "inc"); }, cardinality},
      {"256 defines", [](auto&, auto& b) { b.defines.assign(256, {"D", std::nullopt}); }, "admitted"},
      {"257 defines", [](auto&, auto& b) { b.defines.assign(257, {"D", std::nullopt}); }, cardinality},
      {"drive-letter source path", [](auto&, auto& b) { b.sources[0].path = "C:/top.sv"; }, "admitted"},
      {"absolute source path", [](auto&, auto& b) { b.sources[0].path = "/top.sv"; }, source},
      {"doubled slash", [](auto&, auto& b) { b.sources[0].path = "rtl//top.sv"; }, source},
      {"dot-dot piece", [](auto&, auto& b) { b.sources[0].path = "rtl/../top.sv"; }, source},
      {"same path twice", [](auto&, auto& b) { b.sources[1].path = b.sources[0].path; }, source},
      {"paths differing in case", [](auto&, auto& b) { b.sources[1].path = "RTL/top.sv"; }, "admitted"},
      {"text of 4194304 bytes", [](auto&, auto& b) { b.sources[1].text.assign(4194304, ' '); }, "admitted"},
      {"text of 4194305 bytes", [](auto&, auto& b) { b.sources[1].text.assign(4194305, ' '); }, source},
      {"root with a tab", [](auto&, auto& b) { b.roots = {"rtl/\ttop.sv"}; }, bounded},
      {"root naming no source", [](auto&, auto& b) { b.roots = {"elsewhere.sv", "elsewhere.sv"}; }, "admitted"},
      {"include dir with a trailing slash", [](auto&, auto& b) { b.include_dirs = {"rtl/"}; }, bounded},
      {"define named with a digit first", [](auto&, auto& b) { b.defines[0].name = "1X"; }, bounded},
      {"define names _x and a$b1", [](auto&, auto& b) { b.defines = {{"_x", "v"}, {"a$b1", {}}}; }, "admitted"},
      {"define value of 4096 bytes", [](auto&, auto& b) { b.defines[1].value = std::string(4096, '\n'); }, "admitted"},
      {"define value of 4097 bytes", [](auto&, auto& b) { b.defines[1].value = std::string(4097, 'v'); }, bounded},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = base_request();
    auto b = base_bundle();
    c.mutate(r, b);
    EXPECT_EQ(admit_error(std::move(r), quor_json::to_compact(b)), c.expected);
  }
}

TEST(TargetAnalysisAdmission, BundleTextBoundsAndReaderFailures) {
  // The size guard comes before everything, even a bad request.
  std::string oversized(kMaxStdinBytes + 1, ' ');
  EXPECT_EQ(admit_error(base_request(), oversized), "target Analysis stdin exceeds the bounded source-bundle limit");
  // Exactly at the bound, spaces are a reader failure, not a size failure.
  EXPECT_EQ(admit_error(base_request(), std::string(kMaxStdinBytes, ' ')),
            "target Analysis source-bundle JSON is malformed");
  auto bad_request = base_request();
  bad_request.module = "";
  EXPECT_EQ(admit_error(bad_request, oversized), "target Analysis stdin exceeds the bounded source-bundle limit");

  // Escaped text counts its unescaped bytes: 2 per "é", not 6.
  auto b = base_bundle();
  b.sources[1].text.clear();
  std::string json = quor_json::to_compact(b);
  std::string escaped;
  for (int i = 0; i < 2097152; ++i) escaped += "\\u00e9";
  json.replace(json.find(R"("text":"")") + 8, 0, escaped);
  EXPECT_EQ(admit_error(base_request(), json), "admitted");
}

TEST(TargetAnalysisSourceBundle, ReadsObjectAndArrayForms) {
  const std::string object =
      R"({"tops":["top"],"roots":["a.sv"],"schema":"rtl-source-bundle.v1","sources":[{"text":"x","path":"a.sv"}]})";
  auto from_object = TargetAnalysisSourceBundleV1::read_json(object);
  ASSERT_TRUE(from_object) << from_object.error().describe();
  EXPECT_TRUE(from_object->include_dirs.empty());
  EXPECT_TRUE(from_object->defines.empty());
  struct Case {
    std::string name;
    std::string text;
    bool read;
  };
  const std::vector<Case> cases = {
      {"six-element array", R"(["rtl-source-bundle.v1",[["a.sv","x"]],["a.sv"],[],[],["top"]])", true},
      {"three-element array", R"(["rtl-source-bundle.v1",[["a.sv","x"]],["a.sv"]])", true},
      {"two-element array", R"(["rtl-source-bundle.v1",[["a.sv","x"]]])", false},
      {"seven-element array", R"(["rtl-source-bundle.v1",[["a.sv","x"]],["a.sv"],[],[],["top"],[]])", false},
      {"null tops", R"({"schema":"s","sources":[],"roots":[],"tops":null})", true},
      {"null include_dirs", R"({"schema":"s","sources":[],"roots":[],"include_dirs":null})", false},
      {"define as one-element array", R"({"schema":"s","sources":[],"roots":[],"defines":[["D"]]})", true},
      {"define with null value", R"({"schema":"s","sources":[],"roots":[],"defines":[{"name":"D","value":null}]})", true},
      {"key spelt Sources", R"({"schema":"s","Sources":[],"roots":[]})", false},
      {"key includeDirs", R"({"schema":"s","sources":[],"roots":[],"includeDirs":[]})", false},
      {"repeated key", R"({"schema":"s","sources":[],"roots":[],"roots":[]})", false},
      {"missing roots", R"({"schema":"s","sources":[]})", false},
      {"source without text", R"({"schema":"s","sources":[{"path":"a"}],"roots":[]})", false},
      {"trailing whitespace", std::string(R"({"schema":"s","sources":[],"roots":[]})") + " \n\t\r", true},
      {"trailing value", R"({"schema":"s","sources":[],"roots":[]} {})", false},
      {"leading byte-order mark", "\xEF\xBB\xBF" R"({"schema":"s","sources":[],"roots":[]})", false},
      {"string instead of object", R"("rtl-source-bundle.v1")", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = TargetAnalysisSourceBundleV1::read_json(c.text);
    EXPECT_EQ(r.has_value(), c.read) << (r ? "" : r.error().describe());
  }
  auto six = TargetAnalysisSourceBundleV1::read_json(cases[0].text);
  ASSERT_TRUE(six);
  EXPECT_EQ(*six, *from_object);
  auto three = TargetAnalysisSourceBundleV1::read_json(cases[1].text);
  ASSERT_TRUE(three);
  EXPECT_FALSE(three->tops.has_value());
  // A define read without a value stays without one.
  auto define = TargetAnalysisSourceBundleV1::read_json(cases[6].text);
  ASSERT_TRUE(define && define->defines.size() == 1);
  EXPECT_FALSE(define->defines[0].value.has_value());
}

TEST(TargetAnalysisLogicalPath, FollowsThePathRule) {
  struct Case {
    std::string path;
    bool ok;
  };
  const std::vector<Case> cases = {
      {"a/b.sv", true},         {"r\xC3\xA9pertoire/f.sv", true}, {"with space.sv", true},
      {"C:/x.sv", true},        {".hidden/a..b", true},             {std::string(1024, 'a'), true},
      {std::string(1025, 'a'), false}, {"", false},                 {"/abs.sv", false},
      {"a//b.sv", false},       {"a/", false},                      {"./a.sv", false},
      {"a/../b.sv", false},     {"a\\b.sv", false},                 {"a\tb.sv", false},
      {"a\x7F" "b", false},     {"a\xC2\x85" "b", false},           {"a\xC2\xA0" "b", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.substr(0, 40));
    EXPECT_EQ(logical_path(c.path), c.ok);
  }
}

TEST(TargetAnalysisVocabulary, MatchesIdsWholeAndCaseSensitively) {
  EXPECT_EQ(parse_target_id("xc7-fpga").value(), Target::Xc7Fpga);
  EXPECT_EQ(parse_tool_id("evidence").value(), Tool::Evidence);
  EXPECT_EQ(parse_report_detail("detailed").value(), TargetAnalysisReportDetailV1::Detailed);
  const std::string prefix = "target Analysis request is invalid: ";
  EXPECT_EQ(parse_target_id("XC7-FPGA").error().display(), prefix + "target id is not allowlisted");
  EXPECT_EQ(parse_target_id(" xc7-fpga").error().display(), prefix + "target id is not allowlisted");
  EXPECT_EQ(parse_tool_id("timing ").error().display(), prefix + "tool id is not allowlisted");
  EXPECT_EQ(parse_report_detail("Brief").error().display(),
            prefix + "report detail must be brief, standard, or detailed");
}

TEST(TargetAnalysisDocuments, ReadinessDigestsTheFixedStageContract) {
  const std::string contract = R"(["elaborate","synth","timing","power","report"])";
  ASSERT_EQ(contract.size(), 47u);
  EXPECT_EQ(fixed_stage_contract_json(), contract);
  auto r = target_analysis_execution_readiness_v1();
  EXPECT_EQ(r.attestation_digests.fixed_stage_contract_sha256, sha256_hex(contract));
  EXPECT_EQ(quor_json::to_compact(r.attestation_digests),
            R"({"fixedStageContractSha256":")" + sha256_hex(contract) +
                R"(","readinessAttestationSha256":null,"configSha256":null,"delegatedRootAttestationSha256":null,)"
                R"("profileCatalogSha256":null,"pinnedTrustRootSha256":null})");
  EXPECT_FALSE(r.executable);
  auto c = target_analysis_capabilities_v1();
  EXPECT_EQ(quor_json::to_compact(c.targets), R"(["generic-asic","sky130-asic","kv260-fpga","xc7-fpga"])");
  EXPECT_EQ(quor_json::to_compact(c.tools),
            R"(["waveform","schematic","roofline","perf","timing","ppa","evidence"])");
}

TEST(TargetAnalysisProducts, BindTheCompactBytesAndSortThePayload) {
  const std::string compact = R"({"schema":"quor-sv-diagnostics.v1","files":[],"b":{"z":1,"a":[true,null]}})";
  auto p = structural_product("diagnostics", kDiagnosticsArtifactSchema, compact);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->content_sha256, sha256_hex(compact));
  EXPECT_EQ(p->size_bytes, compact.size());
  EXPECT_EQ(quor_json::to_compact(*p),
            R"({"schema":"tessavirn.rtl.target-analysis-structural-product.v1","role":"diagnostics",)"
            R"("artifactSchema":"quor-sv-diagnostics.v1","contentSha256":")" + sha256_hex(compact) +
                R"(","sizeBytes":)" + std::to_string(compact.size()) +
                R"(,"numericPolicyId":"rtl-compiler-structural-exact.v1",)"
                R"("payload":{"b":{"a":[true,null],"z":1},"files":[],"schema":"quor-sv-diagnostics.v1"}})");
  auto broken = structural_product("coverage", kCoverageArtifactSchema, "{");
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error().display(), "target Analysis structural product serialization failed");
}

}  // namespace
