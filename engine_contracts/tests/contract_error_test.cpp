#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_contracts/contract_error.hpp"

namespace ec = quor_engine_contracts;
using Error = ec::EngineContractError;
using Kind = ec::EngineContractErrorKind;

TEST(ContractError, DisplaysEveryAlternative) {
  struct Case {
    Error error;
    std::string display;
    std::string debug;
  };
  const std::vector<Case> cases = {
      {Error::unsupported_schema("result.schema", "x"), "unsupported result.schema `x`",
       "UnsupportedSchema { field: \"result.schema\", found: \"x\" }"},
      {Error::unsupported_schema("job.schema", ""), "unsupported job.schema ``",
       "UnsupportedSchema { field: \"job.schema\", found: \"\" }"},
      {Error::invalid_field("failure.message", "contains control characters"),
       "invalid failure.message: contains control characters",
       "InvalidField { field: \"failure.message\", reason: \"contains control characters\" }"},
      {Error::too_many_artifacts("result.outputs", 5000, 4096),
       "result.outputs contains 5000 artifacts, exceeding limit 4096",
       "TooManyArtifacts { field: \"result.outputs\", actual: 5000, limit: 4096 }"},
      {Error::duplicate_artifact_id("a\"b{reason}"), "duplicate artifact id `a\"b{reason}`",
       "DuplicateArtifactId(\"a\\\"b{reason}\")"},
      {Error::invalid_result_state("a failed result requires failure"),
       "invalid result state: a failed result requires failure",
       "InvalidResultState(\"a failed result requires failure\")"},
      {Error::of(Kind::JobIdMismatch), "result job id does not match the job", "JobIdMismatch"},
      {Error::of(Kind::CancellationIdMismatch), "result cancellation id does not match the job",
       "CancellationIdMismatch"},
      {Error::of(Kind::PlacementMismatch), "resolved placement does not match the requested placement",
       "PlacementMismatch"},
      {Error::of(Kind::JobDigestMismatch), "result provenance does not bind the submitted job", "JobDigestMismatch"},
      {Error::of(Kind::FallbackDenied), "device fallback was not authorized", "FallbackDenied"},
      {Error::invalid_fallback("fallback provenance requires a reason"),
       "invalid device fallback: fallback provenance requires a reason",
       "InvalidFallback(\"fallback provenance requires a reason\")"},
      {Error::serialization("boom"), "serialization failed: boom", "Serialization(\"boom\")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.display);
    EXPECT_EQ(c.error.display(), c.display);
    EXPECT_EQ(c.error.debug_text(), c.debug);
  }
}
