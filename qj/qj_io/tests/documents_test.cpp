#include <gtest/gtest.h>

#include "qj/qj_io/eda_artifact_inspect/inspect.hpp"
#include "qj/qj_io/gds/documents.hpp"

namespace {

namespace ins = qj_io::eda_artifact_inspect;
using ins::EdaArtifactInspectFormatV1;

TEST(InspectDocuments, FormatNamesAndSpellingsAreNotInterchangeable) {
  EXPECT_EQ(ins::format_from_cli_name("sdc-legacy"), EdaArtifactInspectFormatV1::SdcLegacy);
  EXPECT_EQ(ins::format_from_cli_name("kicad-pcb"), EdaArtifactInspectFormatV1::KicadPcb);
  for (const char* n : {"sdc_legacy", "SDC", "kicad_pcb", " sdc"}) EXPECT_FALSE(ins::format_from_cli_name(n)) << n;
}

TEST(InspectDocuments, SummaryAndDiagnosticForms) {
  ins::EdaArtifactNormalizedSummaryV1 s;
  s.summary_kind = "k";
  EXPECT_EQ(quor_json::to_compact(s),
            "{\"summary_kind\":\"k\",\"name\":null,\"referenced_content_sha256\":null,\"counts\":{},\"properties\":{}}");
  s.counts["line_count"] = 1;
  s.counts["comment_line_count"] = 2;
  s.gds_hierarchy_references = qj_io::gds::GdsHierarchyReferencesV1{"gds.hierarchy-references.v1", {}};
  EXPECT_EQ(quor_json::to_compact(s),
            "{\"summary_kind\":\"k\",\"name\":null,\"referenced_content_sha256\":null,\"counts\":{\"comment_line_count\":"
            "2,\"line_count\":1},\"properties\":{},\"gds_hierarchy_references\":{\"schema\":"
            "\"gds.hierarchy-references.v1\",\"structures\":[]}}");
  auto d = ins::byte_warning("c", "m", 0);
  EXPECT_EQ(quor_json::to_compact(d), "{\"severity\":\"warning\",\"code\":\"c\",\"message\":\"m\",\"byte_offset\":0}");
  const char* bad[] = {
      "{\"severity\":\"warning\",\"code\":\"c\",\"message\":\"m\",\"line\":-1}",
      "{\"severity\":\"warning\",\"code\":\"c\",\"message\":\"m\",\"line\":1.5}",
      "{\"severity\":\"error\",\"code\":\"c\",\"message\":\"m\"}",
      "{\"severity\":\"info\",\"code\":\"c\",\"message\":\"m\",\"x\":1}",
  };
  for (const char* t : bad) EXPECT_FALSE(quor_json::read<ins::EdaArtifactInspectDiagnosticV1>(t)) << t;
  auto repeated = quor_json::read<ins::CountMap>("{\"a\":1,\"a\":2}");
  ASSERT_TRUE(repeated);
  EXPECT_EQ(repeated->at("a"), 2u);
}

TEST(InspectDocuments, ResultsReadStrictlyAndRewriteIdentically) {
  auto built = ins::inspect_eda_artifact_json_v1(
      ins::EdaArtifactInspectRequestV1::create(EdaArtifactInspectFormatV1::SdcLegacy, "a\n"));
  ASSERT_TRUE(built);
  auto again = ins::inspect_eda_artifact_json_v1(
      ins::EdaArtifactInspectRequestV1::create(EdaArtifactInspectFormatV1::SdcLegacy, "a\n"));
  EXPECT_EQ(*built, *again);
  auto read = ins::EdaArtifactInspectResultV1::read_json(*built + " \n");
  ASSERT_TRUE(read);
  EXPECT_EQ(*ins::canonical_eda_artifact_inspect_result_json_v1(*read), *built);
  struct Case {
    const char* name;
    std::string from, to;
  };
  const Case cases[] = {
      {"version as text", "\"version\":1", "\"version\":\"1\""},
      {"version beyond 32 bits", "\"version\":1", "\"version\":4294967296"},
      {"second format", "\"format\":\"sdc_legacy\"", "\"format\":\"sdc_legacy\",\"format\":\"sdc_legacy\""},
      {"cli spelling", "\"format\":\"sdc_legacy\"", "\"format\":\"sdc-legacy\""},
      {"missing distribution", ",\"distribution_authority\":false", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string t = *built;
    t.replace(t.find(c.from), c.from.size(), c.to);
    EXPECT_FALSE(ins::EdaArtifactInspectResultV1::read_json(t));
  }
  EXPECT_FALSE(ins::EdaArtifactInspectResultV1::read_json(*built + "{}"));
}

TEST(InspectDocuments, RequestChecksComeFirstAndInOrder) {
  auto r = ins::EdaArtifactInspectRequestV1::create(EdaArtifactInspectFormatV1::Gds, "");
  r.schema = "EDA.artifact-inspect.request.v1";
  EXPECT_EQ(ins::build_eda_artifact_inspect_result_v1(r).error().message(),
            "unsupported EDA artifact inspect request schema");
  EXPECT_EQ(ins::build_eda_artifact_inspect_result_v1(
                ins::EdaArtifactInspectRequestV1::create(EdaArtifactInspectFormatV1::Gds, ""))
                .error()
                .message(),
            "EDA artifact inspect input is empty");
  EXPECT_EQ(ins::build_eda_artifact_inspect_result_v1(
                ins::EdaArtifactInspectRequestV1::create(EdaArtifactInspectFormatV1::Gds, std::string(67108865, 'x')))
                .error()
                .message(),
            "EDA artifact inspect input exceeds 67108864 bytes");
  EXPECT_EQ(ins::build_eda_artifact_inspect_result_v1(
                ins::EdaArtifactInspectRequestV1::create(EdaArtifactInspectFormatV1::SdcLegacy, std::string("a\0b", 3)))
                .error()
                .message(),
            "SDC legacy inspection failed: NUL bytes are not accepted");
  EXPECT_EQ(ins::build_eda_artifact_inspect_result_v1(
                ins::EdaArtifactInspectRequestV1::create(EdaArtifactInspectFormatV1::Spef, "\xff"))
                .error()
                .message(),
            "SPEF input is not valid UTF-8");
}

TEST(GdsDocuments, TaggedEntriesReadStrictly) {
  using Entry = qj_io::gds::GdsReferenceInventoryEntryV1;
  auto ok = quor_json::read<Entry>(
      "{\"target_structure_index\":1,\"translation_x_db\":-2147483648,\"translation_y_db\":0,"
      "\"record_byte_offset\":7,\"kind\":\"sref\"}");
  ASSERT_TRUE(ok) << ok.error().describe();
  EXPECT_EQ(quor_json::to_compact(*ok),
            "{\"kind\":\"sref\",\"target_structure_index\":1,\"translation_x_db\":-2147483648,\"translation_y_db\":0,"
            "\"record_byte_offset\":7}");
  struct Case {
    const char* name;
    std::string text;
    std::string error;
  };
  const Case cases[] = {
      {"capital kind", "{\"kind\":\"SREF\"}", "unknown variant `SREF`, expected `sref` or `aref`"},
      {"numeric kind", "{\"kind\":1}", "invalid type: integer `1`, expected variant identifier"},
      {"kind wins over unknown", "{\"x\":1,\"kind\":\"x\"}", "unknown variant `x`, expected `sref` or `aref`"},
      {"columns beyond u16",
       "{\"kind\":\"aref\",\"target_structure_index\":0,\"columns\":65536,\"rows\":1,\"anchors\":[],"
       "\"record_byte_offset\":0}",
       "invalid value: integer `65536`, expected u16"},
      {"two anchors",
       "{\"kind\":\"aref\",\"target_structure_index\":0,\"columns\":1,\"rows\":1,\"anchors\":[{\"x_db\":0,\"y_db\":0},"
       "{\"x_db\":0,\"y_db\":0}],\"record_byte_offset\":0}",
       "invalid length 2, expected an array of length 3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = quor_json::read<Entry>(c.text);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, c.error);
  }
  using T = qj_io::gds::GdsReferenceTransformInventoryEntryV1;
  auto t = quor_json::read<T>("{\"kind\":\"aref\",\"reference_record_byte_offset\":4,\"strans\":null}");
  ASSERT_TRUE(t) << t.error().describe();
  EXPECT_EQ(quor_json::to_compact(*t), "{\"kind\":\"aref\",\"reference_record_byte_offset\":4}");
  EXPECT_FALSE(quor_json::read<T>("{\"kind\":\"sref\",\"reference_record_byte_offset\":4,\"strans\":{"
                                  "\"record_byte_offset\":0,\"raw_payload_be\":[256,0]}}"));
}

}  // namespace
