// The LEF and DEF inspections as the program's callers see them: receipts on
// standard output, refusals as one error line, and the store accepting every
// printed receipt while refusing tampered ones.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "base/hash/sha256.hpp"
#include "base/testing/testing.hpp"
#include "qj/qj_io/bin/quor_eda_artifact_inspect/command.hpp"
#include "qj/qj_io/eda_artifact_inspect/documents.hpp"

namespace {

using quor_testing::run_program;
using quor_testing::RunOptions;
using quor_testing::TempWorkspace;
namespace ins = qj_io::eda_artifact_inspect;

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

quor_testing::ProgramRun inspect(const TempWorkspace& ws, std::string_view format, std::string_view file) {
  return run_in(ws, {"inspect", "--workspace-root", ".", "--format", std::string(format), "--input", std::string(file)});
}

ins::EdaArtifactInspectResultV1 receipt(const std::string& out) {
  auto r = ins::EdaArtifactInspectResultV1::read_json(out.substr(0, out.size() - 1));
  EXPECT_TRUE(r.has_value()) << r.error().describe();
  return r ? *r : ins::EdaArtifactInspectResultV1{};
}

// Stores a (possibly edited) receipt and returns the error line, empty on success.
std::string store(const TempWorkspace& ws, const std::string& name, const std::string& bytes) {
  ws.write(name, bytes);
  auto r = run_in(ws, {"artifact", "store", "--workspace", ".", "--input", name});
  return r.status == 0 ? std::string() : r.err;
}

std::string edited(const std::string& receipt_text, std::string_view from, std::string_view to) {
  std::string s = receipt_text;
  auto at = s.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) s.replace(at, from.size(), to);
  return s;
}

TEST(LefDefProgram, ReorderedDesignGivesTheCanonicalExample) {
  TempWorkspace ws;
  const std::string canonical = data("design.def");
  ws.write("d/reordered.def", data("design_reordered.def"));
  ws.write("d/canonical.def", canonical);
  auto r = inspect(ws, "def", "d/reordered.def");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const auto res = receipt(r.out);
  const auto& s = res.normalized_summary;
  ASSERT_TRUE(s.def_semantics.has_value());
  EXPECT_EQ(s.def_semantics->canonical_def_sha256, quor_base::hash::sha256_hex(canonical));
  EXPECT_EQ(s.def_semantics->canonical_byte_length, canonical.size());
  EXPECT_EQ(s.def_semantics->source_sha256, res.input.sha256);
  EXPECT_EQ(s.summary_kind, "def_partial_semantic");
  EXPECT_EQ(s.name, "top");
  EXPECT_EQ(s.counts.size(), 34u);
  EXPECT_EQ(s.properties.size(), 17u);
  EXPECT_EQ(s.counts.at("parsed_statement_count"), 25u);  // the canonical text's statements
  EXPECT_EQ(s.counts.at("semantic_route_segment_count"), 2u);
  EXPECT_EQ(s.properties.at("canonical_round_trip"), "verified");
  EXPECT_EQ(s.properties.at("version"), "5.8");
  EXPECT_EQ(res.parser.parser_id, "quor-def-common-ascii-semantic-inspector");
  EXPECT_EQ(res.parser.parser_version, "def-common-ascii-r2");
  EXPECT_EQ(res.parser.implementation_source, "qj/qj_io/def_semantics");
  ASSERT_EQ(res.diagnostics.size(), 1u);
  EXPECT_EQ(res.diagnostics[0].code, "def_bounded_semantic_subset");

  // The canonical file itself differs only in its identity.
  auto direct = inspect(ws, "def", "d/canonical.def");
  ASSERT_EQ(direct.status, 0) << direct.err;
  const auto res2 = receipt(direct.out);
  EXPECT_EQ(res2.normalized_summary.counts, s.counts);
  EXPECT_EQ(res2.normalized_summary.properties, s.properties);
  EXPECT_EQ(res2.normalized_summary.def_semantics->model, s.def_semantics->model);
  EXPECT_NE(res2.input.sha256, res.input.sha256);

  EXPECT_EQ(store(ws, "r1.json", r.out), "");
  EXPECT_EQ(store(ws, "r2.json", direct.out), "");
  const std::string id = quor_base::hash::sha256_hex(r.out.substr(0, r.out.size() - 1));
  auto shown = run_in(ws, {"artifact", "show", "--workspace", ".", "--entry-id", id});
  EXPECT_EQ(shown.out, r.out);

  const std::string refused =
      err_line("artifact_store", "EDA inspect receipt is invalid: normalized inventory keys do not match the selected format");
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case tampered[] = {
      {"diearea_count 2", edited(r.out, "\"diearea_count\":1", "\"diearea_count\":2")},
      {"ambiguous segment", edited(r.out, "\"ambiguous_routed_segment_count\":0", "\"ambiguous_routed_segment_count\":1")},
      {"source statement count", edited(r.out, "\"parsed_statement_count\":25", "\"parsed_statement_count\":24")},
      {"name", edited(r.out, "\"name\":\"top\"", "\"name\":\"other\"")},
      {"round trip flag", edited(r.out, "\"independently_verified\":true", "\"independently_verified\":false")},
      {"model", edited(r.out, "\"x_max\":20000", "\"x_max\":20001")},
      {"units text", edited(r.out, "\"database_units_per_micron\":\"1000\"", "\"database_units_per_micron\":\"01000\"")},
  };
  for (const auto& t : tampered) {
    SCOPED_TRACE(t.name);
    EXPECT_EQ(store(ws, "t.json", t.bytes), refused);
  }
}

