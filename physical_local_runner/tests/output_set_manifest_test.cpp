#include "physical_local_runner/output_set_manifest.hpp"

#include <gtest/gtest.h>

#include <string>

namespace pr = quor_physical_local_runner;

namespace {

const std::string kEntry =
    R"({"artifact_id":"physical-layout-ir","role":"layout_ir","artifact_schema":"layout-ir-0","sha256":"ab",)"
    R"("size_bytes":12,"file_name":"layout-ir.json"})";
const std::string kManifest = R"({"schema":"tessavirn.physical.local-output-set.v0","job_sha256":"j",)"
                              R"("operation_contract_id":"physical-implementation-request.v0",)"
                              R"("numeric_policy_id":"p","runner_version":"0.1.0-source-unqualified","outputs":[)" +
                              kEntry + "]}";

}  // namespace

TEST(OutputSetManifest, ReadsObjectsAndArraysStrictly) {
  auto m = quor_json::read<pr::PhysicalLocalOutputSetManifestV0>(kManifest);
  ASSERT_TRUE(m);
  EXPECT_EQ(quor_json::to_compact(*m), kManifest);
  auto a = quor_json::read<pr::PhysicalLocalOutputSetManifestV0>(
      R"(["tessavirn.physical.local-output-set.v0","j","physical-implementation-request.v0","p",)"
      R"("0.1.0-source-unqualified",[["physical-layout-ir","layout_ir","layout-ir-0","ab",12,"layout-ir.json"]]])");
  ASSERT_TRUE(a);
  EXPECT_EQ(*a, *m);
  auto unknown = quor_json::read<pr::PhysicalLocalOutputSetManifestV0>(R"({"extra":1})");
  EXPECT_EQ(unknown.error().message,
            "unknown field `extra`, expected one of `schema`, `job_sha256`, `operation_contract_id`, "
            "`numeric_policy_id`, `runner_version`, `outputs`");
  std::string missing = kManifest;
  missing.erase(missing.find(R"("runner_version")"), std::string(R"("runner_version":"0.1.0-source-unqualified",)").size());
  EXPECT_EQ(quor_json::read<pr::PhysicalLocalOutputSetManifestV0>(missing).error().message,
            "missing field `runner_version`");
  EXPECT_EQ(quor_json::read<pr::PhysicalLocalOutputSetManifestV0>(R"(["a","b","c","d","e"])").error().message,
            "invalid length 5, expected struct PhysicalLocalOutputSetManifestV0 with 6 elements");
  EXPECT_EQ(quor_json::read<pr::PhysicalLocalOutputSetManifestV0>(
                R"(["a","b","c","d","e",[["a","b","c","d",-1,"f"]]])")
                .error()
                .message,
            "invalid value: integer `-1`, expected u64");
}
