// The semantic verification readback: a stand-in runner beside quor prints
// receipt.txt from the project; quor prints it only when it is the exact
// canonical receipt whose identities, files, inputs and counts hold.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>

#include "base/hash/sha256.hpp"
#include "cli/dispatch/physical_readback.hpp"
#include "cli/tests/dispatch_support.hpp"
#include "cli/tests/physical_runner_fixture.hpp"
#include "cli/tests/physical_receipt_fixture.hpp"

namespace {

using namespace quor_cli::dispatch::physical_readback;
using quor_cli::dispatch::physical::compact_json;
using Receipt = PublicPhysicalRoutedLayoutIrSemanticReceiptV0;

const std::string kRunner = R"SH(#!/bin/sh
[ "$1 $2 $3 $4 $6" = "routed-layout-ir-semantic-verify --workspace-root . --job-sha256 --set-sha256" ] || exit 9
[ -f stderr.txt ] && printf '%s' "$(cat stderr.txt)" >&2
[ -f status ] && exit "$(cat status)"
cat receipt.txt
)SH";

struct Fixture : physical_test::RunnerProject {
  Fixture() : RunnerProject(kRunner) {}
  void reset() const { remove({"status", "stderr.txt", "receipt.txt"}); }
  quor_testing::ProgramRun verify(const std::string& job, const std::string& set, bool json = false) const {
    std::vector<std::string> args = {"physical", "routed-layout-ir-semantic-verify", "--project", project,
                                     "--job-sha256", job, "--set-sha256", set};
    if (json) args.insert(args.begin(), "--json");
    return inst.quor(args);
  }
};

const Fixture& fixture() {
  // Destroyed at exit, which removes its copy of quor.
  static const Fixture f;
  return f;
}

using physical_test::h;
using physical_test::kJob;
using physical_test::kSet;
using physical_test::rebind;
using physical_test::receipt;

std::string line(const Receipt& r) { return compact_json(r) + "\n"; }

TEST(DispatchPhysicalSemantic, AnExactReceiptIsPrintedAsReceived) {
  const auto& f = fixture();
  f.reset();
  f.put("receipt.txt", line(receipt()));
  for (bool json : {false, true}) {
    SCOPED_TRACE(json);
    auto run = f.verify(kJob, kSet, json);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, line(receipt()));
    EXPECT_EQ(run.err, "");
  }
}

struct Case {
  const char* name;
  std::function<void(Receipt&)> change;
  std::string message;
};

TEST(DispatchPhysicalSemantic, ContentRules) {
  const std::string receipt_rule = "invalid Physical routed LayoutIR semantic verification receipt";
  const std::string counts_rule = "invalid Physical routed LayoutIR semantic counts";
  const Case cases[] = {
      {"the job in upper case", [](Receipt& r) { r.job_sha256 = std::string(64, 'A'); }, receipt_rule},
      {"core one unit beyond the die", [](Receipt& r) { r.core.y_max = 101; },
       receipt_rule},
      {"a coordinate beyond 10^15", [](Receipt& r) { r.die.x_max = 1000000000000001; }, receipt_rule},
      {"the most negative coordinate",
       [](Receipt& r) { r.die.x_min = std::numeric_limits<std::int64_t>::min(); }, receipt_rule},
      {"a label with a leading space", [](Receipt& r) { r.input_logic.top = " top"; }, receipt_rule},
      {"one more authority claim", [](Receipt& r) { r.authority.flags[5] = true; }, receipt_rule},
      {"outputs in another order", [](Receipt& r) { std::swap(r.outputs[0], r.outputs[1]); },
       "invalid Physical routed LayoutIR output identity"},
      {"a fifth output", [](Receipt& r) { r.outputs.push_back(r.outputs[0]); },
       "invalid Physical routed LayoutIR output identities"},
      {"a layout above its cap", [](Receipt& r) { r.outputs[1].size_bytes = 8388609; },
       "invalid Physical routed LayoutIR output identity"},
      {"an input with another id",
       [](Receipt& r) {
         r.inputs[2].artifact_id = "x";
         rebind(r);
       },
       "invalid Physical routed LayoutIR input identity"},
      {"an input digest the identity does not cover", [](Receipt& r) { r.inputs[3].sha256 = h('f'); },
       "invalid Physical routed LayoutIR materialization input identity"},
      {"blockages overflowing 32 bits",
       [](Receipt& r) {
         r.counts.placement_blockages = 4294967295u;
         r.counts.routing_blockages = 1;
       },
       "invalid Physical routed LayoutIR blockage count arithmetic"},
      {"no routing layer", [](Receipt& r) { r.counts.routing_layers = 0; }, counts_rule},
      {"a via", [](Receipt& r) { r.counts.projected_vias = 1; }, counts_rule},
      {"two routed layers", [](Receipt& r) { r.counts.distinct_routed_layers = 2; }, counts_rule},
      {"work not the product", [](Receipt& r) { r.counts.segment_blockage_work = 22; }, counts_rule},
      {"no wire", [](Receipt& r) { r.total_wire_length_dbu = 0; }, counts_rule},
  };
  const auto& f = fixture();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    f.reset();
    Receipt r = receipt();
    c.change(r);
    f.put("receipt.txt", line(r));
    auto run = f.verify(kJob, kSet);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "error: " + c.message + "\n");
  }
}

