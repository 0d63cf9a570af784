// The OASIS reader: framing refusals with their byte offsets, the record
// inventory and its stops, the bounded semantic decode and the document
// validator, and the inspector's receipts.
#include <gtest/gtest.h>
#include <unistd.h>

#include "base/hash/sha256.hpp"
#include "base/testing/testing.hpp"
#include "qj/qj_io/bin/quor_eda_artifact_inspect/command.hpp"
#include "qj/qj_io/eda_artifact_inspect/inspect.hpp"
#include "qj/qj_io/oasis_inventory/inventory.hpp"
#include "qj/qj_io/tests/oasis_builder.hpp"

namespace {

using namespace oasis_test;
using namespace qj_io::oasis_semantics;
using qj_io::oasis_inventory::inspect_oasis_inventory;

std::string error_of(const std::string& bytes) {
  auto r = inspect_oasis_inventory(bytes);
  if (r) return "<accepted>";
  return r.error().message + " at byte offset " + std::to_string(r.error().byte_offset);
}

// CELL "TOP" with one rectangle 10 x 20 at (5, -3) on layer 1, datatype 0.
const std::string kRect = byte(20) + byte(0x7B) + uv(1) + uv(0) + uv(10) + uv(20) + sint(5) + sint(-3);
const std::string kNamedCell = byte(14) + str("TOP") + kRect;

TEST(OasisInventory, FramingRefusalsCarryTheirOffsets) {
  const std::string body = kMagic + start();
  struct Case {
    std::string bytes;
    std::string error;
  };
  std::string short_end = file("");
  short_end.pop_back();
  std::string bad_version = kMagic + byte(1) + str("1.00") + std::string(300, '\0');
  const Case cases[] = {
      {kMagic.substr(0, 12), "OASIS magic is missing at byte offset 0"},
      {"%SEMI-OASIS\n\n" + std::string(300, '\0'), "OASIS magic is missing at byte offset 0"},
      {kMagic + std::string(259, '\0'), "OASIS file is too short at byte offset 272"},
      {kMagic + byte(2) + std::string(300, '\0'), "OASIS START record is missing at byte offset 13"},
      {bad_version, "unsupported OASIS version 1.00 at byte offset 13"},
      {kMagic + byte(1) + str("1.0 ") + std::string(300, '\0'), "unsupported OASIS version 1.0  at byte offset 13"},
      {kMagic + start(byte(2) + uv(0)) + end(), "OASIS START unit must be finite and positive at byte offset 18"},
      {kMagic + start(byte(4) + uv(1) + uv(0)) + end(), "OASIS real denominator is zero at byte offset 18"},
      {kMagic + start(byte(4) + uv(0) + uv(3)) + end(), "OASIS START unit must be finite and positive at byte offset 18"},
      {kMagic + start(byte(5) + uv(1) + uv(3)) + end(), "OASIS START unit must be finite and positive at byte offset 18"},
      {kMagic + start(byte(8)) + end(), "unsupported OASIS real type 8 at byte offset 18"},
      {kMagic + byte(1) + str("1.0") + byte(0) + uv(1000) + uv(2) + std::string(300, '\0'),
       "OASIS offset flag must be 0 or 1 at byte offset 21"},
      {short_end + std::string(1, '\0') + byte(0), "OASIS fixed-size END record is missing at byte offset " +
                                                      std::to_string(short_end.size() + 2 - 256)},
      {kMagic + start() + end().substr(0, 255) + byte(3), "unsupported OASIS END validation scheme 3 at byte offset " +
                                                             std::to_string(kMagic.size() + start().size() + 255)},
      {file(byte(1)), "unexpected OASIS record 1 in body at byte offset 34"},
      {file(byte(3) + str("A") + byte(4) + str("B") + uv(7)), "mixed implicit and explicit CELLNAME IDs at byte offset 37"},
      {file(byte(4) + str("A") + uv(7) + byte(4) + str("A") + uv(7)), "duplicate CELLNAME ID 7 at byte offset 38"},
      {file(byte(7) + str("a b")), "OASIS name string must be non-empty printable ASCII without spaces at byte offset 35"},
      {file(byte(28) + byte(0x18)),
       "reused OASIS PROPERTY values require a zero count at byte offset 35"},
      {file(byte(34) + uv(0) + uv(67108865) + uv(0)), "OASIS CBLOCK size exceeds bounded inspector limit at byte offset 34"},
      {file(byte(0) + std::string(9, '\x80') + byte(0x02)), "OASIS varint overflows u64 at byte offset 35"},
      {file(byte(0) + std::string(9, '\x80') + byte(0x81)), "OASIS varint exceeds 10 bytes at byte offset 35"},
  };
  for (const auto& c : cases) EXPECT_EQ(error_of(c.bytes), c.error) << c.error;
}

TEST(OasisInventory, EmptyBodyGivesTheFixedCountsAndProperties) {
  auto inv = inspect_oasis_inventory(file(""));
  ASSERT_TRUE(inv) << inv.error().message;
  EXPECT_EQ(inv->counts, (CountMap{{"framed_record_count", 2}, {"name_table_offset_count", 0}}));
  EXPECT_EQ(inv->properties.size(), 20u);
  EXPECT_EQ(inv->properties.at("unit"), "1000");
  EXPECT_EQ(inv->properties.at("coordinate_mode"), "not_observed");
  EXPECT_EQ(inv->properties.at("record_framing"), "complete");
  EXPECT_TRUE(inv->diagnostics.empty());
  EXPECT_FALSE(inv->name);
  EXPECT_EQ(inv->model.write_json(),
            "{\"schema\":\"tessavirn.eda.oasis-bounded-semantics.v1\",\"complete\":true,\"records_decoded\":0,"
            "\"limits\":{\"max_cells\":4096,\"max_records\":250000,\"max_elements\":250000,\"max_points_per_list\":"
            "250000,\"max_repetition_offsets\":250000,\"max_exact_json_integer\":9007199254740991},\"diagnostics\":[],"
            "\"text_count\":0,\"cells\":[]}");
  EXPECT_TRUE(validate_oasis_semantic_dto_v1(inv->model, file("").size(), inv->name, inv->counts, inv->properties));
  // Units: a double of 0.001 and a float of 1000.
  std::string d(8, '\0');
  const double thousandth = 0.001;
  std::memcpy(d.data(), &thousandth, 8);
  auto dbl = inspect_oasis_inventory(kMagic + start(byte(7) + d) + end());
  ASSERT_TRUE(dbl);
  EXPECT_EQ(dbl->properties.at("unit"), "0.001");
  std::string f(4, '\0');
  const float thousand = 1000.0f;
  std::memcpy(f.data(), &thousand, 4);
  EXPECT_EQ(inspect_oasis_inventory(kMagic + start(byte(6) + f) + end())->properties.at("unit"), "1000");
  EXPECT_EQ(inspect_oasis_inventory(kMagic + start(byte(2) + uv(4)) + end())->properties.at("unit"), "1/4");
}

TEST(OasisInventory, NamedCellWithARectangle) {
  const std::string bytes = file(kNamedCell);
  auto inv = inspect_oasis_inventory(bytes);
  ASSERT_TRUE(inv) << inv.error().message;
  EXPECT_EQ(inv->name, "TOP");
  EXPECT_EQ(inv->counts.at("cell_definition_count"), 1u);
  EXPECT_EQ(inv->counts.at("geometry_record_count"), 1u);
  EXPECT_EQ(inv->counts.at("rectangle_record_count"), 1u);
  EXPECT_EQ(inv->counts.at("body_record_count"), 2u);
  EXPECT_EQ(inv->counts.at("framed_record_count"), 4u);
  EXPECT_EQ(inv->properties.at("cell_inventory_sample"), "TOP");
  ASSERT_EQ(inv->diagnostics.size(), 1u);
  EXPECT_EQ(inv->diagnostics[0].code, "oasis_bounded_semantics_available");
  EXPECT_EQ(inv->diagnostics[0].byte_offset, 34u + 5u);
  ASSERT_EQ(inv->model.cells.size(), 1u);
  EXPECT_EQ(quor_json::to_compact(inv->model.cells[0]),
            "{\"reference\":{\"reference_number\":null,\"name\":\"TOP\"},\"byte_offset\":34,\"placements\":[],"
            "\"geometries\":[{\"kind\":\"rectangle\",\"common\":{\"record_id\":20,\"byte_offset\":39,\"layer\":1,"
            "\"datatype\":0,\"origin\":{\"x\":5,\"y\":-3},\"repetition\":null},\"width\":10,\"height\":20,"
            "\"square\":false}]}");
  EXPECT_TRUE(validate_oasis_semantic_dto_v1(inv->model, bytes.size(), inv->name, inv->counts, inv->properties));
  // The model reads back from its own JSON.
  auto back = OasisSemanticModelV1::read_json(inv->model.write_json());
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, inv->model);
}

