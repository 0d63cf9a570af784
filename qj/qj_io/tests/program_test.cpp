// The inspector program as its callers see it: argument forms, the error
// line and exit codes, receipts on standard output, and the artifact store.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "base/hash/sha256.hpp"
#include "base/testing/testing.hpp"
#include "qj/qj_io/bin/quor_eda_artifact_inspect/command.hpp"
#include "qj/qj_io/tests/gds_builder.hpp"

namespace {

using quor_testing::run_program;
using quor_testing::RunOptions;
using quor_testing::TempWorkspace;

constexpr const char* kProgram = "quor-eda-artifact-inspect";

std::string err_line(std::string_view category, std::string_view message) {
  return quor_eda_artifact_inspect::error_line({0, category, std::string(message)});
}

quor_testing::ProgramRun run_in(const TempWorkspace& ws, const std::vector<std::string>& args) {
  RunOptions o;
  o.cwd = ws.path();
  return run_program(kProgram, args, {}, o);
}

const std::string kSdc = "create_clock -period 1 clk\n\n  # comment\r\nset_input_delay 1 x\n";

std::string gds_with_sref() {
  gds_test::Stream s;
  s.begin().structure("CELL").boundary().endstr().structure("TOP");
  s.sref("CELL", 5, 5);
  s.endstr().endlib();
  return s.bytes;
}

TEST(InspectProgram, UsageErrorsExitTwo) {
  const std::string usage = err_line("usage", quor_eda_artifact_inspect::kUsageText);
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"inspect", "--format", "GDS", "--input", "x"},
      {"inspect", "--format", "gds_legacy", "--input", "x"},
      {"inspect", "--format", "gds", "--workspace-root", ".", "--input", "x"},
      {"inspect", "--workspace-root", "./", "--format", "gds", "--input", "x"},
      {"inspect", "--workspace-root", "/tmp", "--format", "gds", "--input", "x"},
      {"inspect", "--format", "gds", "--input", ""},
      {"inspect", "--format=gds", "--input", "x"},
      {"inspect", "--format", std::string("\xff"), "--input", "x"},
      {"artifact", "show", "--workspace", ".", "--entry-id", std::string("\xff")},
      {"artifact", "list"},
      {"sdc-bind", "--constraints", "a"},
      {"bogus"},
  };
  for (const auto& args : cases) {
    auto r = run_program(kProgram, args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, usage);
  }
}

TEST(InspectProgram, PrintsTheSdcLegacyReceiptExactly) {
  TempWorkspace ws;
  ws.write("c/a.sdc", kSdc);
  const std::string input_sha = quor_base::hash::sha256_hex(kSdc);
  std::string request = "{\"schema\":\"eda.artifact-inspect.request.v1\",\"format\":\"sdc_legacy\",\"input_bytes\":[";
  for (std::size_t i = 0; i < kSdc.size(); ++i) {
    if (i) request += ",";
    request += std::to_string(static_cast<unsigned char>(kSdc[i]));
  }
  request += "]}";
  const std::string expected =
      "{\"schema\":\"eda.artifact-inspect.result.v1\",\"operation_id\":\"eda.artifact-inspect.v1\",\"version\":1,"
      "\"format\":\"sdc_legacy\",\"input\":{\"sha256\":\"" + input_sha + "\",\"byte_length\":" +
      std::to_string(kSdc.size()) +
      "},\"normalized_summary\":{\"summary_kind\":\"sdc_legacy_opaque\",\"name\":null,\"referenced_content_sha256\":null,"
      "\"counts\":{\"comment_line_count\":1,\"line_count\":4,\"opaque_command_line_count\":2},\"properties\":{"
      "\"constraint_import\":\"not_performed\",\"support_status\":\"artifact_legacy_only\",\"tcl_evaluation\":"
      "\"not_performed\"}},\"diagnostics\":[{\"severity\":\"warning\",\"code\":\"sdc_legacy_not_semantically_parsed\","
      "\"message\":\"Legacy SDC was bounded and counted only; Tcl evaluation, object resolution, and constraint import "
      "did not run.\"}],\"parser\":{\"engine\":\"qj_io\",\"engine_version\":\"0.1.0\",\"parser_id\":"
      "\"quor-sdc-legacy-opaque-inspector\",\"parser_version\":\"1\",\"implementation_source\":"
      "\"qj/qj_io/eda_artifact_inspect\",\"request_sha256\":\"" + quor_base::hash::sha256_hex(request) +
      "\",\"input_sha256\":\"" + input_sha +
      "\"},\"authority\":{\"read_only\":true,\"semantic_authority\":false,\"semantic_authority_level\":\"none\","
      "\"signoff_authority\":false,\"write_supported\":false,\"export_supported\":false,"
      "\"vendor_semantics_supported\":false,\"distribution_authority\":false}}\n";
  auto plain = run_program(kProgram, {"inspect", "--format", "sdc-legacy", "--input", ws.file("c/a.sdc")});
  EXPECT_EQ(plain.status, 0) << plain.err;
  EXPECT_EQ(plain.err, "");
  EXPECT_EQ(plain.out, expected);
  auto pinned = run_in(ws, {"inspect", "--workspace-root", ".", "--format", "sdc-legacy", "--input", "c/a.sdc"});
  EXPECT_EQ(pinned.status, 0) << pinned.err;
  EXPECT_EQ(pinned.out, expected);
}

