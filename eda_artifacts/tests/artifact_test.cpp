#include <gtest/gtest.h>

#include "eda_artifacts/artifact.hpp"

namespace {

using quor_eda_artifacts::ArtifactKind;
using quor_eda_artifacts::RunArtifact;

const std::string kDigest(64, 'b');

std::string record(std::string_view extra = "", std::string_view badge = "\"estimated\"") {
  return "{\"id\":\"i\",\"kind\":\"layout_def\",\"uri\":\"u\",\"format\":\"def\",\"sha256\":\"" + kDigest +
         "\",\"badge\":" + std::string(badge) + ",\"produced_by\":\"p\",\"produced_at\":\"t\"" + std::string(extra) + "}";
}

TEST(RunArtifact, ReadsWithUnknownMembersSkipped) {
  auto r = RunArtifact::read_json(record(",\"later\":{\"x\":[1,2]},\"provenance\":[{\"source\":\"s\",\"more\":1,"
                                         "\"fidelity\":\"L2\",\"sha256\":null}]") +
                                  " \n");
  ASSERT_TRUE(r) << r.error().describe();
  EXPECT_EQ(r->kind, ArtifactKind::LayoutDef);
  ASSERT_EQ(r->provenance.size(), 1u);
  EXPECT_FALSE(r->provenance[0].sha256);
  auto none = RunArtifact::read_json(record());
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->provenance.empty());
}

TEST(RunArtifact, RefusesBadRecords) {
  struct Case {
    const char* name;
    std::string text;
    std::string error;
  };
  const Case cases[] = {
      {"repeated digest", record(",\"sha256\":\"x\""), "duplicate field `sha256`"},
      {"null provenance", record(",\"provenance\":null"), "invalid type: null, expected a sequence"},
      {"entry without source", record(",\"provenance\":[{}]"), "missing field `source`"},
      {"capital badge", record("", "\"Estimated\""), "unknown variant `Estimated`, expected `estimated` or `simulated`"},
      {"second value", record() + " {}", "trailing characters"},
      {"missing id", "{\"kind\":\"rtl\"}", "missing field `id`"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = RunArtifact::read_json(c.text);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, c.error);
  }
}

}  // namespace