TEST(OasisInventory, NumberedCellsRelativeCoordinatesAndAFixedAnglePlacement) {
  const std::string body = byte(3) + str("A") + byte(3) + str("B") + byte(13) + uv(0) + byte(16) +
                           byte(20) + byte(0x73) + uv(2) + uv(3) + uv(4) + uv(5) + sint(100) +
                           byte(20) + byte(0x10) + sint(100) + byte(13) + uv(1) + byte(17) + byte(0xC6) + uv(0);
  const std::string bytes = file(body);
  auto inv = inspect_oasis_inventory(bytes);
  ASSERT_TRUE(inv) << inv.error().message;
  const auto& m = inv->model;
  EXPECT_TRUE(m.complete);
  ASSERT_EQ(m.cells.size(), 2u);
  EXPECT_EQ(m.cells[0].reference, (OasisCellReferenceV1{0, "A"}));
  ASSERT_EQ(m.cells[0].geometries.size(), 2u);
  EXPECT_EQ(std::get<geometry::Rectangle>(m.cells[0].geometries[0]).common.origin, (OasisPointV1{100, 0}));
  EXPECT_EQ(std::get<geometry::Rectangle>(m.cells[0].geometries[1]).common.origin, (OasisPointV1{200, 0}));
  const auto& p = m.cells[1].placements.at(0);
  EXPECT_EQ(p.cell_reference, (OasisCellReferenceV1{0, "A"}));
  EXPECT_EQ(p.angle_degrees, (OasisRealV1{real::Integer{0, false, 270}}));
  EXPECT_EQ(p.magnification, (OasisRealV1{real::Integer{0, false, 1}}));
  EXPECT_EQ(inv->name, "A");
  EXPECT_EQ(inv->properties.at("cell_inventory_sample"), "A,B");
  EXPECT_EQ(inv->properties.at("coordinate_mode"), "relative_only");
  EXPECT_TRUE(validate_oasis_semantic_dto_v1(m, bytes.size(), inv->name, inv->counts, inv->properties));
  // Without the CELLNAME records the references stay unresolved.
  const std::string unnamed = file(body.substr(6));
  auto partial = inspect_oasis_inventory(unnamed);
  ASSERT_TRUE(partial);
  EXPECT_FALSE(partial->model.complete);
  ASSERT_EQ(partial->model.diagnostics.size(), 3u);
  EXPECT_EQ(partial->model.diagnostics[0].message, "CELL reference number 0 has no decoded CELLNAME");
  EXPECT_EQ(partial->properties.at("cell_inventory_sample"), "#0,#1");
  EXPECT_FALSE(partial->name);
  EXPECT_TRUE(validate_oasis_semantic_dto_v1(partial->model, unnamed.size(), partial->name, partial->counts,
                                             partial->properties));
}

