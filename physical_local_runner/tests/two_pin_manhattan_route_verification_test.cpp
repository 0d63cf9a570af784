#include "physical_local_runner/two_pin_manhattan_route_verification.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/hash/sha256.hpp"

namespace pr = quor_physical_local_runner;
namespace json = quor_json;
using pr::PhysicalTwoPinManhattanRouteInputV0;
using pr::PhysicalTwoPinManhattanRouteV0;
using pr::PhysicalTwoPinManhattanRouteVerificationInputV0;
using pr::PhysicalTwoPinManhattanRouteVerificationV0;
using Error = pr::PhysicalTwoPinManhattanRouteVerificationError;

namespace {

const PhysicalTwoPinManhattanRouteInputV0 kRequest{{0, 0, 10, 10}, {{"a", {1, 2}, {4, 7}}, {"b", {5, 5}, {2, 5}}}};

PhysicalTwoPinManhattanRouteV0 route(const PhysicalTwoPinManhattanRouteInputV0& in) {
  return *PhysicalTwoPinManhattanRouteV0::materialize(in);
}

PhysicalTwoPinManhattanRouteVerificationInputV0 claim(PhysicalTwoPinManhattanRouteV0 claimed) {
  return {std::string(pr::kTwoPinManhattanRouteVerifyInputSchema), kRequest, std::move(claimed)};
}

}  // namespace

TEST(ManhattanRouteVerification, MatchesAnExactClaim) {
  auto doc = PhysicalTwoPinManhattanRouteVerificationV0::verify(claim(route(kRequest)));
  ASSERT_TRUE(doc.has_value());
  EXPECT_TRUE(doc->exact_result_match);
  EXPECT_EQ(doc->claimed_result_sha256, doc->recomputed_result_sha256);
  EXPECT_EQ(doc->original_request_sha256, route(kRequest).requested_input_sha256);
  EXPECT_EQ(doc->recomputed_result_sha256, quor_base::hash::sha256_hex(route(kRequest).to_json_bytes()));
  EXPECT_FALSE(doc->routing_execution_performed);
  const std::string expected =
      R"({"schema":"tessavirn.physical.local-two-pin-manhattan-route-verification.v0","verifier_id":"two_pin_manhattan_route_exact_rematerialization","verifier_version":"0","verification_performed":true,"rematerialization_performed":true,"routing_execution_performed":false,"verification_scope":"offline_exact_route_result_rematerialization","exact_result_match":true,"original_request_sha256":")" +
      doc->original_request_sha256 + R"(","claimed_result_sha256":")" + doc->claimed_result_sha256 +
      R"(","recomputed_result_sha256":")" + doc->recomputed_result_sha256 +
      R"(","authority":{"routing_execution_authority":false,"obstacle_authority":false,"congestion_authority":false,"capacity_authority":false,"layer_authority":false,"via_authority":false,"multi_pin_authority":false,"detailed_routing_authority":false,"drc_authority":false,"timing_authority":false,"signoff_authority":false,"external_tool_authority":false,"cloud_execution_authority":false,"publication_authority":false}})";
  EXPECT_EQ(doc->canonical_json_bytes(), expected);
}

