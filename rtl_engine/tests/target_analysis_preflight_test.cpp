// Structural preflight around the compiler run: admission first, the bundle
// handed over in its own order, and the three products bound to the compact
// envelope bytes in a fixed order.
#include <gtest/gtest.h>

#include "base/hash/sha256.hpp"
#include "base/json/json.hpp"
#include "rtl_engine/target_analysis/preflight.hpp"

namespace {

using namespace quor_rtl_engine::target_analysis;

TargetAnalysisDirectRequestV1 request() {
  TargetAnalysisDirectRequestV1 r;
  r.schema = std::string(kRequestSchema);
  r.module = "top";
  r.top = "top";
  r.targets = {TargetAnalysisTargetIdV1::GenericAsic};
  r.primary_target = TargetAnalysisTargetIdV1::GenericAsic;
  r.tools = {TargetAnalysisToolIdV1::Schematic};
  r.toolchain_profile_id = "p";
  r.resources = {1, 268435456, 1000};
  r.deadline_unix_ms = 1;
  return r;
}

// Sources, include directories and defines deliberately out of byte order.
const std::string kBundle =
    R"({"schema":"rtl-source-bundle.v1",)"
    R"("sources":[{"path":"z/top.sv","text":"`include \"w.svh\"\nmodule top; endmodule\n"},)"
    R"({"path":"a/w.svh","text":"`define W 4\n"}],)"
    R"("roots":["z/top.sv"],"include_dirs":["z","a"],)"
    R"("defines":[{"name":"Z","value":"1"},{"name":"A"},{"name":"M","value":null}],"tops":["top"]})";

TEST(TargetAnalysisPreflight, PlansTheCompilerInputInBundleOrder) {
  auto plan = plan_structural_preflight(request(), kBundle);
  ASSERT_TRUE(plan) << plan.error().display();
  const auto& in = plan->input;
  ASSERT_EQ(in.sources.size(), 2u);
  EXPECT_EQ(in.sources[0].first, "z/top.sv");
  EXPECT_EQ(in.sources[1], (std::pair<std::string, std::string>{"a/w.svh", "`define W 4\n"}));
  EXPECT_EQ(in.roots, std::vector<std::string>{"z/top.sv"});
  EXPECT_EQ(in.tops, std::optional<std::vector<std::string>>(std::vector<std::string>{"top"}));
  EXPECT_EQ(in.include_dirs, (std::vector<std::string>{"z", "a"}));
  using Define = std::pair<std::string, std::optional<std::string>>;
  EXPECT_EQ(in.defines, (std::vector<Define>{{"Z", "1"}, {"A", std::nullopt}, {"M", std::nullopt}}));
  EXPECT_EQ(in.max_output_bytes, 67108864u);
  EXPECT_EQ(in.max_macro_depth, 64u);
  EXPECT_EQ(in.max_include_depth, 32u);
  EXPECT_TRUE(in.withhold_unknown_confidence);

  // The plan's admission is the admission of the same request and bytes.
  auto admission = admit_target_analysis_direct_v1(request(), kBundle);
  ASSERT_TRUE(admission);
  EXPECT_EQ(plan->admission, *admission);

  auto refused = request();
  refused.tools.clear();
  auto no_plan = plan_structural_preflight(refused, kBundle);
  ASSERT_FALSE(no_plan);
  EXPECT_EQ(no_plan.error().display(),
            "target Analysis request is invalid: target/tool selection is empty, duplicated, or inconsistent");
}

TEST(TargetAnalysisPreflight, AssemblesProductsInTheirFixedOrder) {
  auto admission = admit_target_analysis_direct_v1(request(), kBundle);
  ASSERT_TRUE(admission);
  const StructuralEnvelopes envelopes{R"({"schema":"quor-sv-diagnostics.v1","findings":[]})",
                                      R"({"schema":"quor-sv-coverage.v2","summary":{"z":0,"a":1}})",
                                      R"({"schema":"quor-sv-hierarchy.v1","tops":["top"]})"};
  auto result = assemble_direct_result(*admission, envelopes);
  ASSERT_TRUE(result) << result.error().display();
  const std::string text = quor_json::to_compact(*result);
  const std::string head = R"({"schema":"tessavirn.rtl.target-analysis-direct-result.v1","admission":)";
  ASSERT_TRUE(text.starts_with(head + quor_json::to_compact(*admission) + R"(,"diagnostics":)")) << text;
  auto product = [](std::string_view role, std::string_view schema, const std::string& bytes, std::string_view sorted) {
    return R"({"schema":"tessavirn.rtl.target-analysis-structural-product.v1","role":")" + std::string(role) +
           R"(","artifactSchema":")" + std::string(schema) + R"(","contentSha256":")" +
           quor_base::hash::sha256_hex(bytes) + R"(","sizeBytes":)" + std::to_string(bytes.size()) +
           R"(,"numericPolicyId":"rtl-compiler-structural-exact.v1","payload":)" + std::string(sorted) + "}";
  };
  EXPECT_EQ(text.substr(head.size() + quor_json::to_compact(*admission).size()),
            R"(,"diagnostics":)" +
                product("diagnostics", "quor-sv-diagnostics.v1", envelopes.diagnostics,
                        R"({"findings":[],"schema":"quor-sv-diagnostics.v1"})") +
                R"(,"coverage":)" +
                product("coverage", "quor-sv-coverage.v2", envelopes.coverage,
                        R"({"schema":"quor-sv-coverage.v2","summary":{"a":1,"z":0}})") +
                R"(,"hierarchy":)" +
                product("hierarchy", "quor-sv-hierarchy.v1", envelopes.hierarchy,
                        R"({"schema":"quor-sv-hierarchy.v1","tops":["top"]})") +
                "}");

  auto broken = assemble_direct_result(*admission, StructuralEnvelopes{envelopes.diagnostics, "[", "{}"});
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error().display(), "target Analysis structural product serialization failed");
}

}  // namespace
