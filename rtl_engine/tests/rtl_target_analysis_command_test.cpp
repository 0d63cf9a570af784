// The target-analysis command: the fixed documents without input, option
// parsing with every refusal in its order, the bounded standard input, and
// admission printed exactly as the library builds it.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "base/hash/sha256.hpp"
#include "base/json/json.hpp"
#include "rtl_engine/bin/quor_rtl/handlers.hpp"
#include "base/json/value.hpp"
#include "rtl_engine/target_analysis/admission.hpp"
#include "rtl_engine/tests/rtl_program_run.hpp"

namespace {

namespace ta = quor_rtl_engine::target_analysis;
using quor_rtl_testing::failure_text;
using quor_rtl_testing::run_rtl;

const std::vector<std::string> kOptions = {
    "--module", "top", "--top", "top", "--targets", "generic-asic,kv260-fpga", "--primary-target", "kv260-fpga",
    "--tools", "schematic,timing", "--report-detail", "brief", "--cell-decomposition", "--profile", "default",
    "--cpu-slots", "+8", "--memory-bytes", "536870912", "--max-wall-time-ms", "5000", "--deadline-unix-ms", "99"};

const std::string kBundle =
    R"({"schema":"rtl-source-bundle.v1","sources":[{"path":"rtl/top.sv","text":"module top(input a, output y);\n)"
    R"(  assign y = a;\nendmodule\n"}],"roots":["rtl/top.sv"],"tops":["top"]})";

std::vector<std::string> with_word(std::string word, const std::vector<std::string>& options = kOptions) {
  std::vector<std::string> args = {"target-analysis", std::move(word)};
  args.insert(args.end(), options.begin(), options.end());
  return args;
}

// The full option list with one option's value replaced, or (value nullopt)
// with the option and its value removed.
std::vector<std::string> options_with(const std::string& option, std::optional<std::string> value) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < kOptions.size(); ++i) {
    if (kOptions[i] == option) {
      if (value) out.insert(out.end(), {option, *value});
      ++i;
      continue;
    }
    out.push_back(kOptions[i]);
  }
  return out;
}

TEST(RtlTargetAnalysisCommand, ParsesEveryOptionIntoTheRequest) {
  auto r = quor_rtl::parse_target_analysis_request(kOptions);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(quor_json::to_compact(*r),
            R"({"schema":"tessavirn.rtl.target-analysis-direct-preflight.v1","module":"top","top":"top",)"
            R"("targets":["generic-asic","kv260-fpga"],"primaryTarget":"kv260-fpga","tools":["schematic","timing"],)"
            R"("reportDetailLevel":"brief","cellDecomposition":true,"toolchainProfileId":"default",)"
            R"("resources":{"cpuSlots":8,"memoryBytes":536870912,"maxWallTimeMs":5000},"deadlineUnixMs":99})");
  // A value is whatever follows its option; repeats in a list are kept.
  auto dashed = quor_rtl::parse_target_analysis_request(options_with("--module", "--top"));
  ASSERT_TRUE(dashed);
  EXPECT_EQ(dashed->module, "--top");
  auto repeated = quor_rtl::parse_target_analysis_request(options_with("--targets", "xc7-fpga,xc7-fpga"));
  ASSERT_TRUE(repeated);
  EXPECT_EQ(repeated->targets.size(), 2u);
  auto zero = quor_rtl::parse_target_analysis_request(options_with("--cpu-slots", "0"));
  ASSERT_TRUE(zero);
  EXPECT_EQ(zero->resources.cpu_slots, 0u);
}

