#include <gtest/gtest.h>

#include "qj/qj_io/eda_artifact_inspect/inspect.hpp"
#include "qj/qj_io/gds/identity.hpp"
#include "qj/qj_io/gds/inspection.hpp"
#include "qj/qj_io/tests/gds_builder.hpp"

namespace {

using gds_test::Stream;
using namespace qj_io::gds;
namespace insp = qj_io::eda_artifact_inspect;

// TOP (index 0) holds an SREF to CELL (index 1) at (100, -50), whose record
// starts at byte 120 (a 26-byte library name puts it there), and CELL holds
// one boundary.
Stream worked_example(bool with_aref, bool with_transform) {
  Stream s;
  s.begin(std::string(26, 'L')).structure("TOP");
  EXPECT_EQ(s.sref("CELL", 100, -50), 120u);
  if (with_aref) {
    EXPECT_EQ(s.offset(), 148u);
    s.record(0x0b, 0, "").sname("CELL");
    if (with_transform) {
      EXPECT_EQ(s.offset(), 160u);
      s.strans(0x80, 0x00);
      EXPECT_EQ(s.offset(), 166u);
      s.angle(Stream::bytes_of({0x42, 0x5A, 0, 0, 0, 0, 0, 0}));
    }
    s.colrow(2, 3).xy({{0, 0}, {200, 0}, {0, 300}}).endel();
  }
  s.endstr().structure("CELL").boundary().endstr().endlib();
  return s;
}

TEST(GdsIdentity, WorkedExamplesHaveTheirDigests) {
  GdsHierarchyReferencesV1 one{"x", {{"A", {}}}};
  EXPECT_EQ(gds_hierarchy_sha256_v1(one), "fb80a17de82024e9f3562f0c58e76d9f7c331df03182e440b6488b332144d4ed");

  auto r3 = inspect_gdsii_bytes(worked_example(false, false).bytes);
  ASSERT_TRUE(r3) << r3.error().display();
  ASSERT_EQ(r3->index(), 1u);
  const auto& t = std::get<1>(*r3);
  EXPECT_EQ(t.hierarchy_sha256, "f08657df88a0b68b931ed4bf6d1241d5e97e1eac4633721eaa275ea4f9b38329");
  // The schema never enters the identity.
  auto renamed = t.hierarchy;
  renamed.schema = "other";
  EXPECT_EQ(gds_hierarchy_sha256_v1(renamed), t.hierarchy_sha256);

  auto r6 = inspect_gdsii_bytes(worked_example(true, true).bytes);
  ASSERT_TRUE(r6) << r6.error().display();
  ASSERT_EQ(r6->index(), 4u);
  const auto& v6 = std::get<4>(*r6);
  EXPECT_EQ(v6.base.inventory_sha256, "81fe5d47e09e668b9a46d94e3d918a45ee1f1ed379b8519b0a457233f072f522");
  EXPECT_EQ(v6.transforms_sha256, "4d250aa547d842079e13cde620cfe965364c70d256a3c86364f81c36db256e5b");
}

struct Rev {
  const char* name;
  std::string bytes;
  std::string version;
  std::size_t counts;
  std::size_t properties;
};

TEST(GdsInspection, ContentChoosesTheRevision) {
  Stream r2;
  r2.begin().structure("A").boundary().path(2, 10).endstr().endlib();
  Stream r5;
  r5.begin().structure("A").boundary().endstr().structure("TOP");
  r5.record(0x0a, 0, "").sname("A").strans(0, 0).xy({{1, 2}}).endel();
  r5.endstr().endlib();
  Stream r6mag;
  r6mag.begin().structure("A").boundary().endstr().structure("TOP");
  r6mag.record(0x0a, 0, "").sname("A").strans(0, 0).mag(Stream::bytes_of({0x41, 0x10, 0, 0, 0, 0, 0, 0}));
  r6mag.xy({{1, 2}}).endel().endstr().endlib();
  Stream r4;
  r4.begin().structure("A").boundary().endstr().structure("TOP");
  r4.aref("A", 2, 3);
  r4.endstr().endlib();
  const Rev cases[] = {
      {"boundary and path", r2.bytes, "gds-boundary-path-r2", 7, 3},
      {"one SREF", worked_example(false, false).bytes, "gds-translation-sref-r3", 11, 5},
      {"one AREF", r4.bytes, "gds-array-reference-r4", 14, 5},
      {"zero STRANS", r5.bytes, "gds-identity-strans-r5", 15, 5},
      {"MAG of one", r6mag.bytes, "gds-raw-reference-transform-r6", 17, 7},
      {"STRANS and ANGLE", worked_example(true, true).bytes, "gds-raw-reference-transform-r6", 17, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto f = insp::inspect_gds(c.bytes);
    ASSERT_TRUE(f) << f.error().message();
    EXPECT_EQ(f->parser_version, c.version);
    EXPECT_EQ(f->summary.counts.size(), c.counts);
    EXPECT_EQ(f->summary.properties.size(), c.properties);
    EXPECT_EQ(f->summary.summary_kind, "gds_bounded");
    ASSERT_EQ(f->diagnostics.size(), 1u);
  }
  auto r2f = insp::inspect_gds(r2.bytes);
  EXPECT_EQ(r2f->parser_id, "qj_io::gds::parse_gdsii_bytes");
  EXPECT_EQ(r2f->summary.properties.at("user_unit_m"), "0.001");
  EXPECT_EQ(r2f->summary.properties.at("database_unit_m"), "0.000000001");
  EXPECT_EQ(r2f->summary.counts.at("record_count"), 19u);
  EXPECT_EQ(r2f->summary.counts.at("layer_count"), 2u);
  auto r5f = insp::inspect_gds(r5.bytes);
  EXPECT_EQ(r5f->summary.counts.at("identity_strans_count"), 1u);
  auto r3f = insp::inspect_gds(worked_example(false, false).bytes);
  EXPECT_EQ(r3f->summary.properties.at("hierarchy_sha256"),
            "f08657df88a0b68b931ed4bf6d1241d5e97e1eac4633721eaa275ea4f9b38329");
  EXPECT_EQ(r3f->summary.counts.at("max_reference_depth"), 1u);
  EXPECT_EQ(r3f->summary.counts.at("root_structure_count"), 1u);
}

TEST(GdsInspection, ReferenceProblemsNameTheChosenPath) {
  Stream missing_r3;
  missing_r3.begin().structure("TOP");
  missing_r3.sref("NOPE", 0, 0);
  missing_r3.endstr().endlib();
  Stream missing_r4;
  missing_r4.begin().structure("TOP");
  missing_r4.aref("NOPE", 1, 1);
  missing_r4.endstr().endlib();
  Stream cycle;
  cycle.begin().structure("A");
  cycle.sref("B", 0, 0);
  cycle.endstr().structure("B");
  cycle.sref("A", 0, 0);
  cycle.endstr().endlib();
  Stream self;
  self.begin().structure("A");
  self.aref("A", 1, 1);
  self.endstr().endlib();
  Stream dup;
  dup.begin().structure("A").boundary().endstr().structure("A");
  dup.sref("A", 0, 0);
  dup.endstr().endlib();
  struct Case {
    const char* name;
    std::string bytes;
    std::string error;
  };
  const Case cases[] = {
      {"r3 target", missing_r3.bytes, "GDSII inspection failed: invalid input: GDS r3 reference target NOPE does not exist"},
      {"r4 target", missing_r4.bytes, "GDSII inspection failed: invalid input: GDS r4 reference target NOPE does not exist"},
      {"cycle", cycle.bytes, "GDSII inspection failed: invalid input: GDS r3 hierarchy graph is invalid"},
      {"self", self.bytes, "GDSII inspection failed: invalid input: GDS r4 reference graph is invalid"},
      {"duplicate", dup.bytes, "GDSII inspection failed: invalid input: GDS r3 duplicate structure name A"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto f = insp::inspect_gds(c.bytes);
    ASSERT_FALSE(f);
    EXPECT_EQ(f.error().message(), c.error);
  }
  Stream dup_no_refs;
  dup_no_refs.begin().structure("A").boundary().endstr().structure("A").boundary().endstr().endlib();
  EXPECT_TRUE(insp::inspect_gds(dup_no_refs.bytes));
}

TEST(GdsInspection, ChainDepthIsBoundedAtSixtyFour) {
  auto chain = [](int n) {
    Stream s;
    s.begin();
    for (int i = 0; i < n; ++i) {
      s.structure("S" + std::to_string(i));
      if (i + 1 < n) {
        s.sref("S" + std::to_string(i + 1), 0, 0);
      } else {
        s.boundary();
      }
      s.endstr();
    }
    s.endlib();
    return s.bytes;
  };
  auto ok = insp::inspect_gds(chain(65));
  ASSERT_TRUE(ok) << ok.error().message();
  EXPECT_EQ(ok->summary.counts.at("max_reference_depth"), 64u);
  auto over = insp::inspect_gds(chain(66));
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().message(), "GDSII inspection failed: invalid input: GDS r3 hierarchy graph is invalid");
}

TEST(GdsLibrary, RealEncodingAndPreflightAccounting) {
  struct Case {
    double value;
    std::array<std::uint8_t, 8> bytes;
  };
  const Case cases[] = {
      {1.0, {0x41, 0x10, 0, 0, 0, 0, 0, 0}},
      {0.001, {0x3E, 0x41, 0x89, 0x37, 0x4B, 0xC6, 0xA7, 0xF0}},
      {1e-9, {0x39, 0x44, 0xB8, 0x2F, 0xA0, 0x9B, 0x5A, 0x54}},
      {360.0, {0x43, 0x16, 0x80, 0, 0, 0, 0, 0}},
      {-0.0, {0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    auto r = f64_to_gds_real8(c.value);
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, c.bytes) << c.value;
    EXPECT_EQ(gds_real8_to_f64(c.bytes.data()), c.value == 0.0 ? 0.0 : c.value);
  }
  EXPECT_EQ(f64_to_gds_real8(-1.0).error().display(),
            "invalid input: GDS REAL8 writer only supports finite non-negative values");
  EXPECT_EQ(f64_to_gds_real8(4.9e-324).error().display(), "invalid input: GDS REAL8 exponent is out of range");
  EXPECT_EQ(f64_to_gds_real8(std::pow(16.0, 63)).error().display(),
            "invalid input: GDS REAL8 exponent is out of range");
  std::uint8_t ef[8] = {0x3E, 0x41, 0x89, 0x37, 0x4B, 0xC6, 0xA7, 0xEF};
  EXPECT_EQ(unit_text(gds_real8_to_f64(ef)), "0.001");

  GdsLibrary lib;
  lib.name = "L";
  lib.database_unit_in_user_units = 0.001;
  lib.database_unit_in_metres = 1e-9;
  lib.structures.push_back(GdsStructure{"S", {GdsElement{{{0, 0}, {1, 1}}, std::nullopt, 1, 0, GdsElementKind::Boundary}}, {}});
  auto p = lib.preflight();
  ASSERT_TRUE(p) << p.error().display();
  EXPECT_EQ(p->record_count, 13u);
  EXPECT_EQ(p->encoded_byte_count, 142u);
  EXPECT_EQ(p->layer_count, 1u);
  EXPECT_EQ(p->xy_point_count, 2u);

  GdsLibrary two = lib;
  two.structures.push_back(two.structures[0]);
  EXPECT_TRUE(two.preflight());
  GdsReference ref;
  ref.structure_name = "S";
  ref.points = {{0, 0}};
  two.structures[0].references.push_back(ref);
  EXPECT_EQ(two.preflight().error().display(), "invalid input: GDS references require unique structure names");
  GdsLibrary width = lib;
  width.structures[0].elements[0].width = 0;
  EXPECT_EQ(width.preflight().error().display(), "invalid input: GDS path width must be positive");
  GdsLibrary big = lib;
  big.name = std::string(5000, 'n');
  EXPECT_EQ(big.preflight().error().display(), "invalid input: GDS library name exceeds 4096 bytes");
  GdsLibrary subnormal = lib;
  subnormal.database_unit_in_metres = 4.9e-324;
  EXPECT_EQ(subnormal.preflight().error().display(), "invalid input: GDS REAL8 exponent is out of range");
}

TEST(GdsValidators, BoundaryPathWindowAndUnitTexts) {
  CountMap counts{{"record_count", 13}, {"structure_count", 1}, {"element_count", 1}, {"boundary_count", 1},
                  {"path_count", 0},    {"layer_count", 1},     {"xy_point_count", 2}};
  PropertyMap props{{"subset", "strict_boundary_path"}, {"user_unit_m", "0.001"}, {"database_unit_m", "1"}};
  std::optional<std::string> name = "L";
  for (std::uint64_t z : {142u, 144u, 65670u}) EXPECT_TRUE(validate_gds_inspection_inventory_v2(name, counts, props, z)) << z;
  for (std::uint64_t z : {141u, 143u, 65672u}) EXPECT_FALSE(validate_gds_inspection_inventory_v2(name, counts, props, z)) << z;
  for (const char* bad : {"1e-3", "0.0010", "1.0", "+0.001", "-0.001", "0", "inf"}) {
    auto p = props;
    p["user_unit_m"] = bad;
    EXPECT_FALSE(validate_gds_inspection_inventory_v2(name, counts, p, 142)) << bad;
  }
  auto extra = counts;
  extra["sref_count"] = 0;
  EXPECT_FALSE(validate_gds_inspection_inventory_v2(name, extra, props, 142));
  auto no_elements = counts;
  no_elements["element_count"] = 0;
  no_elements["boundary_count"] = 0;
  no_elements["xy_point_count"] = 0;
  EXPECT_FALSE(validate_gds_inspection_inventory_v2(name, no_elements, props, 142));
  EXPECT_FALSE(validate_gds_inspection_inventory_v2(std::nullopt, counts, props, 142));
}

}  // namespace