TEST(LefDefProgram, LefReceiptsCarryTheInventoryCounts) {
  TempWorkspace ws;
  ws.write("l/a.lef", data("library_reordered.lef"));
  ws.write("l/b.lef", data("library.lef"));
  auto r = inspect(ws, "lef", "l/a.lef");
  ASSERT_EQ(r.status, 0) << r.err;
  const auto res = receipt(r.out);
  const auto& s = res.normalized_summary;
  ASSERT_TRUE(s.lef_semantics.has_value());
  EXPECT_FALSE(s.name);
  const ins::CountMap expected = {
      {"canonical_byte_length", 349}, {"layer_count", 1},          {"macro_count", 1},
      {"opaque_diagnostic_count", 0}, {"opaque_statement_count", 0}, {"parsed_statement_count", 25},
      {"pin_count", 1},               {"semantic_layer_count", 1}, {"semantic_macro_count", 1},
      {"semantic_pin_count", 1},      {"semantic_port_count", 1},  {"semantic_rectangle_count", 1},
      {"semantic_site_count", 0},     {"semantic_via_count", 0},   {"site_count", 0},
      {"technology_statement_count", 3}, {"via_count", 0},
  };
  EXPECT_EQ(s.counts, expected);
  EXPECT_EQ(s.properties.size(), 16u);
  EXPECT_EQ(s.properties.at("database_units_per_micron"), "1000");  // written 01000 in the input
  EXPECT_EQ(s.properties.at("canonical_lef_sha256"), quor_base::hash::sha256_hex(data("library.lef")));
  EXPECT_EQ(res.parser.implementation_source, "qj/qj_io/lef_semantics");
  auto b = inspect(ws, "lef", "l/b.lef");
  ASSERT_EQ(b.status, 0) << b.err;
  EXPECT_EQ(receipt(b.out).normalized_summary.lef_semantics->semantic_sha256, s.lef_semantics->semantic_sha256);

  EXPECT_EQ(store(ws, "a.json", r.out), "");
  EXPECT_EQ(store(ws, "b.json", b.out), "");
  const std::string refused =
      err_line("artifact_store", "EDA inspect receipt is invalid: normalized inventory keys do not match the selected format");
  EXPECT_EQ(store(ws, "t.json", edited(r.out, "\"opaque_statement_count\":0", "\"opaque_statement_count\":1")), refused);
  EXPECT_EQ(store(ws, "t.json", edited(r.out, "\"semantic_port_count\":1", "\"semantic_port_count\":2")), refused);
  EXPECT_EQ(store(ws, "t.json", edited(r.out, "\"database_units_per_micron\":\"1000\"",
                                      "\"database_units_per_micron\":\"1000.0\"")),
            refused);
  EXPECT_EQ(store(ws, "t.json", edited(r.out, "\"source_sha256\":\"", "\"source_sha256\":\"0")), refused);
}

TEST(LefDefProgram, RefusalsAreOneLocatedErrorLine) {
  TempWorkspace ws;
  struct Case {
    const char* name;
    const char* format;
    std::string input;
    std::string message;
  };
  const Case cases[] = {
      {"DEF outside the subset", "def", "VERSION 5.8 ;\nDESIGN top ;\nPROPERTYDEFINITIONS\n",
       "DEF inspection failed: line 3, column 1: DEF statement must end with `;`"},
      {"DEF stray byte", "def", "VERSION 5.8 ;\n\x01\n",
       "DEF inspection failed: line 2, column 1: DEF input must be bounded ASCII text"},
      {"DEF invalid model", "def",
       "VERSION 5.8 ;\nDESIGN t ;\nUNITS DISTANCE MICRONS 1 ;\nDIEAREA ( 0 0 ) ( 1 1 ) ;\nPINS 1 ;\n- p + NET n ;\n"
       "END PINS\nEND DESIGN\n",
       "DEF inspection failed: invalid DEF semantic model: pin `p` references missing net `n`"},
      {"LEF outside the subset", "lef", "VERSION 5.8 ;\nNOWIREEXTENSIONATPIN ON ;\n",
       "LEF inspection failed: line 2, column 1: unsupported LEF semantic statement `NOWIREEXTENSIONATPIN`"},
      {"LEF the inventory refuses", "lef",
       "VERSION 5.8 ;\nUNITS\n  DATABASE MICRONS +1000 ;\nEND UNITS\nEND LIBRARY\n",
       "LEF inspection failed: line 3, column 3: LEF DATABASE requires 3 tokens, found 4"},
      {"LEF name with a quote", "lef",
       "VERSION 5.8 ;\nUNITS\nDATABASE MICRONS 1 ;\nEND UNITS\nLAYER \"M1\nTYPE CUT ;\nEND \"M1\nEND LIBRARY\n",
       "LEF inspection failed: line 5, column 7: unterminated LEF quoted string"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ws.write("in.txt", c.input);
    auto r = inspect(ws, c.format, "in.txt");
    EXPECT_EQ(r.status, 5);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, err_line("inspect_failed", c.message));
  }
}

TEST(LefDefProgram, QuorEdaReachesTheLefAndDefInspections) {
  TempWorkspace ws;
  ws.write("a.def", data("design_reordered.def"));
  ws.write("a.lef", data("library.lef"));
  RunOptions o;
  o.env.push_back({"QUOR_ALLOW_UNSIGNED_LOCAL_ENGINES", "1"});
  for (const char* f : {"def", "lef"}) {
    SCOPED_TRACE(f);
    const std::string file = std::string("a.") + f;
    auto via_quor = run_program("quor", {"eda", "inspect", "--project", ws.path(), "--format", f, file}, {}, o);
    auto direct = inspect(ws, f, file);
    EXPECT_EQ(via_quor.status, 0) << via_quor.err;
    EXPECT_EQ(via_quor.out, direct.out);
  }
}

}  // namespace