TEST(OasisInventory, StopsAtCblockAndExtensionsAndNotesCrcEnds) {
  auto cblock = inspect_oasis_inventory(file(byte(34) + uv(0) + uv(3) + uv(2) + "xy" + kNamedCell));
  ASSERT_TRUE(cblock) << cblock.error().message;
  EXPECT_EQ(cblock->counts.at("cblock_count"), 1u);
  EXPECT_EQ(cblock->counts.at("body_record_count"), 1u);
  EXPECT_EQ(cblock->counts.at("framed_body_record_count"), 1u);
  EXPECT_EQ(cblock->properties.at("record_framing"), "partial");
  ASSERT_EQ(cblock->diagnostics.size(), 1u);
  EXPECT_EQ(cblock->diagnostics[0].message,
            "Inventory stopped after framing CBLOCK compression type 0; compressed contents were not decompressed or "
            "inventoried.");
  EXPECT_EQ(cblock->model.diagnostics.at(0).code, "oasis_semantic_cblock_unsupported");
  EXPECT_FALSE(cblock->model.complete);

  const std::string ext_bytes = file(kNamedCell + byte(32) + uv(0));
  auto ext = inspect_oasis_inventory(ext_bytes);
  ASSERT_TRUE(ext);
  EXPECT_EQ(ext->counts.at("extension_record_count"), 1u);
  EXPECT_EQ(ext->counts.at("body_record_count"), 3u);
  EXPECT_EQ(ext->counts.at("framed_body_record_count"), 2u);
  EXPECT_EQ(ext->diagnostics[0].code, "oasis_inventory_stopped_at_extension_record");
  EXPECT_TRUE(validate_oasis_semantic_dto_v1(ext->model, ext_bytes.size(), ext->name, ext->counts, ext->properties));

  auto crc = inspect_oasis_inventory(file("", 1));
  ASSERT_TRUE(crc);
  EXPECT_EQ(crc->properties.at("end_validation_scheme"), "crc32_unchecked");
  ASSERT_EQ(crc->diagnostics.size(), 1u);
  EXPECT_EQ(crc->diagnostics[0].message, "OASIS END declares crc32_unchecked; the value was framed but not validated.");
  // A long zero-valued padding length in END is accepted.
  std::string padded = kMagic + start() + byte(2) + std::string(253, '\x80') + byte(0) + byte(0);
  EXPECT_EQ(error_of(padded), "<accepted>");
}

