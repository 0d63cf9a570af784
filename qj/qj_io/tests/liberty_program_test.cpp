// The Liberty inspection as the program's callers see it: the semantic
// receipt with its exact model and digests, the fallback to the
// direct-mapping catalogue, the refusal when both readers refuse, and the
// store accepting printed receipts while refusing tampered ones.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "base/hash/sha256.hpp"
#include "base/testing/testing.hpp"
#include "qj/qj_io/bin/quor_eda_artifact_inspect/command.hpp"
#include "qj/qj_io/eda_artifact_inspect/documents.hpp"
#include "qj/qj_io/liberty_semantics/parser.hpp"
#include "qj/qj_io/liberty_semantics/round_trip.hpp"

namespace {

using quor_testing::run_program;
using quor_testing::RunOptions;
using quor_testing::TempWorkspace;
namespace ins = qj_io::eda_artifact_inspect;
namespace ls = qj_io::liberty_semantics;

constexpr const char* kProgram = "quor-eda-artifact-inspect";

std::string data(std::string_view name) {
  std::ifstream in(QUOR_TEST_DATA_DIR + "/" + std::string(name), std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string err_line(std::string_view category, std::string_view message) {
  return quor_eda_artifact_inspect::error_line({0, category, std::string(message)});
}

quor_testing::ProgramRun run_in(const TempWorkspace& ws, const std::vector<std::string>& args) {
  RunOptions o;
  o.cwd = ws.path();
  return run_program(kProgram, args, {}, o);
}

quor_testing::ProgramRun inspect(const TempWorkspace& ws, std::string_view file) {
  return run_in(ws, {"inspect", "--workspace-root", ".", "--format", "liberty", "--input", std::string(file)});
}

ins::EdaArtifactInspectResultV1 receipt(const std::string& out) {
  auto r = ins::EdaArtifactInspectResultV1::read_json(out.substr(0, out.size() - 1));
  EXPECT_TRUE(r.has_value()) << r.error().describe();
  return r ? *r : ins::EdaArtifactInspectResultV1{};
}

std::string store(const TempWorkspace& ws, const std::string& name, const std::string& bytes) {
  ws.write(name, bytes);
  auto r = run_in(ws, {"artifact", "store", "--workspace", ".", "--input", name});
  return r.status == 0 ? std::string() : r.err;
}

std::string edited(const std::string& text, std::string_view from, std::string_view to) {
  std::string s = text;
  auto at = s.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) s.replace(at, from.size(), to);
  return s;
}

TEST(LibertyProgram, ReorderedLibraryGivesTheExactModelAndDigests) {
  TempWorkspace ws;
  const std::string canonical = data("liberty_library.lib");
  const std::string reordered = data("liberty_reordered.lib");
  ws.write("lib/reordered.lib", reordered);
  ws.write("lib/canonical.lib", canonical);
  auto r = inspect(ws, "lib/reordered.lib");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const auto res = receipt(r.out);
  const auto& s = res.normalized_summary;
  ASSERT_TRUE(s.liberty_semantics.has_value());
  const auto& block = *s.liberty_semantics;

  // The record is that of the canonical text, but for the source identity.
  auto expected = ls::parse_and_verify_liberty_semantic_subset_v1(canonical);
  ASSERT_TRUE(expected.has_value());
  auto same_source = block;
  same_source.source_sha256 = expected->source_sha256;
  EXPECT_EQ(same_source, *expected);
  EXPECT_EQ(block.source_sha256, quor_base::hash::sha256_hex(reordered));
  EXPECT_EQ(block.canonical_liberty_sha256, quor_base::hash::sha256_hex(canonical));
  EXPECT_EQ(block.canonical_byte_length, canonical.size());
  EXPECT_EQ(block.model.cells.size(), 3u);
  EXPECT_EQ(block.model.cells[0].name, "AND2");

  EXPECT_EQ(s.summary_kind, "liberty_bounded");
  EXPECT_EQ(s.name, "cells");
  EXPECT_EQ(s.referenced_content_sha256, block.source_sha256);
  const ins::CountMap counts = {{"canonical_byte_length", canonical.size()},
                                {"direct_mapping_candidate_count", 2},
                                {"semantic_cell_count", 3},
                                {"semantic_function_count", 2},
                                {"semantic_pin_count", 8},
                                {"semantic_timing_arc_count", 6},
                                {"semantic_timing_table_count", 12},
                                {"semantic_timing_table_point_count", 13}};
  EXPECT_EQ(s.counts, counts);
  const ins::PropertyMap properties = {{"canonical_liberty_sha256", block.canonical_liberty_sha256},
                                       {"canonical_round_trip", "verified"},
                                       {"capacitance_unit", "pf"},
                                       {"export_supported", "false"},
                                       {"independent_readback_sha256", block.independent_readback_sha256},
                                       {"leakage_power_unit", "1uW"},
                                       {"multicorner_authority", "false"},
                                       {"read_only", "true"},
                                       {"redistribution_authority", "false"},
                                       {"semantic_authority", "partial_bounded"},
                                       {"semantic_sha256", block.semantic_sha256},
                                       {"semantic_subset", "liberty-common-ascii-semantic-r1"},
                                       {"signoff_authority", "false"},
                                       {"sta_authority", "false"},
                                       {"subset", "liberty_common_ascii_v1"},
                                       {"time_unit", "1ns"},
                                       {"write_supported", "false"}};
  EXPECT_EQ(s.properties, properties);
  EXPECT_EQ(res.parser.parser_id, "quor-liberty-common-ascii-semantic-inspector");
  EXPECT_EQ(res.parser.parser_version, "liberty-common-ascii-r2");
  EXPECT_EQ(res.parser.implementation_source, "qj/qj_io/liberty_semantics");
  EXPECT_EQ(res.authority.semantic_authority_level, ins::EdaArtifactSemanticAuthorityLevelV1::PartialBounded);
  ASSERT_EQ(res.diagnostics.size(), 1u);
  EXPECT_EQ(res.diagnostics[0].code, "liberty_bounded_semantic_subset");

  // The canonical file differs only in its identity.
  auto direct = inspect(ws, "lib/canonical.lib");
  ASSERT_EQ(direct.status, 0) << direct.err;
  const auto res2 = receipt(direct.out);
  EXPECT_EQ(res2.normalized_summary.counts, s.counts);
  EXPECT_EQ(res2.normalized_summary.liberty_semantics->model, block.model);
  EXPECT_EQ(res2.normalized_summary.liberty_semantics->semantic_sha256, block.semantic_sha256);

  EXPECT_EQ(store(ws, "r1.json", r.out), "");
  EXPECT_EQ(store(ws, "r2.json", direct.out), "");
  const std::string refused = err_line(
      "artifact_store", "EDA inspect receipt is invalid: normalized inventory keys do not match the selected format");
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case tampered[] = {
      {"pin count", edited(r.out, "\"semantic_pin_count\":8", "\"semantic_pin_count\":9")},
      {"time unit", edited(r.out, "\"time_unit\":\"1ns\"", "\"time_unit\":\"1 ns\"")},
      {"name", edited(r.out, "\"name\":\"cells\",\"referenced", "\"name\":\"other\",\"referenced")},
      {"model area", edited(r.out, "\"area\":\"2.5\"", "\"area\":\"2.6\"")},
      {"round trip flag", edited(r.out, "\"independently_verified\":true", "\"independently_verified\":false")},
  };
  for (const auto& t : tampered) {
    SCOPED_TRACE(t.name);
    EXPECT_EQ(store(ws, "t.json", t.bytes), refused);
  }
}

TEST(LibertyProgram, OutsideTheSubsetFallsBackToTheCatalogue) {
  TempWorkspace ws;
  const std::string excerpt = data("liberty_pdk_excerpt.lib");
  ws.write("pdk.lib", excerpt);
  const auto refused = ls::parse_liberty_semantic_subset_v1(excerpt);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), ls::LibertySemanticError::parse("unsupported library construct `delay_model`",
                                                             excerpt.find("delay_model")));
  auto r = inspect(ws, "pdk.lib");
  ASSERT_EQ(r.status, 0) << r.err;
  // An absent block leaves no trace in the receipt.
  EXPECT_EQ(r.out.find("liberty_semantics"), std::string::npos);
  const auto res = receipt(r.out);
  const auto& s = res.normalized_summary;
  EXPECT_FALSE(s.liberty_semantics.has_value());
  EXPECT_EQ(s.summary_kind, "liberty_bounded");
  EXPECT_EQ(s.name, "demo_pdk__tt_025C_1v80");
  EXPECT_EQ(s.referenced_content_sha256, quor_base::hash::sha256_hex(excerpt));
  EXPECT_EQ(s.counts, (ins::CountMap{{"direct_mapping_candidate_count", 3}}));
  EXPECT_EQ(s.properties, (ins::PropertyMap{{"subset", "direct_mapping_bounded"}}));
  EXPECT_EQ(res.parser.parser_id, "quor-rtl-engine::mapping::parse_liberty_catalog");
  EXPECT_EQ(res.parser.parser_version, "rtl-liberty-direct-map-r1");
  EXPECT_EQ(res.parser.implementation_source, "engines/rtl_engine/mapping");
  EXPECT_EQ(res.authority.semantic_authority_level, ins::EdaArtifactSemanticAuthorityLevelV1::None);
  ASSERT_EQ(res.diagnostics.size(), 1u);
  EXPECT_EQ(res.diagnostics[0].code, "liberty_bounded_subset");
  EXPECT_EQ(store(ws, "f.json", r.out), "");
}