TEST(RtlTargetAnalysisCommand, OptionRefusals) {
  const std::string invalid = "target Analysis request is invalid: ";
  const std::string empty_item = "comma-separated target/tool lists must not contain empty items";
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"no options", {}, "--targets is required"},
      {"only the lists", {"--targets", "xc7-fpga", "--tools", "perf"}, "--cpu-slots is required"},
      {"lists and cpu", {"--targets", "xc7-fpga", "--tools", "perf", "--cpu-slots", "1"}, "--module is required"},
      {"no top", options_with("--top", std::nullopt), "--top is required"},
      {"no primary target", options_with("--primary-target", std::nullopt), "--primary-target is required"},
      {"no report detail", options_with("--report-detail", std::nullopt), "--report-detail is required"},
      {"no profile", options_with("--profile", std::nullopt), "--profile is required"},
      {"no memory", options_with("--memory-bytes", std::nullopt), "--memory-bytes is required"},
      {"no wall time", options_with("--max-wall-time-ms", std::nullopt), "--max-wall-time-ms is required"},
      {"no deadline", options_with("--deadline-unix-ms", std::nullopt), "--deadline-unix-ms is required"},
      {"trailing comma", options_with("--targets", "xc7-fpga,"), empty_item},
      {"single comma", options_with("--targets", ","), empty_item},
      {"empty targets", options_with("--targets", ""), empty_item},
      {"empty tool item", options_with("--tools", "perf,,ppa"), empty_item},
      {"space before an id", options_with("--targets", "xc7-fpga, kv260-fpga"), invalid + "target id is not allowlisted"},
      {"unknown tool", options_with("--tools", "lint"), invalid + "tool id is not allowlisted"},
      {"primary in capitals", options_with("--primary-target", "KV260-FPGA"), invalid + "target id is not allowlisted"},
      {"unknown level", options_with("--report-detail", "full"),
       invalid + "report detail must be brief, standard, or detailed"},
      {"negative cpu", options_with("--cpu-slots", "-1"), "--cpu-slots requires an unsigned integer"},
      {"hex cpu", options_with("--cpu-slots", "0x10"), "--cpu-slots requires an unsigned integer"},
      {"plus alone", options_with("--cpu-slots", "+"), "--cpu-slots requires an unsigned integer"},
      {"cpu past u64", options_with("--cpu-slots", "18446744073709551616"), "--cpu-slots requires an unsigned integer"},
      {"cpu past u32", options_with("--cpu-slots", "4294967296"), "--cpu-slots exceeds u32"},
      // The u32 bound is checked only once every required option is found.
      {"cpu past u32 and no profile", [] {
         auto o = options_with("--profile", std::nullopt);
         for (std::size_t i = 0; i + 1 < o.size(); ++i) {
           if (o[i] == "--cpu-slots") o[i + 1] = "4294967296";
         }
         return o;
       }(), "--profile is required"},
      {"memory with a space", options_with("--memory-bytes", " 5"), "--memory-bytes requires an unsigned integer"},
      {"deadline empty", options_with("--deadline-unix-ms", ""), "--deadline-unix-ms requires an unsigned integer"},
      {"joined with =", {"--top=top"}, "unknown target-analysis option `--top=top`"},
      {"positional", {"design.sv"}, "unknown target-analysis option `design.sv`"},
      {"value option last", {"--targets", "xc7-fpga", "--top"}, "--top requires a value"},
      {"option repeated", {"--top", "a", "--top", "b"}, "--top may be specified only once"},
      {"repeat without a value", {"--top", "a", "--top"}, "--top requires a value"},
      {"flag repeated", {"--cell-decomposition", "--cell-decomposition"},
       "--cell-decomposition may be specified only once"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = quor_rtl::parse_target_analysis_request(c.args);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), c.message);
  }
}

TEST(RtlTargetAnalysisCommand, PrintsDocumentsAndAdmission) {
  auto admission = ta::admit_target_analysis_direct_v1(*quor_rtl::parse_target_analysis_request(kOptions), kBundle);
  ASSERT_TRUE(admission) << admission.error().display();
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::string out;
  };
  const std::vector<Case> cases = {
      {"capabilities", {"target-analysis", "capabilities"}, quor_json::to_indented(ta::target_analysis_capabilities_v1())},
      {"readiness", {"target-analysis", "readiness"},
       quor_json::to_indented(ta::target_analysis_execution_readiness_v1())},
      {"admit", with_word("admit"), quor_json::to_indented(*admission)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = run_rtl(c.args, kBundle);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, c.out + "\n");
  }
}