TEST(OasisDecoder, PartialModelsAndModalRules) {
  // A rectangle before any CELL ends the walk with an error diagnostic.
  auto outside = inspect_oasis_inventory(file(kRect));
  ASSERT_TRUE(outside);
  EXPECT_FALSE(outside->model.complete);
  EXPECT_EQ(outside->model.records_decoded, 1u);
  EXPECT_EQ(outside->model.diagnostics.at(0).message, "OASIS semantic element appears outside a CELL record");
  EXPECT_EQ(outside->model.diagnostics.at(0).severity, OasisSemanticDiagnosticSeverityV1::Error);
  // A second rectangle with an empty info byte repeats the modal values;
  // after a new CELL the modal width is gone.
  auto modal = inspect_oasis_inventory(file(kNamedCell + byte(20) + byte(0)));
  ASSERT_TRUE(modal);
  ASSERT_EQ(modal->model.cells[0].geometries.size(), 2u);
  EXPECT_EQ(std::get<geometry::Rectangle>(modal->model.cells[0].geometries[1]).width, 10u);
  auto reset = inspect_oasis_inventory(file(kNamedCell + byte(14) + str("B") + byte(20) + byte(0)));
  ASSERT_TRUE(reset);
  EXPECT_EQ(reset->model.diagnostics.at(0).message, "uninitialized OASIS modal rectangle width");
  // A type-0 polygon closes back to the axis.
  const std::string poly = byte(14) + str("P") + byte(21) + byte(0x23) + uv(1) + uv(0) + uv(0) + uv(3) +
                           sint(10) + sint(5) + sint(-4);
  auto p = inspect_oasis_inventory(file(poly));
  ASSERT_TRUE(p);
  const auto& list = std::get<geometry::Polygon>(p->model.cells[0].geometries[0]).point_list;
  EXPECT_EQ(list.points, (std::vector<OasisPointV1>{{0, 0}, {10, 0}, {10, 5}, {6, 5}, {6, 0}}));
  EXPECT_EQ(list.polygon_closing_point, (OasisPointV1{6, 0}));
  OasisSemanticInventoryV1 tally;
  EXPECT_TRUE(validate_oasis_point_list_v1(list, true, tally));
  EXPECT_FALSE(validate_oasis_point_list_v1(list, false, tally));
}

TEST(OasisValidator, DocumentRules) {
  const std::string bytes = file(kNamedCell);
  auto inv = inspect_oasis_inventory(bytes);
  ASSERT_TRUE(inv);
  auto check = [&](const OasisSemanticModelV1& m) {
    return validate_oasis_semantic_dto_v1(m, bytes.size(), inv->name, inv->counts, inv->properties).has_value();
  };
  EXPECT_TRUE(check(inv->model));
  auto m = inv->model;
  m.limits.max_cells = 4095;
  EXPECT_FALSE(check(m));
  m = inv->model;
  m.complete = false;
  EXPECT_FALSE(check(m));
  m = inv->model;
  m.text_count = 2;
  EXPECT_FALSE(check(m));
  m = inv->model;
  m.text_count.reset();
  EXPECT_TRUE(check(m));
  m = inv->model;
  std::get<geometry::Rectangle>(m.cells[0].geometries[0]).common.byte_offset = bytes.size();
  EXPECT_FALSE(check(m));
  auto counts = inv->counts;
  counts["rectangle_record_count"] = 2;
  EXPECT_FALSE(validate_oasis_semantic_dto_v1(inv->model, bytes.size(), inv->name, counts, inv->properties));
  EXPECT_FALSE(validate_oasis_semantic_dto_v1(inv->model, bytes.size(), std::nullopt, inv->counts, inv->properties));
  // Summary checks without a model.
  auto props = inv->properties;
  EXPECT_FALSE(validate_oasis_summary_v1(inv->name, inv->counts, props, false));
  props["subset"] = "bounded_record_inventory";
  props["semantic_record_bodies"] = "framed_for_inventory_only";
  for (const char* k : {"placement_semantics", "text_semantics", "geometry_semantics"}) props[k] = "not_interpreted";
  EXPECT_TRUE(validate_oasis_summary_v1(inv->name, inv->counts, props, false));
  counts = inv->counts;
  counts["pad_record_count"] = 1000001;
  EXPECT_FALSE(validate_oasis_summary_v1(inv->name, counts, props, false));
}

