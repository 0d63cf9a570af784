#include "eda_artifacts/physical_request.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "eda_artifacts/tests/layout_ir_fixture.hpp"

namespace {

using namespace quor_eda_artifacts;
using Err = PhysicalImplementationRequestError;
using K = PhysicalImplementationRequestErrorKind;

std::string describe(const std::expected<void, Err>& r) { return r ? "<ok>" : r.error().message(); }

PhysicalImplementationRequestV0 valid_request() {
  PhysicalImplementationRequestV0 r;
  r.schema = "physical-implementation-request.v0";
  r.logic_netlist = {"netlist", "logic-netlist-2", std::string(64, 'a')};
  r.constraints = {"constraints", "physical-fixed-floorplan-constraints.v0", std::string(64, 'b')};
  r.library = {"library", "physical-cell-library.v0", std::string(64, 'c')};
  r.process_target = {"target", "physical-process-target.v0", std::string(64, 'd')};
  r.deterministic_seed = 7;
  return r;
}

TEST(PhysicalRequest, ValidRequestAndItsCanonicalBytes) {
  auto r = valid_request();
  EXPECT_EQ(describe(r.validate()), "<ok>");
  auto bytes = r.canonical_json_bytes();
  ASSERT_TRUE(bytes);
  EXPECT_EQ(*bytes,
            R"({"schema":"physical-implementation-request.v0",)"
            R"("logic_netlist":{"artifact_id":"netlist","artifact_schema":"logic-netlist-2","content_sha256":")" +
                std::string(64, 'a') +
                R"("},"constraints":{"artifact_id":"constraints","artifact_schema":"physical-fixed-floorplan-constraints.v0","content_sha256":")" +
                std::string(64, 'b') +
                R"("},"library":{"artifact_id":"library","artifact_schema":"physical-cell-library.v0","content_sha256":")" +
                std::string(64, 'c') +
                R"("},"process_target":{"artifact_id":"target","artifact_schema":"physical-process-target.v0","content_sha256":")" +
                std::string(64, 'd') + R"("},"deterministic_seed":7})");
  auto back = PhysicalImplementationRequestV0::read_json(*bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, r);
  EXPECT_EQ(*back->canonical_json_bytes(), *bytes);
  // A clone shares nothing: it outlives its source.
  PhysicalImplementationRequestV0 copy;
  {
    auto source = valid_request();
    copy = source.clone();
  }
  EXPECT_EQ(copy, r);
}