TEST(InspectProgram, PrintsTransportReceiptsAndRefusesContracts) {
  TempWorkspace ws;
  const std::string digest(64, 'a');
  ws.write("t.json", "{\"id\":\"a1\",\"kind\":\"constraint\",\"uri\":\"u\",\"format\":\"sdc\",\"sha256\":\"" + digest +
                         "\",\"badge\":\"simulated\",\"produced_by\":\"p\",\"produced_at\":\"t\",\"extra\":[1]}\n");
  auto r = run_in(ws, {"inspect", "--workspace-root", ".", "--format", "sdc-artifact", "--input", "t.json"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\"normalized_summary\":{\"summary_kind\":\"sdc_artifact\",\"name\":null,"
                       "\"referenced_content_sha256\":\"" + digest +
                       "\",\"counts\":{\"provenance_entry_count\":0},\"properties\":{\"artifact_id\":\"a1\","
                       "\"produced_by\":\"p\",\"transport_only\":\"true\"}}"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("\"severity\":\"info\",\"code\":\"artifact_identity_only\""), std::string::npos);
  auto d = run_in(ws, {"inspect", "--workspace-root", ".", "--format", "def-artifact", "--input", "t.json"});
  EXPECT_EQ(d.status, 5);
  EXPECT_EQ(d.err, err_line("inspect_failed",
                            "invalid def artifact contract: artifact kind or wire format does not match the selected format"));
}

TEST(InspectProgram, InputErrorsCarryTheirCategoryAndExit) {
  TempWorkspace ws;
  ws.write("empty.sdc", "");
  ws.write("ok.sdc", "x\n");
  ::symlink("ok.sdc", ws.file("link.sdc").c_str());
  ws.write("two.sdc", "x\n");
  ::link(ws.file("two.sdc").c_str(), ws.file("two2.sdc").c_str());
  std::filesystem::create_directory(ws.file("dir"));
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  auto pinned = [](std::string path) {
    return std::vector<std::string>{"inspect", "--workspace-root", ".", "--format", "sdc-legacy", "--input", path};
  };
  auto plain = [&](std::string path) {
    return std::vector<std::string>{"inspect", "--format", "sdc-legacy", "--input", path};
  };
  const Case cases[] = {
      {"pinned empty path", pinned(""), 3, err_line("input_path_invalid", "input path must contain 1..=4096 UTF-8 bytes")},
      {"pinned absolute", pinned("/x"), 3, err_line("input_path_invalid", "input path must be project-relative")},
      {"pinned dot", pinned("a/./b"), 3,
       err_line("input_path_invalid", "input path must contain only nonempty normal components")},
      {"pinned trailing slash", pinned("a/"), 3,
       err_line("input_path_invalid", "input path must contain only nonempty normal components")},
      {"pinned long component", pinned(std::string(256, 'a')), 3,
       err_line("input_path_invalid", "input path components must not exceed 255 UTF-8 bytes")},
      {"pinned 65 components", pinned([] {
         std::string p = "a";
         for (int i = 0; i < 64; ++i) p += "/a";
         return p;
       }()),
       3, err_line("input_path_invalid", "input path must contain at most 64 components")},
      {"pinned not UTF-8", pinned("\xff"), 3, err_line("input_path_invalid", "input path must be valid UTF-8")},
      {"pinned empty file", pinned("empty.sdc"), 3, err_line("input_path_invalid", "input file is empty")},
      {"pinned symlink", pinned("link.sdc"), 3,
       err_line("input_path_invalid", "cannot open input file: Too many levels of symbolic links (os error 40)")},
      {"pinned two links", pinned("two.sdc"), 3, err_line("input_path_invalid", "input must have exactly one hard link")},
      {"pinned directory", pinned("dir"), 3, err_line("input_path_invalid", "input must be a regular file")},
      {"plain empty", plain(ws.file("empty.sdc")), 3, err_line("input_empty", "input file is empty")},
      {"plain symlink", plain(ws.file("link.sdc")), 3,
       err_line("input_not_regular", "input must be a non-symlink regular file")},
      {"plain missing", plain(ws.file("none")), 3,
       err_line("input_io", "cannot inspect input metadata: No such file or directory (os error 2)")},
      {"readable file", plain(ws.file("ok.sdc")), 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = run_in(ws, c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.err);
    if (c.status != 0) {
      EXPECT_EQ(r.out, "");
    }
  }
  auto empty_bind = run_in(ws, {"sdc-bind", "--constraints", "", "--logic-netlist", "x"});
  EXPECT_EQ(empty_bind.status, 3);
  EXPECT_EQ(empty_bind.err, err_line("input_io", "cannot inspect constraints metadata: No such file or directory (os error 2)"));
}

TEST(InspectProgram, GdsReceiptsEnterTheStoreOnlyByReplay) {
  TempWorkspace ws;
  ws.write("src/t.gds", gds_with_sref());
  ws.write("a.sdc", kSdc);
  auto g = run_in(ws, {"inspect", "--workspace-root", ".", "--format", "gds", "--input", "src/t.gds"});
  ASSERT_EQ(g.status, 0) << g.err;
  ws.write("g.json", g.out);
  auto refused = run_in(ws, {"artifact", "store", "--workspace", ".", "--input", "g.json"});
  EXPECT_EQ(refused.status, 5);
  EXPECT_EQ(refused.err,
            err_line("artifact_store", "EDA inspect receipt is invalid: GDS receipt persistence requires source replay "
                                       "or authenticated producer binding"));
  auto empty = run_in(ws, {"artifact", "list", "--workspace", "."});
  EXPECT_EQ(empty.status, 0);
  EXPECT_EQ(empty.out, "[]\n");

  auto stored = run_in(ws, {"artifact", "store", "--workspace-root", ".", "--input", "g.json", "--gds-source", "src/t.gds"});
  ASSERT_EQ(stored.status, 0) << stored.err;
  const std::string id = quor_base::hash::sha256_hex(g.out.substr(0, g.out.size() - 1));
  EXPECT_NE(stored.out.find("\"replayBinding\":{\"schema\":\"tessavirn.eda-inspect.gds-source-replay-binding.v1\","
                            "\"version\":1,\"sourceSha256\":\"" + quor_base::hash::sha256_hex(gds_with_sref()) +
                            "\",\"sourceByteLength\":" + std::to_string(gds_with_sref().size()) +
                            ",\"canonicalReceiptSha256\":\"" + id + "\"}"),
            std::string::npos)
      << stored.out;
  auto again = run_in(ws, {"artifact", "store", "--workspace-root", ".", "--input", "g.json", "--gds-source", "src/t.gds"});
  EXPECT_EQ(again.out, stored.out);
  auto shown = run_in(ws, {"artifact", "show", "--workspace", ".", "--entry-id", id});
  EXPECT_EQ(shown.out, g.out);

  // A receipt of other bytes does not match the replay.
  ws.write("g2.json", g.out + "\n");
  auto twice = run_in(ws, {"artifact", "store", "--workspace-root", ".", "--input", "g2.json", "--gds-source", "src/t.gds"});
  EXPECT_EQ(twice.status, 5);
  EXPECT_EQ(twice.err, err_line("artifact_store", "EDA inspect receipt is invalid: submitted GDS receipt does not "
                                                  "exactly match trusted source replay"));
  auto s = run_in(ws, {"inspect", "--workspace-root", ".", "--format", "sdc-legacy", "--input", "a.sdc"});
  ws.write("s.json", s.out);
  auto ss = run_in(ws, {"artifact", "store", "--workspace", ".", "--input", "s.json"});
  EXPECT_EQ(ss.status, 0) << ss.err;
  auto listed = run_in(ws, {"artifact", "list", "--workspace", "."});
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_EQ(std::count(listed.out.begin(), listed.out.end(), '\n'), 1);
  EXPECT_NE(listed.out.find("\"format\":\"gds\""), std::string::npos);
  EXPECT_NE(listed.out.find("\"format\":\"sdc_legacy\""), std::string::npos);

  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string err;
  };
  const Case cases[] = {
      {"backslash", {"artifact", "store", "--workspace-root", ".", "--input", "a\\b", "--gds-source", "src/t.gds"},
       err_line("input_path_invalid", "GDS source replay path must use portable project-relative components")},
      {"drive", {"artifact", "store", "--workspace-root", ".", "--input", "g.json", "--gds-source", "C:t.gds"},
       err_line("input_path_invalid", "GDS source replay path must use portable project-relative components")},
      {"upper id", {"artifact", "show", "--workspace", ".", "--entry-id", std::string(64, 'A')},
       err_line("artifact_store",
                "EDA inspect artifact manifest is invalid: entry id must be a lowercase SHA-256 digest")},
      {"missing id", {"artifact", "show", "--workspace", ".", "--entry-id", std::string(64, 'a')},
       err_line("artifact_store", "EDA inspect artifact entry does not exist: " + std::string(64, 'a'))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = run_in(ws, c.args);
    EXPECT_EQ(r.status, c.err.find("usage") != std::string::npos ? 2 : c.err.find("input_path") != std::string::npos ? 3 : 5);
    EXPECT_EQ(r.err, c.err);
  }
}

TEST(InspectProgram, TamperedStoreFilesAreReportedNotRepaired) {
  TempWorkspace ws;
  ws.write("a.sdc", kSdc);
  auto s = run_in(ws, {"inspect", "--workspace-root", ".", "--format", "sdc-legacy", "--input", "a.sdc"});
  ws.write("s.json", s.out);
  auto stored = run_in(ws, {"artifact", "store", "--workspace", ".", "--input", "s.json"});
  ASSERT_EQ(stored.status, 0) << stored.err;
  const std::string id = quor_base::hash::sha256_hex(s.out.substr(0, s.out.size() - 1));
  const std::string store = ".tessavirn/artifacts/eda-inspect/";
  const std::string manifest = store + "manifests/" + id + ".json";
  std::string original = ws.read(manifest);
  std::string spaced = original;
  spaced.replace(spaced.find("\"version\":1"), 11, "\"version\": 1");
  std::filesystem::remove(ws.file(manifest));
  ws.write(manifest, spaced);
  auto shown = run_in(ws, {"artifact", "show", "--workspace", ".", "--entry-id", id});
  EXPECT_EQ(shown.status, 5);
  EXPECT_EQ(shown.err, err_line("artifact_store", "EDA inspect artifact manifest is invalid: stored manifest is not canonical JSON"));
  std::filesystem::remove(ws.file(manifest));
  ws.write(manifest, original);
  ws.write(store + "manifests/notes.txt", "x");
  auto listed = run_in(ws, {"artifact", "list", "--workspace", "."});
  EXPECT_EQ(listed.status, 5);
  EXPECT_EQ(listed.err,
            err_line("artifact_store", "EDA inspect artifact manifest is invalid: unexpected manifest filename `notes.txt`"));
  std::filesystem::remove(ws.file(store + "manifests/notes.txt"));
  ws.write(store + "manifests/." + id + ".json.1.1.tmp", "left over");
  EXPECT_EQ(run_in(ws, {"artifact", "list", "--workspace", "."}).status, 0);
  // A result-only entry (the manifest was never written) is completed by the next store.
  std::filesystem::remove(ws.file(manifest));
  auto completed = run_in(ws, {"artifact", "store", "--workspace", ".", "--input", "s.json"});
  EXPECT_EQ(completed.status, 0) << completed.err;
  EXPECT_TRUE(std::filesystem::exists(ws.file(manifest)));
}

TEST(InspectProgram, QuorEdaReachesTheInspector) {
  TempWorkspace ws;
  ws.write("a.sdc", kSdc);
  RunOptions o;
  o.env.push_back({"QUOR_ALLOW_UNSIGNED_LOCAL_ENGINES", "1"});
  auto r = run_program("quor", {"eda", "inspect", "--project", ws.path(), "--format", "sdc-legacy", "a.sdc"}, {}, o);
  auto direct = run_in(ws, {"inspect", "--workspace-root", ".", "--format", "sdc-legacy", "--input", "a.sdc"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, direct.out);
}

}  // namespace