TEST(OasisValidator, RecordRules) {
  EXPECT_FALSE(valid_oasis_reference({}));
  EXPECT_TRUE(valid_oasis_reference({9007199254740991ULL, std::nullopt}));
  EXPECT_FALSE(valid_oasis_reference({9007199254740992ULL, "A"}));
  EXPECT_FALSE(valid_oasis_reference({std::nullopt, ""}));
  EXPECT_FALSE(valid_oasis_reference({std::nullopt, "a b"}));
  EXPECT_TRUE(valid_oasis_text_reference({std::nullopt, ""}));
  EXPECT_TRUE(valid_oasis_text_reference({std::nullopt, "a b"}));
  EXPECT_FALSE(valid_oasis_text_reference({std::nullopt, "a\tb"}));
  EXPECT_FALSE(valid_oasis_real(real::Integer{1, false, 3}));
  EXPECT_TRUE(valid_oasis_real(real::Ratio{4, false, 0, 6}));
  EXPECT_FALSE(valid_oasis_real(real::Reciprocal{2, false, 0}));
  EXPECT_FALSE(valid_oasis_real(real::Binary64{7, "0x3FF0000000000000"}));
  EXPECT_TRUE(valid_oasis_real(real::Binary64{7, "0x7ff8000000000000"}));
  const OasisSemanticLimitsV1 limits;
  EXPECT_TRUE(validate_oasis_repetition_v1(repetition::Irregular{4, {{0, 0}, {5, 0}}}, limits));
  EXPECT_FALSE(validate_oasis_repetition_v1(repetition::Irregular{4, {{0, 0}}}, limits));
  EXPECT_FALSE(validate_oasis_repetition_v1(repetition::Irregular{4, {{0, 0}, {7, 0}, {6, 0}}}, limits));
  EXPECT_TRUE(validate_oasis_repetition_v1(repetition::Regular{2, 1, 1, {0, 0}, {0, 0}}, limits));
  EXPECT_FALSE(validate_oasis_repetition_v1(repetition::Regular{2, 2, 1, {0, 0}, {0, 0}}, limits));
  EXPECT_FALSE(validate_oasis_repetition_v1(repetition::Regular{1, 2, 1, {-5, 0}, {0, 0}}, limits));
  EXPECT_TRUE(validate_oasis_repetition_v1(repetition::Regular{8, 2, 1, {-5, 3}, {0, 0}}, limits));
  EXPECT_EQ(ctrapezoid_modal_box(20, std::nullopt, 3, 0)->width, 6u);
  EXPECT_EQ(ctrapezoid_modal_box(26, 1, 1, 9).error().message, "invalid OASIS ctrapezoid type 26");
  EXPECT_EQ(ctrapezoid_modal_box(0, std::nullopt, std::nullopt, 9).error().message,
            "uninitialized OASIS modal ctrapezoid width");
  EXPECT_TRUE(valid_trapezoid_geometry(0, 0, 10, 10, -4503599627370495LL, std::nullopt, false));
  EXPECT_FALSE(valid_trapezoid_geometry(0, 0, 10, 10, -4503599627370496LL, std::nullopt, false));
  EXPECT_FALSE(valid_path_geometry(INT64_MAX, 0, 1, 0, 0, {{0, 0}}));
  EXPECT_TRUE(valid_path_geometry(INT64_MAX, 0, 0, 0, 0, {{0, 0}}));
}

TEST(OasisModelJson, ReadingRules) {
  const std::string cell = "{\"reference\":{},\"byte_offset\":1,\"placements\":[],\"geometries\":[]}";
  EXPECT_TRUE(quor_json::read<OasisCellV1>(cell));
  EXPECT_FALSE(quor_json::read<OasisCellV1>(
      "{\"reference\":{},\"byte_offset\":1,\"placements\":[],\"texts\":null,\"geometries\":[]}"));
  EXPECT_FALSE(quor_json::read<OasisGeometryV1>(
      "{\"kind\":\"circle\",\"common\":{\"record_id\":256,\"byte_offset\":0,\"layer\":0,\"datatype\":0,"
      "\"origin\":{\"x\":0,\"y\":0}},\"radius\":1}"));
  auto circle = quor_json::read<OasisGeometryV1>(
      "[\"circle\",[27,0,1,0,{\"x\":0,\"y\":0},null],7]");
  ASSERT_TRUE(circle);
  EXPECT_EQ(std::get<geometry::Circle>(*circle).radius, 7u);
  EXPECT_FALSE(quor_json::read<OasisGeometryV1>("[\"circle\",[27,0,1,0,{\"x\":0,\"y\":0},null]]"));
  EXPECT_TRUE(quor_json::read<OasisSemanticDiagnosticV1>(
      "{\"severity\":{\"error\":null},\"code\":\"c\",\"message\":\"m\",\"byte_offset\":0}"));
}

