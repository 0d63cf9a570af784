#include <gtest/gtest.h>

#include <cmath>

#include "cli/command_tree/value.hpp"
#include "cli/value_parsers.hpp"
#include "cli/value_words.hpp"

namespace {

using namespace quor_cli;
using command_tree::Value;

struct Case {
  const char* name;
  CheckResult (*parser)(std::string_view);
  std::string input;
  std::string reason;  // empty: accepted
};

std::string repeat(std::string_view s, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += s;
  return out;
}

const std::string kDigest = repeat("0123456789abcdef", 4);

TEST(ValueParsers, AcceptAndRejectWithTheirFixedReasons) {
  const std::string sha_reason = "expected one lowercase SHA-256 value";
  const std::string tol = "tolerance-pct must be a finite non-negative number";
  const std::string prefix = "completion prefix must contain 1 to 128 bytes";
  const std::string limit = "SV library limit must be an integer from 1 to 64";
  const std::string filter = "SV library filter must contain 1 to 128 non-control bytes";
  const std::string stable = "SV library stable ID must contain 1 to 128 lowercase letters, digits, or hyphens";
  const std::string repl = "replacement must be a SystemVerilog identifier";
  const std::string top = "top must be a 1 to 128 byte SystemVerilog identifier";
  const std::string def_bytes = "define must contain 1 to 4096 non-control bytes";
  const std::string def_name = "define name must be a 1 to 128 byte SystemVerilog identifier";
  const std::string tools = "tools must be a comma-separated subset of: waveform, schematic, roofline, perf, timing, ppa, evidence";
  const std::string isa = "ISA value must not be empty";
  const std::string run_id = "run id must contain 1-128 ASCII letters, digits, dots, underscores or hyphens and start with a letter or digit";
  const std::string sub_id = "submission id must contain exactly 24 ASCII letters, digits, underscores or hyphens";
  std::string upper = kDigest;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const Case cases[] = {
      {"sha256 lowercase", parse_lowercase_sha256, kDigest, ""},
      {"sha256 upper case", parse_lowercase_sha256, upper, sha_reason},
      {"sha256 with g", parse_lowercase_sha256, kDigest.substr(0, 63) + "g", sha_reason},
      {"sha256 63 chars", parse_lowercase_sha256, kDigest.substr(0, 63), sha_reason},
      {"sha256 65 chars", parse_lowercase_sha256, kDigest + "0", sha_reason},
      {"sha256 prefixed", parse_lowercase_sha256, "sha256:" + kDigest.substr(7), sha_reason},
      {"entry id", parse_entry_id, " " + kDigest.substr(1), "entry id must be exactly 64 lowercase hexadecimal characters"},
      {"plan sha", parse_reviewed_plan_sha256, upper, "reviewed plan SHA-256 must be 64 lowercase hexadecimal characters"},
      {"tolerance 0", parse_tolerance_pct, "0", ""},
      {"tolerance -0", parse_tolerance_pct, "-0", ""},
      {"tolerance 2.5", parse_tolerance_pct, "2.5", ""},
      {"tolerance 1e2", parse_tolerance_pct, "1e2", ""},
      {"tolerance -0.1", parse_tolerance_pct, "-0.1", tol},
      {"tolerance inf", parse_tolerance_pct, "inf", tol},
      {"tolerance NaN", parse_tolerance_pct, "NaN", tol},
      {"tolerance 5%", parse_tolerance_pct, "5%", tol},
      {"tolerance empty", parse_tolerance_pct, "", tol},
      {"tolerance hex", parse_tolerance_pct, "0x10", tol},
      {"tolerance overflow", parse_tolerance_pct, "1e400", tol},
      {"prefix 128", parse_completion_prefix, std::string(128, 'a'), ""},
      {"prefix empty", parse_completion_prefix, "", prefix},
      {"prefix 129", parse_completion_prefix, std::string(129, 'a'), prefix},
      {"prefix 43 three-byte chars", parse_completion_prefix, repeat("\xe2\x82\xac", 43), prefix},
      {"limit 1", parse_sv_library_limit, "1", ""},
      {"limit 64", parse_sv_library_limit, "64", ""},
      {"limit +7", parse_sv_library_limit, "+7", ""},
      {"limit 0", parse_sv_library_limit, "0", limit},
      {"limit 65", parse_sv_library_limit, "65", limit},
      {"limit -1", parse_sv_library_limit, "-1", limit},
      {"limit empty", parse_sv_library_limit, "", limit},
      {"limit leading space", parse_sv_library_limit, " 1", limit},
      {"filter only spaces", parse_sv_library_filter, "   ", filter},
      {"filter tab inside", parse_sv_library_filter, "a\tb", filter},
      {"stable id", parse_sv_library_stable_id, "uvm-seq-2", ""},
      {"stable id upper", parse_sv_library_stable_id, "Uvm", stable},
      {"stable id underscore", parse_sv_library_stable_id, "a_b", stable},
      {"stable id dot", parse_sv_library_stable_id, "a.b", stable},
      {"replacement _x", parse_replacement_identifier, "_x", ""},
      {"replacement a$1", parse_replacement_identifier, "a$1", ""},
      {"replacement 300 chars", parse_replacement_identifier, std::string(300, 'a'), ""},
      {"replacement 1a", parse_replacement_identifier, "1a", repl},
      {"replacement $x", parse_replacement_identifier, "$x", repl},
      {"replacement a-b", parse_replacement_identifier, "a-b", repl},
      {"replacement non-ASCII", parse_replacement_identifier, "\xc3\xa9", repl},
      {"top 128", parse_top_identifier, std::string(128, 't'), ""},
      {"top 300", parse_top_identifier, std::string(300, 'a'), top},
      {"top $x", parse_top_identifier, "$x", top},
      {"define name", parse_define, "WIDTH", ""},
      {"define value", parse_define, "WIDTH=8", ""},
      {"define empty value", parse_define, "A=", ""},
      {"define more equals", parse_define, "A=B=C", ""},
      {"define high bytes", parse_define, "A=\xc3\xa9", ""},
      {"define no name", parse_define, "=8", def_name},
      {"define digit name", parse_define, "8W=1", def_name},
      {"define newline", parse_define, "A=1\n", def_bytes},
      {"define empty", parse_define, "", def_bytes},
      {"define 4097", parse_define, "A=" + std::string(4095, 'x'), def_bytes},
      {"tools one", parse_tool_list, "perf", ""},
      {"tools two", parse_tool_list, "perf,timing", ""},
      {"tools any order", parse_tool_list, "evidence,waveform", ""},
      {"tools empty", parse_tool_list, "", tools},
      {"tools trailing comma", parse_tool_list, "perf,", tools},
      {"tools spaced", parse_tool_list, "perf, timing", tools},
      {"tools capitals", parse_tool_list, "PERF", tools},
      {"tools duplicate", parse_tool_list, "perf,perf", "tools must not contain duplicate values"},
      {"targets duplicate", parse_target_list, "sky130-asic,sky130-asic", "targets must not contain duplicate values"},
      {"targets unknown", parse_target_list, "asic",
       "targets must be a comma-separated subset of: generic-asic, sky130-asic, xc7-fpga"},
      {"isa only spaces", parse_isa_value, "   ", isa},
      {"isa empty", parse_isa_value, "", isa},
      {"run id single", parse_run_id, "a", ""},
      {"run id digit", parse_run_id, "7", ""},
      {"run id mixed", parse_run_id, "a.b_c-d", ""},
      {"run id 128", parse_run_id, std::string(128, 'r'), ""},
      {"run id 129", parse_run_id, std::string(129, 'r'), run_id},
      {"run id empty", parse_run_id, "", run_id},
      {"run id dot first", parse_run_id, ".a", run_id},
      {"run id hyphen first", parse_run_id, "-a", run_id},
      {"run id underscore first", parse_run_id, "_a", run_id},
      {"run id slash", parse_run_id, "a/b", run_id},
      {"submission 24", parse_submission_id, "-" + std::string(22, 'A') + "_", ""},
      {"submission 23", parse_submission_id, std::string(23, 'a'), sub_id},
      {"submission 25", parse_submission_id, std::string(25, 'a'), sub_id},
      {"submission dot", parse_submission_id, std::string(23, 'a') + ".", sub_id},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = c.parser(c.input);
    if (c.reason.empty()) {
      EXPECT_TRUE(r.has_value()) << (r ? "" : r.error());
    } else {
      ASSERT_FALSE(r.has_value());
      EXPECT_EQ(r.error(), c.reason);
    }
  }
}

TEST(ValueParsers, YieldTheirTypedValues) {
  EXPECT_EQ(std::get<double>(parse_tolerance_pct("-0")->v), 0.0);
  EXPECT_FALSE(std::signbit(std::get<double>(parse_tolerance_pct("-0")->v)));
  EXPECT_EQ(parse_tolerance_pct("1e2")->tag, &command_tree::kF64);
  EXPECT_EQ(std::get<std::uint64_t>(parse_sv_library_limit("+7")->v), 7u);
  EXPECT_EQ(std::get<std::string>(parse_sv_library_filter("  abc  ")->v), "abc");
  EXPECT_EQ(std::get<std::string>(parse_isa_value("  add  ")->v), "  add  ");
  EXPECT_EQ(std::get<std::string>(parse_define("A=B=C")->v), "A=B=C");
  EXPECT_EQ(std::get<std::string>(parse_tool_list("perf,timing")->v), "perf,timing");
  // Two path parsers over the same text still yield different types.
  EXPECT_EQ(parse_rodero_folder_path("rodero/a")->tag, &tags::kRoderoFolderPath);
  EXPECT_EQ(parse_rodero_result_path("rodero/a/r.json")->tag, &tags::kRoderoResultPath);
}

TEST(ValueParsers, ServerWorkspacePathsFollowTheirChecksInOrder) {
  const std::string nfc = "path must be NFC Unicode and at most 256 UTF-8 bytes";
  const std::string count = "path must have at most 32 segments";
  const std::string portable = "path must have 1-32 portable relative segments without traversal, escapes or reserved names";
  const std::string start = "path must start with rodero/<folder>; folder name is at most 80 UTF-16 units";
  const std::string folder = "folder path must be exactly rodero/<single folder>";
  const std::string result = "result path must be rodero/<folder>/<result path>";
  std::string deep = "rodero";
  for (int i = 0; i < 32; ++i) deep += "/a";
  const Case cases[] = {
      {"folder", parse_rodero_folder_path, "rodero/a", ""},
      {"folder too deep", parse_rodero_folder_path, "rodero/a/b", folder},
      {"bare root word", parse_rodero_folder_path, "rodero", start},
      {"empty folder segment", parse_rodero_folder_path, "rodero/", portable},
      {"other first segment", parse_rodero_folder_path, "runs/a", start},
      {"traversal", parse_rodero_folder_path, "rodero/..", portable},
      {"reserved stem", parse_rodero_folder_path, "rodero/CON.txt", portable},
      {"reserved-looking but longer stem", parse_rodero_folder_path, "rodero/console", ""},
      {"trailing dot", parse_rodero_folder_path, "rodero/a.", portable},
      {"colon", parse_rodero_folder_path, "rodero/a:b", portable},
      {"control", parse_rodero_folder_path, "rodero/a\x01", portable},
      {"leading space in folder", parse_rodero_folder_path, "rodero/ a", start},
      {"folder of 80 UTF-16 units", parse_rodero_folder_path, "rodero/" + std::string(80, 'f'), ""},
      {"folder of 81 UTF-16 units", parse_rodero_folder_path, "rodero/" + std::string(81, 'f'), start},
      {"not NFC", parse_rodero_folder_path, "rodero/e\xcc\x81", nfc},
      {"result", parse_rodero_result_path, "rodero/a/r.json", ""},
      {"result nested", parse_rodero_result_path, "rodero/a/b/c", ""},
      {"result too short", parse_rodero_result_path, "rodero/a", result},
      {"result 33 segments", parse_rodero_result_path, deep, count},
      {"result over 256 bytes", parse_rodero_result_path, "rodero/a/" + std::string(250, 'x'), nfc},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = c.parser(c.input);
    if (c.reason.empty()) {
      ASSERT_TRUE(r.has_value()) << r.error();
      EXPECT_EQ(std::get<std::string>(r->v), c.input);
    } else {
      ASSERT_FALSE(r.has_value());
      EXPECT_EQ(r.error(), c.reason);
    }
  }
}

TEST(ValueParsers, IntegerParsersUseTheFixedReasons) {
  struct IntCase {
    const char* name;
    command_tree::ValueParser parser;
    std::string input;
    std::string reason;  // empty: accepted
  };
  const IntCase cases[] = {
      {"range low", command_tree::unsigned_in(8, 1, 50), "1", ""},
      {"range high", command_tree::unsigned_in(8, 1, 50), "50", ""},
      {"plus sign", command_tree::unsigned_in(8, 1, 50), "+7", ""},
      {"zero", command_tree::unsigned_in(8, 1, 50), "0", "0 is not in 1..=50"},
      {"above", command_tree::unsigned_in(8, 1, 50), "51", "51 is not in 1..=50"},
      {"negative names itself", command_tree::unsigned_in(8, 1, 50), "-1", "-1 is not in 1..=50"},
      {"leading zeros report the number", command_tree::unsigned_in(8, 1, 5), "+007", "7 is not in 1..=5"},
      {"trailing blank", command_tree::unsigned_in(8, 1, 50), "5 ", "invalid digit found in string"},
      {"hex", command_tree::unsigned_in(8, 1, 50), "0x10", "invalid digit found in string"},
      {"lone sign", command_tree::unsigned_in(8, 1, 50), "-", "invalid digit found in string"},
      {"empty", command_tree::unsigned_in(8, 1, 50), "", "cannot parse integer from empty string"},
      {"decimal point", command_tree::unsigned_in(64, 1, 3600), "1.5", "invalid digit found in string"},
      {"too large for i64", command_tree::unsigned_in(32, 0, 10), "9223372036854775808",
       "number too large to fit in target type"},
      {"too small for i64", command_tree::unsigned_in(32, 0, 10), "-9223372036854775809",
       "number too small to fit in target type"},
      {"full u32 range", command_tree::unsigned_in(32, 0, 4294967295u), "4294967296",
       "4294967296 is not in 0..=4294967295"},
      {"u64 refuses a minus as a digit", command_tree::unsigned_in(64, 1, 120), "-1", "invalid digit found in string"},
      {"u64 overflow", command_tree::unsigned_in(64, 1, 120), "18446744073709551616",
       "number too large to fit in target type"},
      {"u64 range", command_tree::unsigned_in(64, 1, 120), "121", "121 is not in 1..=120"},
      {"positive zero", command_tree::positive_u64(), "0", "number would be zero for non-zero type"},
      {"positive one", command_tree::positive_u64(), "1", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = command_tree::run_parser(c.parser, c.input);
    if (c.reason.empty()) {
      EXPECT_TRUE(r.has_value());
    } else {
      ASSERT_FALSE(r.has_value());
      EXPECT_EQ(r.error().kind, command_tree::ValueRejection::Kind::Reason);
      EXPECT_EQ(r.error().reason, c.reason);
    }
  }
}

TEST(ValueWords, MatchWholeWordsExactlyInDeclaredOrder) {
  EXPECT_EQ(from_word<JsonTextFormat>("json"), JsonTextFormat::Json);
  EXPECT_EQ(from_word<JsonTextFormat>("JSON"), std::nullopt);
  EXPECT_EQ(from_word<JsonTextFormat>("js"), std::nullopt);
  EXPECT_EQ(from_word<JsonTextFormat>("json "), std::nullopt);
  EXPECT_EQ(from_word<DecoderLanguage>("rust"), DecoderLanguage::Rust);
  EXPECT_EQ(static_cast<int>(DecoderLanguage::Rust), 1);
  EXPECT_EQ(command_tree::WordSet<EdaInspectFormat>::words.size(), 10u);
  EXPECT_EQ(command_tree::WordSet<EdaInspectFormat>::words[4], "spef");
  EXPECT_EQ(command_tree::word_of(NumericalBackend::Auto), "auto");
  EXPECT_EQ(command_tree::word_of(ExecutionPlacement::Private), "private");
}

TEST(ValueWords, SuggestionsKeepOnlyCloseWordsInAscendingSimilarity) {
  EXPECT_NEAR(command_tree::jaro("martha", "marhta"), 0.944444, 1e-5);
  EXPECT_NEAR(command_tree::jaro("dixon", "dicksonx"), 0.766667, 1e-5);
  EXPECT_EQ(command_tree::jaro("", "a"), 0.0);
  const std::string_view words[] = {"json", "text"};
  EXPECT_EQ(command_tree::similar("jsn", words), (std::vector<std::string_view>{"json"}));
  EXPECT_TRUE(command_tree::similar("yaml", words).empty());
}

}  // namespace