// The repository's example design, as a caller would bundle it.
TEST(RtlTargetAnalysisCommand, AdmitsTheExampleDesign) {
  ta::TargetAnalysisSourceBundleV1 bundle;
  bundle.schema = "rtl-source-bundle.v1";
  for (const char* name : {"alu.sv", "counter.sv", "top.sv"}) {
    std::ifstream in(quor_testing::source_path(std::string("examples/rtl/") + name), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    ASSERT_FALSE(text.str().empty()) << name;
    bundle.sources.push_back({std::string("rtl/") + name, text.str()});
    bundle.roots.push_back(std::string("rtl/") + name);
  }
  bundle.defines = {{"SYNTHESIS", std::nullopt}};
  bundle.tops = std::vector<std::string>{"top"};
  const std::string bytes = quor_json::to_indented(bundle);

  auto admitted = run_rtl(with_word("admit"), bytes);
  ASSERT_EQ(admitted.status, 0) << admitted.err;
  auto doc = quor_json::parse_value(admitted.out);
  ASSERT_TRUE(doc);
  EXPECT_EQ(*(*doc)["sourceBundleSha256"].as_string(), quor_base::hash::sha256_hex(bytes));
  EXPECT_EQ(*(*doc)["module"].as_string(), "top");
  EXPECT_EQ(admitted.out, quor_json::to_indented(*ta::admit_target_analysis_direct_v1(
                              *quor_rtl::parse_target_analysis_request(kOptions), bytes)) + "\n");

  auto preflight = run_rtl(with_word("preflight"), bytes);
  EXPECT_EQ(preflight.status, 2);
  EXPECT_EQ(preflight.err, failure_text("structural target-analysis preflight is not available in this build"));
}

TEST(RtlTargetAnalysisCommand, CommandRefusals) {
  std::string bad_top = kBundle;
  bad_top.replace(bad_top.find(R"(["top"])"), 7, R"(["other"])");
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::string stdin_bytes;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"no subcommand", {"target-analysis"}, "", "target-analysis requires capabilities, readiness, admit, or preflight"},
      {"unknown subcommand", {"target-analysis", "execute"}, "", "unknown target-analysis command `execute`"},
      {"readiness with an argument", {"target-analysis", "readiness", "x"}, kBundle,
       "target-analysis readiness accepts no arguments"},
      {"capabilities with an argument", {"target-analysis", "capabilities", "--json"}, "",
       "target-analysis capabilities accepts no arguments"},
      // Options are refused before standard input is looked at.
      {"option error with empty stdin", with_word("admit", options_with("--profile", std::nullopt)), "",
       "--profile is required"},
      {"empty stdin", with_word("admit"), "", "target-analysis requires rtl-source-bundle.v1 JSON on stdin"},
      {"malformed bundle", with_word("preflight"), "{", "target Analysis source-bundle JSON is malformed"},
      {"bundle top differs", with_word("admit"), bad_top,
       "target Analysis source bundle is invalid: source/root/include/define/top cardinality is invalid"},
      {"request refused before the bundle", with_word("preflight", options_with("--memory-bytes", "1")), "{",
       "target Analysis request is invalid: resource or deadline scalar is outside the supported bound"},
      {"admitted preflight", with_word("preflight"), kBundle,
       "structural target-analysis preflight is not available in this build"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = run_rtl(c.args, c.stdin_bytes);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, failure_text(c.message));
  }
}

TEST(RtlTargetAnalysisCommand, StandardInputIsBoundedAt16MiB) {
  auto at_limit = run_rtl(with_word("admit"), std::string(16777216, ' '));
  EXPECT_EQ(at_limit.err, failure_text("target Analysis source-bundle JSON is malformed"));
  auto over = run_rtl(with_word("admit"), std::string(16777217, ' '));
  EXPECT_EQ(over.err, failure_text("target-analysis stdin exceeds 16777216 bytes"));
}

}  // namespace