TEST(OasisProgram, InspectPrintsTheReceiptAndTheStoreAdmitsIt) {
  quor_testing::TempWorkspace ws;
  ws.write("a.oas", file(kNamedCell));
  ws.write("bad.oas", file(byte(1)));
  quor_testing::RunOptions o;
  o.cwd = ws.path();
  auto run = [&](std::vector<std::string> args) { return quor_testing::run_program("quor-eda-artifact-inspect", args, {}, o); };
  auto r = run({"inspect", "--workspace-root", ".", "--format", "oasis", "--input", "a.oas"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\"summary_kind\":\"oasis_bounded_inventory\",\"name\":\"TOP\""), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("{\"severity\":\"warning\",\"code\":\"oasis_bounded_semantics_available\",\"message\":\"Exact "
                       "bounded CELL hierarchy"),
            std::string::npos);
  EXPECT_NE(r.out.find("\"byte_offset\":39}"), std::string::npos);
  EXPECT_NE(r.out.find("\"parser_id\":\"quor-oasis-bounded-inventory\",\"parser_version\":\"oasis-inventory-r2\","
                       "\"implementation_source\":\"qj/qj_io/oasis_inventory\""),
            std::string::npos);
  ws.write("r.json", r.out);
  auto stored = run({"artifact", "store", "--workspace", ".", "--input", "r.json"});
  EXPECT_EQ(stored.status, 0) << stored.err;
  auto bad = run({"inspect", "--workspace-root", ".", "--format", "oasis", "--input", "bad.oas"});
  EXPECT_EQ(bad.status, 5);
  EXPECT_EQ(bad.err, quor_eda_artifact_inspect::error_line(
                         {0, "inspect_failed", "OASIS inspection failed: unexpected OASIS record 1 in body at byte "
                                               "offset 34"}));
}

}  // namespace

namespace {

// Byte mutations of a small file with every record kind: the inventory
// answers or refuses, and every model it returns passes its own validator.
TEST(OasisInventory, MutatedFilesNeverYieldAnInvalidModel) {
  const std::string body =
      byte(3) + str("A") + byte(5) + str("hello") + byte(14) + str("TOP") + kRect + byte(16) +
      // PLACEMENT by name with x and y; a transformed one with a binary64
      // magnification and an integer angle.
      byte(17) + byte(0xB0) + str("A") + sint(3) + sint(4) + byte(18) + byte(0xB6) + str("A") + byte(7) +
      std::string("\0\0\0\0\0\0\xF0\x3F", 8) + byte(0) + uv(90) + sint(1) + sint(2) +
      // TEXT by reference number with a regular repetition.
      byte(19) + byte(0x7F) + uv(0) + uv(1) + uv(2) + sint(7) + sint(8) + byte(2) + uv(2) + uv(10) +
      // POLYGON of 2-deltas; PATH with explicit extensions and 1-deltas.
      byte(21) + byte(0x23) + uv(1) + uv(0) + uv(2) + uv(3) + uv(40) + uv(21) + uv(42) +
      byte(22) + byte(0xEB) + uv(1) + uv(0) + uv(2) + byte(0x0F) + sint(3) + sint(-2) + uv(1) + uv(2) + sint(5) + sint(6) +
      sint(0) +
      // TRAPEZOIDs, a CTRAPEZOID, a CIRCLE with an irregular repetition.
      byte(23) + byte(0x63) + uv(1) + uv(0) + uv(10) + uv(5) + sint(1) + sint(-1) + byte(24) + byte(0) + sint(2) +
      byte(26) + byte(0xE3) + uv(1) + uv(0) + uv(20) + uv(4) + uv(3) + byte(27) + byte(0x27) + uv(1) + uv(0) +
      uv(6) + byte(4) + uv(3) + uv(1) + uv(2) + uv(3) + uv(4) +
      // PROPERTY by name number with one integer value; XYABSOLUTE.
      byte(28) + byte(0x16) + uv(1) + uv(8) + uv(5) + byte(15);
  const std::string base = file(body);
  auto first = inspect_oasis_inventory(base);
  ASSERT_TRUE(first) << first.error().message << " at " << first.error().byte_offset;
  EXPECT_TRUE(
      validate_oasis_semantic_dto_v1(first->model, base.size(), first->name, first->counts, first->properties));
  std::uint64_t state = 0x9E3779B97F4A7C15ULL;
  auto next = [&] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  int accepted = 0;
  for (int i = 0; i < 3000; ++i) {
    std::string m = base;
    const int edits = 1 + static_cast<int>(next() % 3);
    for (int e = 0; e < edits; ++e) {
      const std::size_t at = 13 + next() % (m.size() - 13 - 256);
      m[at] = static_cast<char>(next() & 0xFF);
    }
    auto inv = inspect_oasis_inventory(m);
    if (!inv) continue;
    // The walk and the decoder frame some fields differently on purpose (a
    // PATH extension scheme is one byte to the walk and an integer to the
    // decoder), so a damaged file may give a model that its validator
    // rejects, which fails the inspection. A file both read to the end must
    // always agree.
    const bool whole = inv->model.complete && inv->properties.at("record_framing") == "complete";
    if (whole) {
      ++accepted;
      ASSERT_TRUE(validate_oasis_semantic_dto_v1(inv->model, m.size(), inv->name, inv->counts, inv->properties))
          << "mutation " << i << "\n" << inv->model.write_json();
    }
    // Whatever the model, the inspection answers with a receipt or an error.
    auto receipt = qj_io::eda_artifact_inspect::inspect_eda_artifact_json_v1(
        qj_io::eda_artifact_inspect::EdaArtifactInspectRequestV1::create(
            qj_io::eda_artifact_inspect::EdaArtifactInspectFormatV1::Oasis, m));
    if (!receipt) {
      EXPECT_EQ(receipt.error().message(),
                "OASIS inspection failed: decoded OASIS semantic DTO failed bounded validation");
    }
  }
  EXPECT_GT(accepted, 50);
}

}  // namespace

