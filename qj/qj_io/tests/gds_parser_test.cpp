#include <gtest/gtest.h>

#include "qj/qj_io/gds/inspection.hpp"
#include "qj/qj_io/tests/gds_builder.hpp"

namespace {

using gds_test::Stream;
using namespace qj_io::gds;

std::string smallest() {
  Stream s;
  s.header().bgnlib().libname("LIB").units().bgnstr().strname("TOP").boundary(1, {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}});
  s.endstr().endlib();
  return s.bytes;
}

std::string parse_error(std::string_view bytes) {
  auto parser = GdsParser::create(bytes);
  if (!parser) return parser.error().display();
  auto m = std::move(*parser).parse();
  return m ? std::string("ok") : m.error().display();
}

TEST(GdsParser, SmallestStreamHasThirteenRecordsAtTheirOffsets) {
  std::string b = smallest();
  ASSERT_EQ(b.size(), 170u);
  auto m = std::move(*GdsParser::create(b)).parse();
  ASSERT_TRUE(m) << m.error().display();
  EXPECT_EQ(m->record_count, 13u);
  EXPECT_EQ(m->library.name, "LIB");
  ASSERT_EQ(m->library.structures.size(), 1u);
  EXPECT_EQ(m->library.structures[0].elements[0].points.size(), 5u);
  EXPECT_DOUBLE_EQ(m->library.database_unit_in_user_units, 0.001);
  EXPECT_EQ(unit_text(m->library.database_unit_in_metres), "0.000000001");
}

