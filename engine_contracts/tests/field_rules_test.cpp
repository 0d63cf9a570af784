#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_contracts/field_rules.hpp"

namespace ec = quor_engine_contracts;

namespace {

const std::string kDigest(64, 'a');

ec::EngineArtifactRefV1 ref(std::string id) {
  return {std::move(id), "netlist", "logic-netlist-2", "workspace://inputs/a.json", kDigest};
}

std::string message_of(const ec::ContractCheck& r) { return r ? std::string("ok") : r.error().display(); }

}  // namespace

TEST(IdentifierRule, ChecksEmptyThenLengthThenCharacters) {
  struct Case {
    const char* name;
    std::string value;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"empty", "", "invalid job.job_id: must not be empty"},
      {"256 permitted bytes", std::string(256, 'a'), "ok"},
      {"257 bytes", std::string(257, 'a'), "invalid job.job_id: exceeds the identifier length limit"},
      {"257 bytes, some not permitted", std::string(200, 'a') + std::string(57, ' '),
       "invalid job.job_id: exceeds the identifier length limit"},
      {"every permitted class", "aZ09+-./:_", "ok"},
      {"space", "a b", "invalid job.job_id: contains unsupported identifier characters"},
      {"number sign", "a#b", "invalid job.job_id: contains unsupported identifier characters"},
      {"non-ASCII letter", "caf\xC3\xA9", "invalid job.job_id: contains unsupported identifier characters"},
      {"NUL byte", std::string("a\0b", 3), "invalid job.job_id: contains unsupported identifier characters"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(message_of(ec::validate_identifier("job.job_id", c.value)), c.expected);
  }
}

TEST(TextRule, RefusesControlCharactersOnly) {
  struct Case {
    const char* name;
    std::string value;
    std::string expected;
  };
  const std::string bad = "invalid failure.message: contains control characters";
  const std::vector<Case> cases = {
      {"empty", "", "invalid failure.message: must not be empty"},
      {"4096 bytes", std::string(4096, 'x'), "ok"},
      {"4097 bytes", std::string(4097, 'x'), "invalid failure.message: exceeds the text length limit"},
      {"line feed", "a\nb", bad},
      {"tab", "a\tb", bad},
      {"DEL", "a\x7F", bad},
      {"U+0085", "a\xC2\x85", bad},
      {"U+009F", "a\xC2\x9F", bad},
      {"U+00A0 is not a control", "a\xC2\xA0", "ok"},
      {"line separator U+2028", "a\xE2\x80\xA8", "ok"},
      {"double quote", "say \"hi\"", "ok"},
      {"invalid UTF-8 is refused", "a\xFF", bad},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(message_of(ec::validate_text("failure.message", c.value)), c.expected);
  }
}

TEST(DigestRule, AcceptsOnlyLowercaseHexOf64) {
  const std::string bad = "invalid artifact.sha256: must be a lowercase SHA-256 digest";
  EXPECT_EQ(message_of(ec::validate_digest("artifact.sha256", std::string(64, 'f'))), "ok");
  EXPECT_EQ(message_of(ec::validate_digest("artifact.sha256", std::string(63, 'f') + "A")), bad);
  EXPECT_EQ(message_of(ec::validate_digest("artifact.sha256", std::string(63, '0'))), bad);
  EXPECT_EQ(message_of(ec::validate_digest("artifact.sha256", std::string(65, '0'))), bad);
  EXPECT_EQ(message_of(ec::validate_digest("artifact.sha256", std::string(63, '0') + "g")), bad);
}

TEST(ArtifactList, ReportsTheFirstViolationInOrder) {
  struct Case {
    const char* name;
    std::vector<ec::EngineArtifactRefV1> refs;
    bool require_one;
    std::string expected;
  };
  auto with = [](auto edit) {
    ec::EngineArtifactRefV1 r = ref("a");
    edit(r);
    return std::vector<ec::EngineArtifactRefV1>{r};
  };
  const std::string ws = "invalid job.inputs: artifact URI contains whitespace or control characters";
  const std::vector<Case> cases = {
      {"empty and required", {}, true, "invalid job.inputs: must contain at least one artifact"},
      {"empty and optional", {}, false, "ok"},
      {"bad id", with([](auto& r) { r.artifact_id = ""; }), true, "invalid artifact.artifact_id: must not be empty"},
      {"bad role", with([](auto& r) { r.role = "a b"; }), true,
       "invalid artifact.role: contains unsupported identifier characters"},
      {"bad schema", with([](auto& r) { r.artifact_schema = std::string(257, 's'); }), true,
       "invalid artifact.artifact_schema: exceeds the identifier length limit"},
      {"empty URI", with([](auto& r) { r.uri = ""; }), true, "invalid job.inputs: artifact URI must not be empty"},
      {"4096-byte URI", with([](auto& r) { r.uri = std::string(4096, 'u'); }), true, "ok"},
      {"4097-byte URI", with([](auto& r) { r.uri = std::string(4097, 'u'); }), true,
       "invalid job.inputs: artifact URI exceeds the length limit"},
      {"URI with no-break space", with([](auto& r) { r.uri += "\xC2\xA0"; }), true, ws},
      {"URI with ideographic space", with([](auto& r) { r.uri += "\xE3\x80\x80"; }), true, ws},
      {"URI with DEL", with([](auto& r) { r.uri += "\x7F"; }), true, ws},
      {"URI with blank", with([](auto& r) { r.uri += " x"; }), true, ws},
      {"URI with U+205F", with([](auto& r) { r.uri += "\xE2\x81\x9F"; }), true, ws},
      {"URI with a letter U+00E9", with([](auto& r) { r.uri += "\xC3\xA9"; }), true, "ok"},
      {"bad digest", with([](auto& r) { r.sha256 = std::string(64, 'A'); }), true,
       "invalid artifact.sha256: must be a lowercase SHA-256 digest"},
      {"duplicate id", {ref("x"), ref("y"), ref("x")}, true, "duplicate artifact id `x`"},
      {"duplicate id with a bad role reports the role",
       {ref("x"), [] { auto r = ref("x"); r.role = ""; return r; }()}, true,
       "invalid artifact.role: must not be empty"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(message_of(ec::validate_artifacts("job.inputs", c.refs, c.require_one)), c.expected);
  }
}

TEST(ArtifactList, CountLimitIsInclusiveAndCheckedBeforeTheMembers) {
  std::vector<ec::EngineArtifactRefV1> refs;
  for (int i = 0; i < 4096; ++i) refs.push_back(ref("a" + std::to_string(i)));
  EXPECT_TRUE(ec::validate_artifacts("result.outputs", refs, false).has_value());

  refs.push_back(ref(""));  // invalid too, but the count wins
  auto r = ec::validate_artifacts("result.outputs", refs, false);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), ec::EngineContractError::too_many_artifacts("result.outputs", 4097, 4096));
  EXPECT_EQ(r.error().display(), "result.outputs contains 4097 artifacts, exceeding limit 4096");
}