namespace {

TEST(OasisProgram, EmptyBodyReceiptExactly) {
  quor_testing::TempWorkspace ws;
  const std::string bytes = file("");
  ws.write("e.oas", bytes);
  const std::string input_sha = quor_base::hash::sha256_hex(bytes);
  std::string request = "{\"schema\":\"eda.artifact-inspect.request.v1\",\"format\":\"oasis\",\"input_bytes\":[";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i) request += ",";
    request += std::to_string(static_cast<unsigned char>(bytes[i]));
  }
  request += "]}";
  const std::string expected =
      "{\"schema\":\"eda.artifact-inspect.result.v1\",\"operation_id\":\"eda.artifact-inspect.v1\",\"version\":1,"
      "\"format\":\"oasis\",\"input\":{\"sha256\":\"" + input_sha + "\",\"byte_length\":" +
      std::to_string(bytes.size()) +
      "},\"normalized_summary\":{\"summary_kind\":\"oasis_bounded_inventory\",\"name\":null,"
      "\"referenced_content_sha256\":null,\"counts\":{\"framed_record_count\":2,\"name_table_offset_count\":0},"
      "\"properties\":{\"coordinate_mode\":\"not_observed\",\"decompression\":\"not_performed\",\"drc\":"
      "\"not_performed\",\"end_record\":\"present\",\"end_validation_scheme\":\"none\",\"format_validation\":"
      "\"not_performed\",\"geometry_semantics\":\"exact_bounded\",\"inventory_coverage\":\"complete\",\"magic\":"
      "\"present\",\"placement_semantics\":\"exact_bounded\",\"record_framing\":\"complete\","
      "\"semantic_record_bodies\":\"decoded_bounded_subset\",\"signoff\":\"not_performed\",\"subset\":"
      "\"bounded_record_inventory_and_semantics\",\"table_offsets\":\"start\",\"text_semantics\":\"exact_bounded\","
      "\"unit\":\"1000\",\"vendor_extensions\":\"not_interpreted\",\"version\":\"1.0\",\"write_export\":"
      "\"not_supported\"},\"oasis_semantics\":{\"schema\":\"tessavirn.eda.oasis-bounded-semantics.v1\",\"complete\":"
      "true,\"records_decoded\":0,\"limits\":{\"max_cells\":4096,\"max_records\":250000,\"max_elements\":250000,"
      "\"max_points_per_list\":250000,\"max_repetition_offsets\":250000,\"max_exact_json_integer\":"
      "9007199254740991},\"diagnostics\":[],\"text_count\":0,\"cells\":[]}},\"diagnostics\":[{\"severity\":"
      "\"warning\",\"code\":\"oasis_bounded_inventory_only\",\"message\":\"OASIS magic, START/END framing, bounded "
      "record inventory, and exact bounded CELL hierarchy, placement, TEXTSTRING/TEXT, point-list, repetition, "
      "rectangle, polygon, path, trapezoid, ctrapezoid, and circle semantics; no CBLOCK decompression, extension "
      "semantics, full format validation, DRC, signoff, write, export, OpenAccess, or vendor authority.\"}],"
      "\"parser\":{\"engine\":\"qj_io\",\"engine_version\":\"0.1.0\",\"parser_id\":\"quor-oasis-bounded-inventory\","
      "\"parser_version\":\"oasis-inventory-r2\",\"implementation_source\":\"qj/qj_io/oasis_inventory\","
      "\"request_sha256\":\"" + quor_base::hash::sha256_hex(request) + "\",\"input_sha256\":\"" + input_sha +
      "\"},\"authority\":{\"read_only\":true,\"semantic_authority\":false,\"semantic_authority_level\":"
      "\"partial_bounded\",\"signoff_authority\":false,\"write_supported\":false,\"export_supported\":false,"
      "\"vendor_semantics_supported\":false,\"distribution_authority\":false}}\n";
  quor_testing::RunOptions o;
  o.cwd = ws.path();
  auto r = quor_testing::run_program("quor-eda-artifact-inspect",
                                     {"inspect", "--workspace-root", ".", "--format", "oasis", "--input", "e.oas"}, {},
                                     o);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, expected);
  o.env.push_back({"QUOR_ALLOW_UNSIGNED_LOCAL_ENGINES", "1"});
  auto quor = quor_testing::run_program("quor", {"eda", "inspect", "--project", ws.path(), "--format", "oasis", "e.oas"},
                                        {}, o);
  EXPECT_EQ(quor.status, 0) << quor.err;
  EXPECT_EQ(quor.out, expected);
}

}  // namespace