TEST(ManhattanRouteVerification, ReportsADifferingClaimAsAVerdict) {
  struct Case {
    const char* name;
    void (*mutate)(PhysicalTwoPinManhattanRouteV0&);
  };
  const std::vector<Case> cases = {
      {"authority flag", [](auto& d) { d.authority.via_authority = true; }},
      {"algorithm version", [](auto& d) { d.algorithm_version = "1"; }},
      {"swapped routes", [](auto& d) { std::swap(d.routes[0], d.routes[1]); }},
      {"other request order",
       [](auto& d) {
         auto in = d.requested_input;
         std::swap(in.nets[0], in.nets[1]);
         d = *PhysicalTwoPinManhattanRouteV0::materialize(in);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto claimed = route(kRequest);
    c.mutate(claimed);
    auto doc = PhysicalTwoPinManhattanRouteVerificationV0::verify(claim(claimed));
    ASSERT_TRUE(doc.has_value());
    EXPECT_FALSE(doc->exact_result_match);
    EXPECT_NE(doc->claimed_result_sha256, doc->recomputed_result_sha256);
    EXPECT_EQ(doc->original_request_sha256, route(kRequest).requested_input_sha256);
  }
}

TEST(ManhattanRouteVerification, RefusesABadSchemaOrRequest) {
  struct Case {
    const char* name;
    PhysicalTwoPinManhattanRouteVerificationInputV0 input;
  };
  auto bad_version = claim(route(kRequest));
  bad_version.schema = "tessavirn.physical.cli.two-pin-manhattan-route-verify.input.v1";
  auto trailing_space = claim(route(kRequest));
  trailing_space.schema += " ";
  auto no_nets = claim(route(kRequest));
  no_nets.original_request.nets.clear();
  auto outside = claim(route(kRequest));
  outside.original_request.nets[0].sink = {11, 0};
  for (const Case& c : std::vector<Case>{{"version suffix", bad_version}, {"trailing space", trailing_space},
                                         {"no nets", no_nets}, {"outside", outside}}) {
    SCOPED_TRACE(c.name);
    auto doc = PhysicalTwoPinManhattanRouteVerificationV0::verify(c.input);
    ASSERT_FALSE(doc.has_value());
    EXPECT_EQ(doc.error(), Error::InvalidContract);
    EXPECT_EQ(quor_base::enum_name(doc.error()), "InvalidContract");
  }
}

TEST(ManhattanRouteVerification, FollowUpVerifiesAStoredDocumentAgainstItself) {
  auto stored = route(kRequest);
  auto tree = json::parse_value(stored.to_json_bytes());
  ASSERT_TRUE(tree.has_value());
  auto read = pr::read_manhattan_route_json_value(*tree);
  ASSERT_TRUE(read.has_value());
  auto ok = PhysicalTwoPinManhattanRouteVerificationV0::verify(pr::manhattan_verification_input_for_stored(*read));
  ASSERT_TRUE(ok.has_value());
  EXPECT_TRUE(ok->exact_result_match);
  auto value = ok->to_json_value();
  EXPECT_EQ(json::to_compact(value).substr(0, 30), R"({"authority":{"capacity_author)");

  auto changed = stored;
  changed.total_manhattan_length_dbu += 1;
  auto bad = PhysicalTwoPinManhattanRouteVerificationV0::verify(pr::manhattan_verification_input_for_stored(changed));
  ASSERT_TRUE(bad.has_value());
  EXPECT_FALSE(bad->exact_result_match);

  auto empty = stored;
  empty.requested_input.nets.clear();
  EXPECT_EQ(PhysicalTwoPinManhattanRouteVerificationV0::verify(pr::manhattan_verification_input_for_stored(empty)).error(),
            Error::InvalidContract);
}

TEST(ManhattanRouteVerification, ReadsValueTreesStrictly) {
  auto tree = [](std::string_view text) { return *json::parse_value(text); };
  auto doc_text = route(kRequest).to_json_bytes();
  struct Case {
    const char* name;
    std::string text;
    std::string message;
  };
  std::string with_extra = doc_text;
  with_extra.insert(1, R"("zzz":1,)");
  const std::string auth = "[" + std::string("false,") + "false,false,false,false,false,false,false,false,false,false,false,false]";
  const std::string ten = R"(["s","a","0",true,"e",)" + auth + R"(,{"grid_bounds":[0,0,1,1],"nets":[]},[],"",[])";
  const std::vector<Case> cases = {
      {"twelfth key", with_extra,
       "unknown field `zzz`, expected one of `schema`, `algorithm_id`, `algorithm_version`, `execution_performed`, "
       "`execution_scope`, `authority`, `requested_input`, `requested_net_order`, `requested_input_sha256`, `routes`, "
       "`total_manhattan_length_dbu`"},
      {"ten elements", ten + "]",
       "invalid length 10, expected struct PhysicalTwoPinManhattanRouteV0 with 11 elements"},
      {"twelve elements", ten + ",0,1]",
       "invalid length 12, expected fewer elements in array"},
      {"string", R"("route")", "invalid type: string \"route\", expected struct PhysicalTwoPinManhattanRouteV0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = pr::read_manhattan_route_json_value(tree(c.text));
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().message, c.message);
    EXPECT_FALSE(r.error().position.has_value());
  }
  auto short_authority = json::read_value<pr::PhysicalTwoPinManhattanRouteAuthorityV0>(tree("[false]"));
  ASSERT_FALSE(short_authority.has_value());
  EXPECT_EQ(short_authority.error().message,
            "invalid length 1, expected struct PhysicalTwoPinManhattanRouteAuthorityV0 with 13 elements");
}

TEST(ManhattanRouteVerification, ReadsItsInputFromText) {
  auto r = json::read<PhysicalTwoPinManhattanRouteVerificationInputV0>(R"(["x",{"grid_bounds":[0,0,1,1],"nets":[]}])");
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().message,
            "invalid length 2, expected struct PhysicalTwoPinManhattanRouteVerificationInputV0 with 3 elements");
  auto missing = json::read<PhysicalTwoPinManhattanRouteVerificationInputV0>(
      R"({"schema":"x","original_request":{"grid_bounds":[0,0,1,1],"nets":[]},"claimed_result":{"schema":"x"}})");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().message, "missing field `algorithm_id`");
}