TEST(DispatchPhysicalSemantic, ByteFormAndRunnerStreams) {
  const auto& f = fixture();
  const std::string exact = compact_json(receipt());
  struct Form {
    const char* name;
    std::string bytes;
    std::string message;
  } forms[] = {
      {"empty output", "", "invalid Physical routed LayoutIR semantic verification receipt size"},
      {"no final line feed", exact, "Physical routed LayoutIR semantic verification receipt must have one newline"},
      {"two line feeds", exact + "\n\n", "noncanonical Physical routed LayoutIR semantic verification receipt"},
      {"a space after a colon", "{\"schema\": " + exact.substr(10) + "\n",
       "noncanonical Physical routed LayoutIR semantic verification receipt"},
      {"a repeated member", exact.substr(0, exact.size() - 1) + ",\"schema\":\"x\"}\n", "duplicate field `schema`"},
  };
  for (const auto& c : forms) {
    SCOPED_TRACE(c.name);
    f.reset();
    f.put("receipt.txt", c.bytes);
    auto run = f.verify(kJob, kSet);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(run.err.starts_with("error: " + c.message)) << run.err;
  }

  f.reset();
  f.put("status", "3");
  f.put("stderr.txt", "set not found");
  auto failed = f.verify(kJob, kSet);
  EXPECT_EQ(failed.status, 3);
  EXPECT_EQ(failed.out, "");
  EXPECT_EQ(failed.err, "set not found\n");

  f.reset();
  f.put("receipt.txt", line(receipt()));
  f.put("stderr.txt", "note");
  auto noisy = f.verify(kJob, kSet);
  EXPECT_EQ(noisy.status, 1);
  EXPECT_EQ(noisy.err, "error: Physical routed LayoutIR semantic runner wrote stderr on success\n");
  f.reset();
}

TEST(DispatchPhysicalSemantic, OnlyTheSiblingRunnerIsStarted) {
  // A runner on PATH only: nothing starts.
  dispatch_test::Installation bare;
  quor_testing::TempWorkspace path_dir;
  path_dir.write("quor-physical-runner", kRunner);
  ::chmod(path_dir.file("quor-physical-runner").c_str(), 0755);
  auto r = bare.quor({"physical", "routed-layout-ir-semantic-verify", "--project", bare.work(), "--job-sha256", kJob,
                      "--set-sha256", kSet},
                     "", {{"PATH", path_dir.path() + ":/usr/bin:/bin"}});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "error: Physical routed LayoutIR semantic verification requires the installed sibling runner\n");
}

// The authority claims are held as flags but read by name: the reader takes
// the object or the array form and reports a bad claim in the terms of the
// named record, with its position.
TEST(DispatchPhysicalSemantic, AuthorityClaimsAreReadByName) {
  const std::string exact = compact_json(receipt());
  const auto at = exact.find("\"authority\":{");
  ASSERT_NE(at, std::string::npos);
  const std::string before = exact.substr(0, at);
  const std::string claims = exact.substr(at + 12, exact.size() - at - 13);
  std::string as_array = "[";
  for (std::size_t i = 0; i < 23; ++i) as_array += std::string(i ? "," : "") + (i < 5 ? "true" : "false");
  as_array += "]";
  std::string not_boolean = claims;
  not_boolean.replace(not_boolean.find("\"cloud\":false"), 13, "\"cloud\":0");
  // Where the reader stops, counted from the start of the authority value.
  auto column = [&](std::size_t n) { return " at line 1 column " + std::to_string(before.size() + 12 + n); };
  struct Form {
    const char* name;
    std::string authority;
    std::string error;  // empty: read, and equal to the receipt
  } forms[] = {
      {"the object form", claims, ""},
      {"the array form", as_array, ""},
      {"an unknown claim", claims.substr(0, claims.size() - 1) + ",\"x\":true}",
       "unknown field `x`, expected one of `read_only_output_set_verification`, `strict_layout_ir_semantics`, "
       "`geometry_digest_recomputation`, `connectivity_digest_recomputation`, `exact_projection_segment_mapping`, "
       "`source_logic_netlist_equivalence`, `routed_layout_ir_materialization`, `route_search`, "
       "`route_optimization`, `full_netlist_routing`, `via_routing`, `multilayer_routing`, `detailed_routing`, "
       "`def`, `lef_pdk`, `drc`, `timing`, `rc_signoff`, `external_tool`, `cloud`, `product`, `commercial`, "
       "`foundry`" +
           column(claims.size() + 3)},
      {"a claim left out", claims.substr(0, claims.rfind(",\"foundry\"")) + "}",
       "missing field `foundry`" + column(claims.size() - 16)},
      {"a claim that is not a boolean", not_boolean,
       "invalid type: integer `0`, expected a boolean" + column(not_boolean.find("\"cloud\":0") + 9)},
      {"a string", "\"all\"",
       "invalid type: string \"all\", expected struct PublicPhysicalRoutedLayoutIrSemanticAuthorityV0" + column(5)},
      {"an array one short", "[" + as_array.substr(1, as_array.rfind(',') - 1) + "]",
       "invalid length 22, expected struct PublicPhysicalRoutedLayoutIrSemanticAuthorityV0 with 23 elements" +
           column(as_array.size() - 6)},
  };
  for (const auto& c : forms) {
    SCOPED_TRACE(c.name);
    auto r = Receipt::from_json_bytes(before + "\"authority\":" + c.authority + "}");
    if (c.error.empty()) {
      ASSERT_TRUE(r.has_value()) << r.error();
      EXPECT_EQ(compact_json(*r), exact);
    } else {
      ASSERT_FALSE(r.has_value());
      EXPECT_EQ(r.error(), c.error);
    }
  }
}

}  // namespace