TEST(LibertyProgram, AChainOfSeventeenOperandsFallsBack) {
  // The semantic reader accepts the function, but its canonical text opens
  // sixteen parentheses before the first name and cannot be read back, so
  // the round trip fails and the catalogue answers.
  std::string pins;
  std::string function = "A0";
  for (int i = 0; i < 17; ++i) {
    pins += "    pin(A" + std::to_string(i) + ") { direction : input; capacitance : 0.001; }\n";
    if (i > 0) function += " & A" + std::to_string(i);
  }
  const std::string text = "library(wide) {\n  time_unit : 1ns;\n  capacitive_load_unit(1, pf);\n"
                           "  leakage_power_unit : 1nW;\n  cell(AND17) {\n    area : 9;\n"
                           "    cell_leakage_power : 0;\n" + pins +
                           "    pin(Y) { direction : output; function : \"" + function + "\"; }\n  }\n}\n";
  ASSERT_TRUE(ls::parse_liberty_semantic_subset_v1(text).has_value());
  TempWorkspace ws;
  ws.write("wide.lib", text);
  auto r = inspect(ws, "wide.lib");
  ASSERT_EQ(r.status, 0) << r.err;
  const auto res = receipt(r.out);
  EXPECT_EQ(res.parser.parser_version, "rtl-liberty-direct-map-r1");
  EXPECT_EQ(res.normalized_summary.name, "wide");
  EXPECT_FALSE(res.normalized_summary.liberty_semantics.has_value());
}