TEST(PhysicalRequest, ValidationReportsTheFirstBrokenRule) {
  struct Case {
    const char* name;
    std::function<void(PhysicalImplementationRequestV0&)> edit;
    std::string expected;
  };
  const std::string id256(256, 'x');
  const std::vector<Case> cases = {
      {"schema", [](auto& r) { r.schema = "physical-implementation-request.v1"; },
       "SchemaMismatch(physical-implementation-request.v1)"},
      {"id of 256 bytes", [&](auto& r) { r.constraints.artifact_id = id256; }, "<ok>"},
      {"id of 257 bytes", [&](auto& r) { r.constraints.artifact_id = id256 + "x"; },
       "InvalidField(constraints.artifact_id)"},
      {"empty id", [](auto& r) { r.library.artifact_id = ""; }, "InvalidField(library.artifact_id)"},
      {"space in id", [](auto& r) { r.library.artifact_id = "a b"; }, "InvalidField(library.artifact_id)"},
      {"comma in schema", [](auto& r) { r.process_target.artifact_schema = "a,b"; },
       "InvalidField(process_target.artifact_schema)"},
      {"non-ASCII id", [](auto& r) { r.logic_netlist.artifact_id = "n\xc3\xa9t"; },
       "InvalidField(logic_netlist.artifact_id)"},
      {"punctuation only", [](auto& r) { r.logic_netlist.artifact_id = "+-./:_"; }, "<ok>"},
      {"uppercase digest", [](auto& r) { r.library.content_sha256[3] = 'A'; },
       "InvalidSha256(library.content_sha256)"},
      {"63 characters", [](auto& r) { r.process_target.content_sha256.pop_back(); },
       "InvalidSha256(process_target.content_sha256)"},
      {"65 characters", [](auto& r) { r.process_target.content_sha256 += "a"; },
       "InvalidSha256(process_target.content_sha256)"},
      {"fourth netlist generation", [](auto& r) { r.logic_netlist.artifact_schema = "logic-netlist-3"; },
       "UnsupportedLogicNetlistSchema(logic-netlist-3)"},
      {"generation 0", [](auto& r) { r.logic_netlist.artifact_schema = "logic-netlist-0"; }, "<ok>"},
      {"generation 1", [](auto& r) { r.logic_netlist.artifact_schema = "logic-netlist-1"; }, "<ok>"},
      {"netlist checks come first",
       [](auto& r) {
         r.constraints.artifact_id = "";
         r.logic_netlist.content_sha256 = "x";
       },
       "InvalidSha256(logic_netlist.content_sha256)"},
      {"library and target share an id", [](auto& r) { r.process_target.artifact_id = "library"; },
       "DuplicateArtifactId(library)"},
      {"netlist and target share an id", [](auto& r) { r.process_target.artifact_id = "netlist"; },
       "DuplicateArtifactId(netlist)"},
      {"duplicate reported after every text check",
       [](auto& r) {
         r.constraints.artifact_id = "netlist";
         r.process_target.content_sha256 = "";
       },
       "InvalidSha256(process_target.content_sha256)"},
      {"seed extremes", [](auto& r) { r.deterministic_seed = ~std::uint64_t{0}; }, "<ok>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = valid_request();
    c.edit(r);
    EXPECT_EQ(describe(r.validate()), c.expected);
    EXPECT_EQ(r.canonical_json_bytes().has_value(), c.expected == "<ok>");
  }
}

TEST(PhysicalRequest, AgainstItsLogicNetlist) {
  auto netlist = layout_ir_fixture::netlist();
  auto r = valid_request();
  r.logic_netlist.content_sha256 = netlist.content_sha256();
  EXPECT_EQ(describe(r.validate_against_logic_netlist(netlist)), "<ok>");

  auto older = r;
  older.logic_netlist.artifact_schema = "logic-netlist-1";
  EXPECT_EQ(describe(older.validate()), "<ok>");
  EXPECT_EQ(describe(older.validate_against_logic_netlist(netlist)), "LogicNetlistSchemaMismatch");

  auto other = r;
  other.logic_netlist.content_sha256 = std::string(64, 'f');
  EXPECT_EQ(describe(other.validate_against_logic_netlist(netlist)), "LogicNetlistSha256Mismatch");

  auto broken = netlist;
  broken.schema = "logic-netlist-9";
  auto e = r.validate_against_logic_netlist(broken);
  ASSERT_FALSE(e);
  EXPECT_EQ(e.error().kind, K::LogicNetlist);
  ASSERT_TRUE(e.error().logic_netlist.has_value());
  EXPECT_EQ(*e.error().logic_netlist, broken.validate().error());

  // The request's own rules come before the netlist.
  auto bad = r;
  bad.schema = "x";
  EXPECT_EQ(bad.validate_against_logic_netlist(broken).error().kind, K::SchemaMismatch);
}

TEST(PhysicalRequest, ReaderSettlesFormOnly) {
  const std::string id = R"({"artifact_id":"a","artifact_schema":"s","content_sha256":"h"})";
  struct Case {
    const char* name;
    std::string input;
    std::string expected;  // "<ok>" or the reader's message
  };
  const std::vector<Case> cases = {
      {"any key order",
       R"({"deterministic_seed":1,"process_target":)" + id + R"(,"library":)" + id + R"(,"constraints":)" + id +
           R"(,"logic_netlist":)" + id + R"(,"schema":"x"})",
       "<ok>"},
      {"array form", R"(["x",["a","s","h"],["a","s","h"],["a","s","h"],["a","s","h"],1])", "<ok>"},
      {"unknown key",
       R"({"schema":"x","comment":1})",
       "unknown field `comment`, expected one of `schema`, `logic_netlist`, `constraints`, `library`, "
       "`process_target`, `deterministic_seed` at line 1 column 23"},
      {"repeated key", R"({"schema":"x","constraints":)" + id + R"(,"constraints":)" + id + "}",
       "duplicate field `constraints` at line 1 column 104"},
      {"first missing key", R"({"schema":"x","logic_netlist":)" + id + R"(,"constraints":)" + id + "}",
       "missing field `library` at line 1 column 170"},
      {"identity lacks its digest", R"({"schema":"x","logic_netlist":{"artifact_id":"a","artifact_schema":"s"}})",
       "missing field `content_sha256` at line 1 column 71"},
      {"five values", R"(["x",["a","s","h"],["a","s","h"],["a","s","h"],["a","s","h"]])",
       "invalid length 5, expected struct PhysicalImplementationRequestV0 with 6 elements at line 1 column 61"},
      {"seed beyond 64 bits", R"(["x",["a","s","h"],["a","s","h"],["a","s","h"],["a","s","h"],18446744073709551616])",
       "invalid type: floating point `1.8446744073709552e+19`, expected u64 at line 1 column 81"},
      {"negative seed", R"(["x",["a","s","h"],["a","s","h"],["a","s","h"],["a","s","h"],-1])",
       "invalid value: integer `-1`, expected u64 at line 1 column 63"},
      {"fractional seed", R"(["x",["a","s","h"],["a","s","h"],["a","s","h"],["a","s","h"],1.5])",
       "invalid type: floating point `1.5`, expected u64 at line 1 column 64"},
      {"largest seed", R"(["x",["a","s","h"],["a","s","h"],["a","s","h"],["a","s","h"],18446744073709551615])",
       "<ok>"},
      {"not a record", "null", "invalid type: null, expected struct PhysicalImplementationRequestV0 at line 1 column 4"},
      {"second document", R"(["x",["a","s","h"],["a","s","h"],["a","s","h"],["a","s","h"],1] {})",
       "trailing characters at line 1 column 65"},
      {"whitespace around", " \n[\"x\",[\"a\",\"s\",\"h\"],[\"a\",\"s\",\"h\"],[\"a\",\"s\",\"h\"],[\"a\",\"s\",\"h\"],1]\r\n\t",
       "<ok>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = PhysicalImplementationRequestV0::read_json(c.input);
    EXPECT_EQ(r ? std::string("<ok>") : r.error().describe(), c.expected);
  }
}

}  // namespace