namespace {

// Files written by KLayout (when it is installed), without CBLOCKs, strict
// and not: they inspect whole, their models validate, and the store admits
// the receipts. KLayout pads END with a long zero-valued length.
TEST(OasisProgram, KlayoutFilesInspectWhole) {
  const char* candidates[] = {"/usr/bin/klayout", "/usr/local/bin/klayout"};
  std::string klayout;
  for (const char* c : candidates) {
    if (::access(c, X_OK) == 0) klayout = c;
  }
  if (klayout.empty()) GTEST_SKIP() << "klayout is not installed";
  quor_testing::TempWorkspace ws;
  ws.write("make.py",
           "import pya\n"
           "ly = pya.Layout()\n"
           "top = ly.create_cell('TOP')\n"
           "sub = ly.create_cell('SUB')\n"
           "l1 = ly.layer(1, 0)\n"
           "sub.shapes(l1).insert(pya.Box(0, 0, 100, 200))\n"
           "top.shapes(l1).insert(pya.Polygon([pya.Point(0, 0), pya.Point(100, 0), pya.Point(50, 80)]))\n"
           "top.shapes(l1).insert(pya.Path([pya.Point(0, 0), pya.Point(500, 0), pya.Point(500, 300)], 20))\n"
           "top.shapes(l1).insert(pya.Text('hello', pya.Trans(pya.Point(10, 20))))\n"
           "top.insert(pya.CellInstArray(sub.cell_index(), pya.Trans(pya.Point(0, 2000)), pya.Vector(300, 0), "
           "pya.Vector(0, 400), 3, 2))\n"
           "top.insert(pya.CellInstArray(sub.cell_index(), pya.ICplxTrans(1.5, 30, False, pya.Vector(-700, 10))))\n"
           "for name, strict in [('plain.oas', False), ('strict.oas', True)]:\n"
           "    o = pya.SaveLayoutOptions()\n"
           "    o.format = 'OASIS'\n"
           "    o.oasis_write_cblocks = False\n"
           "    o.oasis_compression_level = 0\n"
           "    o.oasis_strict_mode = strict\n"
           "    ly.write(name, o)\n");
  quor_testing::RunOptions o;
  o.cwd = ws.path();
  auto made = quor_testing::run_path(klayout, {"-b", "-r", "make.py"}, {}, o);
  ASSERT_EQ(made.status, 0) << made.err;
  for (const char* name : {"plain.oas", "strict.oas"}) {
    SCOPED_TRACE(name);
    auto r = quor_testing::run_program("quor-eda-artifact-inspect",
                                       {"inspect", "--workspace-root", ".", "--format", "oasis", "--input", name}, {},
                                       o);
    ASSERT_EQ(r.status, 0) << r.err;
    auto receipt = qj_io::eda_artifact_inspect::EdaArtifactInspectResultV1::read_json(r.out);
    ASSERT_TRUE(receipt);
    const auto& s = receipt->normalized_summary;
    ASSERT_TRUE(s.oasis_semantics);
    EXPECT_TRUE(s.oasis_semantics->complete);
    EXPECT_EQ(s.properties.at("record_framing"), "complete");
    EXPECT_EQ(s.counts.at("placement_record_count"), 2u);
    EXPECT_EQ(s.counts.at("text_record_count"), 1u);
    ws.write(std::string(name) + ".json", r.out);
    auto stored = quor_testing::run_program(
        "quor-eda-artifact-inspect", {"artifact", "store", "--workspace", ".", "--input", std::string(name) + ".json"},
        {}, o);
    EXPECT_EQ(stored.status, 0) << stored.err;
  }
}

}  // namespace