TEST(LibertyProgram, WhenBothReadersRefuseTheSemanticMessageIsReported) {
  TempWorkspace ws;
  struct Case {
    const char* name;
    std::string input;
    std::string message;
  };
  const Case cases[] = {
      {"not Liberty", "module top; endmodule\n", "Liberty semantic parse error at byte 0: expected library(...)"},
      {"not ASCII", "library(x) { \xff }", "Liberty semantic parse error at byte 0: input must be ASCII"},
      {"unterminated group", "library(x) {\n  time_unit : 1ns;\n",
       "Liberty semantic parse error at byte 30: expected name"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ws.write("in.lib", c.input);
    auto r = inspect(ws, "in.lib");
    EXPECT_EQ(r.status, 5);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, err_line("inspect_failed", "Liberty inspection failed: " + c.message));
  }
}

TEST(LibertyProgram, QuorEdaReachesTheLibertyInspection) {
  TempWorkspace ws;
  ws.write("a.lib", data("liberty_reordered.lib"));
  ws.write("b.lib", data("liberty_pdk_excerpt.lib"));
  RunOptions o;
  o.env.push_back({"QUOR_ALLOW_UNSIGNED_LOCAL_ENGINES", "1"});
  for (const char* file : {"a.lib", "b.lib"}) {
    SCOPED_TRACE(file);
    auto via_quor = run_program("quor", {"eda", "inspect", "--project", ws.path(), "--format", "liberty", file}, {}, o);
    auto direct = inspect(ws, file);
    EXPECT_EQ(via_quor.status, 0) << via_quor.err;
    EXPECT_EQ(via_quor.out, direct.out);
  }
}

}  // namespace