TEST(GdsParser, RefusesBrokenStreamsWithTheOffendingOffset) {
  std::string b = smallest();
  std::string bad_layer = b;
  bad_layer[102 + 3] = 3;
  Stream st;
  st.begin().structure("TOP");
  std::string text_elem = st.bytes + std::string("\x00\x04\x0c\x00", 4);
  Stream aref_at_layer;
  aref_at_layer.begin().structure("TOP").record(0x08, 0, "").record(0x0b, 0, "");
  Stream sref_at_layer;
  sref_at_layer.begin().structure("TOP").record(0x08, 0, "").record(0x0a, 0, "");
  Stream mag_after_sname;
  mag_after_sname.begin().structure("TOP").record(0x0a, 0, "").sname("A").mag(std::string(8, '\0'));
  Stream one_point;
  one_point.begin().structure("TOP").record(0x08, 0, "").layer(1).datatype(0).xy({{0, 0}});
  Stream bgnstr_in_structure;
  bgnstr_in_structure.begin().structure("TOP").bgnstr();
  Stream endlib_first;
  endlib_first.begin().endlib();
  Stream zero_units;
  zero_units.header().bgnlib().libname("L").units(std::string(8, '\0') + Stream::default_units().substr(8));
  Stream negative_units;
  negative_units.header().bgnlib().libname("L").units("\xBE" + Stream::default_units().substr(1));
  Stream two_nuls;
  two_nuls.header().bgnlib().record(0x02, 6, std::string("ABCD\0\0", 6));
  Stream nul_pair;
  nul_pair.header().bgnlib().record(0x02, 6, std::string("\0\0", 2));
  Stream high;
  high.header().bgnlib().record(0x02, 6, "A\xC3");
  Stream zero_width;
  zero_width.begin().structure("T").record(0x09, 0, "").layer(1).datatype(0).width(0);
  Stream bad_colrow;
  bad_colrow.begin().structure("T").record(0x0b, 0, "").sname("T").colrow(0, 1);
  struct Case {
    const char* name;
    std::string bytes;
    std::string error;
  };
  const Case cases[] = {
      {"empty", "", "invalid input: GDS byte 0: GDS stream ended; expected HEADER"},
      {"byte after ENDLIB", b + "x", "invalid input: GDS byte 170: trailing bytes after ENDLIB"},
      {"padding after ENDLIB", b + std::string(2048, '\0'), "invalid input: GDS byte 170: trailing bytes after ENDLIB"},
      {"no ENDLIB", b.substr(0, 166), "invalid input: GDS byte 166: GDS stream ended; expected BGNSTR or ENDLIB"},
      {"layer data type", bad_layer, "invalid input: GDS byte 102: LAYER data type 3 is invalid; expected 2"},
      {"truncated header", b.substr(0, 2), "invalid input: GDS byte 0: truncated GDS record header"},
      {"length 0", std::string("\x00\x00\x00\x02", 4), "invalid input: GDS byte 0: GDS record length must be even and at least four"},
      {"length 3", std::string("\x00\x03\x00\x02", 4), "invalid input: GDS byte 0: GDS record length must be even and at least four"},
      {"length 5", std::string("\x00\x05\x00\x02\x02", 5), "invalid input: GDS byte 0: GDS record length must be even and at least four"},
      {"length past end", std::string("\x00\x08\x00\x02\x02\x58", 6), "invalid input: GDS byte 0: GDS record length exceeds remaining input"},
      {"TEXT", text_elem, "invalid input: GDS byte 98: unsupported record type 0x0c"},
      {"AREF at LAYER", aref_at_layer.bytes, "invalid input: GDS byte 102: unsupported record type 0x0b"},
      {"SREF at LAYER", sref_at_layer.bytes, "invalid input: GDS byte 102: SREF appeared out of order; expected LAYER"},
      {"MAG after SNAME", mag_after_sname.bytes, "invalid input: GDS byte 108: MAG appeared out of order; expected STRANS or XY with one point"},
      {"one point element", one_point.bytes, "invalid input: GDS byte 114: XY payload length is invalid"},
      {"BGNSTR without ENDSTR", bgnstr_in_structure.bytes, "invalid input: GDS byte 98: BGNSTR appeared out of order; expected BOUNDARY, PATH, SREF, AREF, or ENDSTR"},
      {"ENDLIB without structure", endlib_first.bytes, "invalid input: GDS byte 62: ENDLIB requires at least one completed structure"},
      {"version 5", Stream().header(5).bytes, "invalid input: GDS byte 0: HEADER version 5 is unsupported; expected 600"},
      {"version -1", Stream().header(-1).bytes, "invalid input: GDS byte 0: HEADER version -1 is unsupported; expected 600"},
      {"zero units", zero_units.bytes, "invalid input: GDS byte 40: UNITS values must be finite, positive, and nonzero"},
      {"negative units", negative_units.bytes, "invalid input: GDS byte 40: UNITS values must be finite, positive, and nonzero"},
      {"two trailing NULs", two_nuls.bytes, "invalid input: GDS byte 34: LIBNAME contains an embedded NUL"},
      {"two NULs", nul_pair.bytes, "invalid input: GDS byte 34: LIBNAME contains an embedded NUL"},
      {"non-ASCII name", high.bytes, "invalid input: GDS byte 34: LIBNAME must contain valid ASCII"},
      {"zero width", zero_width.bytes, "invalid input: GDS byte 112: WIDTH must be positive"},
      {"COLROW zero", bad_colrow.bytes, "invalid input: GDS byte 106: COLROW columns and rows must each be within 1..=32767"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(parse_error(c.bytes), c.error);
  }
}

TEST(GdsParser, StructureCapIsInclusive) {
  auto make = [](int n) {
    Stream s;
    s.begin();
    for (int i = 0; i < n; ++i) s.structure("S" + std::to_string(i)).endstr();
    return s;
  };
  Stream ok = make(4096);
  std::string b4096 = ok.bytes + Stream().endlib().bytes;
  // Structures without elements are valid to the parser; the preflight only
  // wants at least one structure.
  EXPECT_EQ(parse_error(b4096), "ok");
  Stream over = make(4096);
  std::size_t at = over.offset();
  over.structure("X").endstr().endlib();
  EXPECT_EQ(parse_error(over.bytes),
            "invalid input: GDS byte " + std::to_string(at) + ": GDS structure count exceeds 4096");
}

TEST(GdsParser, RecordCapCountsEveryFramedRecord) {
  Stream s;
  s.begin().structure("T");
  // 4 library records + 2 so far; BOUNDARY groups of 5 records.
  int records = 6;
  while (records + 5 <= 250000) {
    s.boundary(1, {{0, 0}, {1, 1}});
    records += 5;
  }
  // 249996 records so far; ENDSTR and ENDLIB make 249998.
  s.endstr().endlib();
  EXPECT_EQ(parse_error(s.bytes), "ok");
}

}  // namespace
