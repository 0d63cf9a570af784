#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/hash/sha256.hpp"
#include "engine_contracts/job.hpp"
#include "engine_contracts/tests/job_fixture.hpp"

namespace ec = quor_engine_contracts;
using ec::testing::valid_job;

namespace {

const std::string kZeros(64, '0');
const std::string kCanonical =
    "{\"schema\":\"tessavirn.engine.job.v1\",\"job_id\":\"job-1\","
    "\"operation\":{\"engine_id\":\"physical\",\"operation_id\":\"implement\","
    "\"contract_id\":\"tessavirn.physical.implementation.v1\"},"
    "\"execution_placement\":\"local\","
    "\"device_preference\":{\"selection\":{\"mode\":\"class\",\"value\":\"cpu\"},\"fallback\":\"deny\"},"
    "\"resources\":{\"cpu_slots\":1,\"memory_bytes\":1073741824,\"device_slots\":0,\"device_memory_bytes\":0,"
    "\"max_wall_time_ms\":60000},"
    "\"inputs\":[{\"artifact_id\":\"netlist\",\"role\":\"logic-netlist\",\"artifact_schema\":\"logic-netlist-2\","
    "\"uri\":\"workspace://inputs/netlist.json\",\"sha256\":\"" +
    kZeros +
    "\"}],"
    "\"cancellation\":{\"cancellation_id\":\"cancel-1\"}}";

std::string replaced(std::string text, std::string_view from, std::string_view to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

ec::EngineJobV1 read_ok(std::string_view text) {
  auto job = ec::EngineJobV1::read_json(text);
  EXPECT_TRUE(job.has_value()) << (job ? "" : job.error().describe());
  return job ? *job : ec::EngineJobV1{};
}

}  // namespace

TEST(JobJson, WritesCanonicalBytesAndTheirDigest) {
  const ec::EngineJobV1 job = valid_job();
  EXPECT_EQ(job.canonical_json_bytes().value(), kCanonical);
  EXPECT_EQ(job.content_sha256().value(), quor_base::hash::sha256_hex(kCanonical));
  // One more byte, one more identity.
  EXPECT_NE(job.content_sha256().value(), quor_base::hash::sha256_hex(kCanonical + "\n"));
  EXPECT_EQ(read_ok(kCanonical), job);
}

TEST(JobJson, EverySpellingOfOneJobHasTheCanonicalIdentity) {
  const std::string identity = valid_job().content_sha256().value();
  const std::string indented_reordered =
      "{\n  \"cancellation\": {\"cancellation_id\": \"cancel-\\u0031\"},\n"
      "  \"inputs\": [{\"sha256\": \"" + kZeros + "\", \"uri\": \"workspace:\\/\\/inputs/netlist.json\","
      " \"artifact_schema\": \"logic-netlist-2\", \"role\": \"logic-netlist\", \"artifact_id\": \"netlist\"}],\n"
      "  \"resources\": {\"max_wall_time_ms\": 60000, \"device_memory_bytes\": 0, \"device_slots\": 0,"
      " \"memory_bytes\": 1073741824, \"cpu_slots\": 1},\n"
      "  \"device_preference\": {\"fallback\": {\"deny\": null},"
      " \"selection\": {\"note\": [1, {}], \"value\": \"cpu\", \"mode\": \"class\"}},\n"
      "  \"execution_placement\": {\"local\": null},\n"
      "  \"operation\": [\"physical\", \"implement\", \"tessavirn.physical.implementation.v1\"],\n"
      "  \"job_id\": \"job-1\",\n  \"schema\": \"tessavirn.engine.job.v1\"\r\n}\t\n";
  const ec::EngineJobV1 job = read_ok(indented_reordered);
  EXPECT_EQ(job, valid_job());
  EXPECT_EQ(job.content_sha256().value(), identity);
  EXPECT_EQ(job.canonical_json_bytes().value(), kCanonical);
}

TEST(JobJson, MissingAndNullDeadlinesAreTheSameJob) {
  const std::string with_null =
      replaced(kCanonical, "\"cancellation_id\":\"cancel-1\"}", "\"cancellation_id\":\"cancel-1\",\"deadline_unix_ms\":null}");
  const ec::EngineJobV1 job = read_ok(with_null);
  EXPECT_FALSE(job.cancellation.deadline_unix_ms.has_value());
  EXPECT_EQ(job.canonical_json_bytes().value(), kCanonical);
  EXPECT_NE(job.canonical_json_bytes().value(), with_null);
  EXPECT_EQ(job.content_sha256().value(), valid_job().content_sha256().value());

  ec::EngineJobV1 timed = valid_job();
  timed.cancellation.deadline_unix_ms = 1700000000000;
  EXPECT_TRUE(timed.canonical_json_bytes().value().ends_with(
      "\"cancellation\":{\"cancellation_id\":\"cancel-1\",\"deadline_unix_ms\":1700000000000}}"));
  EXPECT_NE(timed.content_sha256().value(), valid_job().content_sha256().value());
}

TEST(JobJson, DeviceSelectionForms) {
  ec::EngineJobV1 job = valid_job();
  job.device_preference.selection = ec::DeviceSelectionAuto{};
  EXPECT_NE(job.canonical_json_bytes().value().find("\"selection\":{\"mode\":\"auto\"},"), std::string::npos);
  job.device_preference.selection = ec::DeviceSelectionV1(std::in_place_index<2>, "cuda:0");
  EXPECT_NE(job.canonical_json_bytes().value().find("\"selection\":{\"mode\":\"exact_backend\",\"value\":\"cuda:0\"}"),
            std::string::npos);

  const std::string sel = "{\"mode\":\"class\",\"value\":\"cpu\"}";
  EXPECT_EQ(read_ok(replaced(kCanonical, sel, "{\"mode\":\"auto\",\"value\":null}")).device_preference.selection,
            ec::DeviceSelectionV1(ec::DeviceSelectionAuto{}));
  EXPECT_EQ(read_ok(replaced(kCanonical, sel, "{\"mode\":\"auto\"}")).device_preference.selection,
            ec::DeviceSelectionV1(ec::DeviceSelectionAuto{}));
  EXPECT_EQ(read_ok(replaced(kCanonical, sel, "{\"x\":1,\"value\":\"b\",\"mode\":\"exact_backend\"}"))
                .device_preference.selection,
            ec::DeviceSelectionV1(std::in_place_index<2>, "b"));
}

TEST(JobJson, RefusesShapesThatDoNotFit) {
  struct Case {
    const char* name;
    std::string text;
    quor_json::ErrorKind kind;
    std::string message;  // empty: any message of that kind
  };
  using K = quor_json::ErrorKind;
  const std::string sel = "{\"mode\":\"class\",\"value\":\"cpu\"}";
  const std::vector<Case> cases = {
      {"unknown top-level member", replaced(kCanonical, "{\"schema\"", "{\"extra\":1,\"schema\""), K::Data,
       "unknown field `extra`, expected one of `schema`, `job_id`, `operation`, `execution_placement`, "
       "`device_preference`, `resources`, `inputs`, `cancellation`"},
      {"unknown resource member", replaced(kCanonical, "{\"cpu_slots\"", "{\"gpus\":1,\"cpu_slots\""), K::Data,
       "unknown field `gpus`, expected one of `cpu_slots`, `memory_bytes`, `device_slots`, `device_memory_bytes`, "
       "`max_wall_time_ms`"},
      {"repeated job id", replaced(kCanonical, "\"job_id\":\"job-1\"", "\"job_id\":\"job-1\",\"job_id\":\"job-1\""),
       K::Data, "duplicate field `job_id`"},
      {"missing operation",
       replaced(kCanonical,
                "\"operation\":{\"engine_id\":\"physical\",\"operation_id\":\"implement\","
                "\"contract_id\":\"tessavirn.physical.implementation.v1\"},",
                ""),
       K::Data, "missing field `operation`"},
      {"null job id", replaced(kCanonical, "\"job-1\"", "null"), K::Data, "invalid type: null, expected a string"},
      {"device slots beyond u16", replaced(kCanonical, "\"device_slots\":0", "\"device_slots\":65536"), K::Data,
       "invalid value: integer `65536`, expected u16"},
      {"cpu slots beyond u32", replaced(kCanonical, "\"cpu_slots\":1", "\"cpu_slots\":4294967296"), K::Data,
       "invalid value: integer `4294967296`, expected u32"},
      {"negative memory", replaced(kCanonical, "\"memory_bytes\":1073741824", "\"memory_bytes\":-1"), K::Data,
       "invalid value: integer `-1`, expected u64"},
      {"fractional wall time", replaced(kCanonical, "60000", "60000.0"), K::Data,
       "invalid type: floating point `60000.0`, expected u64"},
      {"exponent wall time", replaced(kCanonical, "60000", "6e4"), K::Data,
       "invalid type: floating point `60000.0`, expected u64"},
      {"placement in another case", replaced(kCanonical, "\"local\"", "\"Local\""), K::Data,
       "unknown variant `Local`, expected one of `local`, `cloud`, `private`"},
      {"fallback spelling", replaced(kCanonical, "\"deny\"", "\"allow\""), K::Data,
       "unknown variant `allow`, expected `deny` or `allow_cpu_reference`"},
      {"short job array", "[\"tessavirn.engine.job.v1\",\"j\",[\"e\",\"o\",\"c\"],\"local\"]", K::Data,
       "invalid length 4, expected struct EngineJobV1 with 8 elements"},
      {"short operation array",
       replaced(kCanonical,
                "{\"engine_id\":\"physical\",\"operation_id\":\"implement\","
                "\"contract_id\":\"tessavirn.physical.implementation.v1\"}",
                "[\"physical\"]"),
       K::Data, "invalid length 1, expected struct EngineOperationV1 with 3 elements"},
      {"short cancellation array", replaced(kCanonical, "{\"cancellation_id\":\"cancel-1\"}", "[\"c\"]"), K::Data,
       "invalid length 1, expected struct EngineCancellationV1 with 2 elements"},
      {"resources as a string", replaced(kCanonical, "\"resources\":{", "\"resources\":\"x\",\"r\":{"), K::Data,
       "invalid type: string \"x\", expected struct EngineResourceRequestV1"},
      {"auto with a value", replaced(kCanonical, sel, "{\"mode\":\"auto\",\"value\":\"cpu\"}"), K::Data, ""},
      {"class without a value", replaced(kCanonical, sel, "{\"mode\":\"class\"}"), K::Data, ""},
      {"unknown device class", replaced(kCanonical, sel, "{\"mode\":\"class\",\"value\":\"gpu\"}"), K::Data,
       "unknown variant `gpu`, expected one of `cpu`, `portable_gpu`, `specialized_gpu`"},
      {"second mode", replaced(kCanonical, sel, "{\"mode\":\"class\",\"value\":\"cpu\",\"mode\":\"auto\"}"), K::Data,
       ""},
      {"trailing document", kCanonical + " {}", K::Syntax, "trailing characters"},
      {"truncated", kCanonical.substr(0, 40), K::Eof, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto job = ec::EngineJobV1::read_json(c.text);
    ASSERT_FALSE(job.has_value());
    EXPECT_EQ(job.error().kind, c.kind) << job.error().describe();
    if (!c.message.empty()) {
      EXPECT_EQ(job.error().message, c.message);
    }
  }
  EXPECT_EQ(read_ok(replaced(kCanonical, "\"device_slots\":0", "\"device_slots\":65535")).resources.device_slots,
            65535);
}

TEST(JobJson, HexLowerWritesTwoDigitsPerByte) {
  EXPECT_EQ(ec::hex_lower(std::string(32, '\0')), std::string(64, '0'));
  EXPECT_EQ(ec::hex_lower(std::string(32, '\xFF')), std::string(64, 'f'));
}

TEST(JobJson, InvalidJobsHaveNoBytesAndNoIdentity) {
  ec::EngineJobV1 job = valid_job();
  job.cancellation.deadline_unix_ms = 0;
  EXPECT_EQ(job.canonical_json_bytes().error().display(),
            "invalid cancellation.deadline_unix_ms: must be non-zero when present");
  EXPECT_EQ(job.content_sha256().error(), job.validate().error());
}

TEST(JobJson, ReadsThePositionalFormButNeverWritesIt) {
  const std::string positional =
      "[\"tessavirn.engine.job.v1\",\"job-1\",[\"physical\",\"implement\",\"tessavirn.physical.implementation.v1\"],"
      "\"local\",[{\"mode\":\"class\",\"value\":\"cpu\"},\"deny\"],[1,1073741824,0,0,60000],"
      "[[\"netlist\",\"logic-netlist\",\"logic-netlist-2\",\"workspace://inputs/netlist.json\",\"" +
      kZeros + "\"]],[\"cancel-1\",null]]";
  const ec::EngineJobV1 job = read_ok(positional);
  EXPECT_EQ(job, valid_job());
  EXPECT_EQ(job.canonical_json_bytes().value(), kCanonical);

  auto surplus = ec::EngineJobV1::read_json(replaced(positional, "[\"cancel-1\",null]", "[\"cancel-1\",null,1]"));
  ASSERT_FALSE(surplus.has_value());
  EXPECT_EQ(surplus.error().message, "trailing characters");
}

TEST(JobJson, TheCapabilityProbeIsWrittenWithAnEmptyInputList) {
  const std::string bytes = ec::testing::probe_job().canonical_json_bytes().value();
  EXPECT_NE(bytes.find(",\"inputs\":[],"), std::string::npos);
  EXPECT_EQ(read_ok(bytes), ec::testing::probe_job());
}
