#include <gtest/gtest.h>

#include "cli/release/capability_registry.hpp"
#include "cli/tests/release_fixture.hpp"

namespace {

using namespace release_testing;
using quor_cli::release::CapabilityRegistry;

std::string check(const std::string& text) {
  auto r = CapabilityRegistry::parse(text);
  if (!r) return r.error().text();
  auto v = quor_cli::release::validate_capability_registry(*r);
  if (!v) return v.error().text();
  return "ok";
}

const std::string kSchema = "engine capability catalog does not match the v1 schema";
const std::string kHeader = "engine capability catalog header or bounds are invalid";
const std::string kTaxonomy = "engine capability taxonomy is invalid";
const std::string kTaxonomyIds = "engine capability taxonomy identifiers are invalid";
const std::string kOperation = "engine capability operation contract is invalid";
const std::string kSurface = "engine capability surface bounds are invalid";
const std::string kEvidence = "engine capability evidence path is invalid";

struct Case {
  const char* name;
  std::function<void(RegistrySpec&)> change;
  std::string expected;
};

void replace(std::string& s, const std::string& from, const std::string& to) {
  auto at = s.find(from);
  ASSERT_NE(at, std::string::npos) << from;
  s.replace(at, from.size(), to);
}

OperationSpec& op0(RegistrySpec& r) { return r.operations[0]; }

TEST(CapabilityRegistry, ReadsStrictlyAndChecksInOrder) {
  const std::vector<Case> cases = {
      {"accepted", [](RegistrySpec&) {}, "ok"},
      {"extra top-level key", [](RegistrySpec& r) { r.header += ",\"extra\":null"; }, kSchema},
      {"trailing comma after the document",
       [](RegistrySpec& r) { r.raw_operations = "[" + operation_json(OperationSpec{}) + "]},"; }, kSchema},
      {"status word in another case", [](RegistrySpec& r) { op0(r).status = "Real"; }, kSchema},
      {"status word with a space", [](RegistrySpec& r) { op0(r).status = "real "; }, kSchema},
      {"status word in object form",
       [](RegistrySpec& r) {
         r.raw_operations = "[" + operation_json(OperationSpec{}) + "]";
         replace(r.raw_operations, "\"status\":\"real\",\"userFacing\"", "\"status\":{\"real\":null},\"userFacing\"");
       },
       "ok"},
      {"operator as a surface kind", [](RegistrySpec& r) { op0(r).surfaces[0].kind = "operator"; }, kSchema},
      {"demo as a surface kind", [](RegistrySpec& r) { op0(r).surfaces[0].kind = "demo"; }, "ok"},
      {"readiness flag given twice",
       [](RegistrySpec& r) {
         op0(r).readiness =
             R"({"codeReady":true,"installedBinding":true,"localQualification":true,"publisher":null,"publisher":true})";
       },
       kSchema},
      {"codeReady as text",
       [](RegistrySpec& r) {
         op0(r).readiness = R"({"codeReady":"true","installedBinding":false,"localQualification":false})";
       },
       kSchema},
      {"unknown key userfacing",
       [](RegistrySpec& r) {
         r.raw_operations = "[" + operation_json(OperationSpec{}) + "]";
         replace(r.raw_operations, "\"userFacing\"", "\"userfacing\"");
       },
       kSchema},
      {"operation in array form",
       [](RegistrySpec& r) {
         r.raw_operations =
             R"([["rtl.check","rtl","T","S","o","real",true,null,[["user-cli","engine-local","n","real","user",[],"x"]],[]]])";
       },
       "ok"},
      {"operation array one value short",
       [](RegistrySpec& r) {
         r.raw_operations =
             R"([["rtl.check","rtl","T","S","o","real",true,null,[["user-cli","engine-local","n","real","user",[],"x"]]]])";
       },
       kSchema},
      {"owner repository capitalised",
       [](RegistrySpec& r) { replace(r.header, "\"repository\":\"engines\"", "\"repository\":\"Engines\""); }, kHeader},
      {"empty readiness rule",
       [](RegistrySpec& r) { replace(r.header, "\"readinessRule\":\"r\"", "\"readinessRule\":\"\""); }, kHeader},
      {"scope entry of 8193 bytes",
       [](RegistrySpec& r) { replace(r.header, "[\"a\"]", "[\"" + std::string(8193, 'a') + "\"]"); }, kHeader},
      {"no operations", [](RegistrySpec& r) { r.raw_operations = "[]"; }, kHeader},
      {"header and taxonomy both wrong",
       [](RegistrySpec& r) {
         replace(r.header, "\"repository\":\"engines\"", "\"repository\":\"Engines\"");
         r.status_taxonomy = "[]";
       },
       kHeader},
      {"status taxonomy reordered",
       [](RegistrySpec& r) {
         r.status_taxonomy =
             R"([{"id":"unsupported","meaning":"m"},{"id":"partial","meaning":"m"},{"id":"scaffold","meaning":"m"},{"id":"demo","meaning":"m"},{"id":"internal","meaning":"m"},{"id":"default-off","meaning":"m"},{"id":"real","meaning":"m"}])";
       },
       "ok"},
      {"status taxonomy with one more entry",
       [](RegistrySpec& r) { replace(r.status_taxonomy, "[", "[{\"id\":\"extra\",\"meaning\":\"m\"},"); }, kTaxonomy},
      {"default_off with an underscore",
       [](RegistrySpec& r) { replace(r.status_taxonomy, "default-off", "default_off"); }, kTaxonomy},
      {"defaultoff without the hyphen",
       [](RegistrySpec& r) { replace(r.status_taxonomy, "default-off", "defaultoff"); }, kTaxonomyIds},
      {"real twice and no unsupported",
       [](RegistrySpec& r) { replace(r.status_taxonomy, "unsupported", "real"); }, kTaxonomyIds},
      {"taxonomy id with a leading digit",
       [](RegistrySpec& r) { replace(r.status_taxonomy, "\"real\"", "\"1real\""); }, kTaxonomy},
      {"interface taxonomy made of status words",
       [](RegistrySpec& r) {
         r.interface_taxonomy = std::string(kStatusTaxonomy);
         replace(r.interface_taxonomy, "[", "[{\"id\":\"extra\",\"meaning\":\"m\"},");
       },
       kTaxonomyIds},
      {"bad operation id", [](RegistrySpec& r) { op0(r).id = "rtl..compile"; }, kOperation},
      {"engine starting with a digit", [](RegistrySpec& r) { op0(r).engine = "2d"; }, kOperation},
      {"repeated id",
       [](RegistrySpec& r) { r.operations.push_back(OperationSpec{}); }, kOperation},
      {"readiness chain broken",
       [](RegistrySpec& r) {
         op0(r).readiness = R"({"codeReady":false,"installedBinding":true,"localQualification":false})";
       },
       kOperation},
      {"qualification without binding",
       [](RegistrySpec& r) {
         op0(r).readiness = R"({"codeReady":true,"installedBinding":false,"localQualification":true})";
       },
       kOperation},
      {"readiness all true",
       [](RegistrySpec& r) {
         op0(r).readiness = R"({"codeReady":true,"installedBinding":true,"localQualification":true,"liveLease":false})";
       },
       "ok"},
      {"no surfaces", [](RegistrySpec& r) { op0(r).surfaces.clear(); }, kOperation},
      {"empty gap", [](RegistrySpec& r) { op0(r).gaps = "[\"\"]"; }, kOperation},
      {"notes of 32768 bytes", [](RegistrySpec& r) { op0(r).surfaces[0].notes = std::string(32768, 'n'); }, "ok"},
      {"notes of 32769 bytes", [](RegistrySpec& r) { op0(r).surfaces[0].notes = std::string(32769, 'n'); }, kSurface},
      {"empty notes", [](RegistrySpec& r) { op0(r).surfaces[0].notes = ""; }, kSurface},
      {"evidence path with a dot-dot",
       [](RegistrySpec& r) {
         op0(r).surfaces[0].evidence = R"([{"repository":"engines","path":"src/../lib","role":"contract"}])";
       },
       kEvidence},
      {"evidence repository capitalised",
       [](RegistrySpec& r) {
         op0(r).surfaces[0].evidence = R"([{"repository":"Engines","path":"src","role":"contract"}])";
       },
       kEvidence},
      {"title of 4096 two-byte characters",
       [](RegistrySpec& r) {
         r.raw_operations = "[" + operation_json(OperationSpec{}) + "]";
         std::string t;
         for (int i = 0; i < 4096; ++i) t += "\xc3\xa9";
         replace(r.raw_operations, "\"Title\"", "\"" + t + "\"");
       },
       "ok"},
      {"title of 4097 two-byte characters",
       [](RegistrySpec& r) {
         r.raw_operations = "[" + operation_json(OperationSpec{}) + "]";
         std::string t;
         for (int i = 0; i < 4097; ++i) t += "\xc3\xa9";
         replace(r.raw_operations, "\"Title\"", "\"" + t + "\"");
       },
       kOperation},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RegistrySpec r;
    c.change(r);
    EXPECT_EQ(check(registry_json(r)), c.expected);
  }
}

TEST(CapabilityRegistry, GenericReadingStopsAt128OpenLevels) {
  std::string deep = std::string(127, '[') + std::string(127, ']');
  EXPECT_TRUE(quor_json::parse_value(deep));
  std::string deeper = std::string(128, '[') + std::string(128, ']');
  EXPECT_FALSE(quor_json::parse_value(deeper));
}

}  // namespace
