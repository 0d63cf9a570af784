// The checker on real designs: open-source cores that mature SystemVerilog
// front ends accept without an error. Every error the checker prints on them
// is a false report, and the instance hierarchy from each design's top must
// reach every module instance that an elaborating front end reaches.
//
// The designs live outside the checkout, in shared/corpus/sv of one of its
// ancestor directories (or where QUOR_SV_CORPUS points); without them the
// tests skip and say so.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/json/value.hpp"
#include "base/testing/testing.hpp"
#include "rtl_compiler/bin/quor_riru/cli.hpp"

namespace {

namespace fs = std::filesystem;

std::optional<fs::path> corpus_dir() {
  if (const char* env = std::getenv("QUOR_SV_CORPUS"); env != nullptr && *env != '\0') {
    if (fs::is_directory(env)) return fs::path(env);
    return std::nullopt;
  }
  fs::path p = fs::absolute(quor_testing::source_root());
  for (;;) {
    const fs::path candidate = p / "shared" / "corpus" / "sv";
    if (fs::is_directory(candidate)) return candidate;
    if (p == p.parent_path()) return std::nullopt;
    p = p.parent_path();
  }
}

// The design's files.f: "+incdir+DIR" lines and source files, relative to
// the design's folder, in compilation order.
std::vector<std::string> design_args(const fs::path& design) {
  std::vector<std::string> args;
  std::ifstream in(design / "files.f");
  std::string line;
  while (std::getline(in, line)) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (line.empty()) continue;
    if (line.starts_with("+incdir+")) {
      args.push_back("-I");
      args.push_back((design / line.substr(8)).string());
    } else {
      args.push_back((design / line).string());
    }
  }
  return args;
}

struct CommandRun {
  int status = -1;
  std::string out;
};

// One command in-process, its document written to a file of a fresh
// workspace and its error text dropped.
CommandRun riru(const std::vector<std::string>& args) {
  quor_testing::TempWorkspace ws;
  quor_riru::Streams s;
  s.out_fd = ::open(ws.file("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  s.err_fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  quor_riru::Outcome o = quor_riru::run_args(args, s);
  if (o) {
    if (auto w = s.flush(); !w) o = std::unexpected(std::move(w.error()));
  }
  ::close(s.out_fd);
  ::close(s.err_fd);
  return CommandRun{o ? *o : -1, ws.read("out")};
}

struct Design {
  std::string name;
  std::string top;
  // What an elaborating front end instantiates from the top: module name and
  // number of instances, the top included.
  std::map<std::string, int> modules;
};

const std::vector<Design>& designs() {
  static const std::vector<Design> all = {
      {"picorv32", "picorv32", {{"picorv32", 1}}},
      {"serv", "serv_rf_top", {{"serv_alu", 1}, {"serv_bufreg", 1}, {"serv_bufreg2", 1}, {"serv_csr", 1},
                                {"serv_ctrl", 1}, {"serv_decode", 1}, {"serv_immdec", 1}, {"serv_mem_if", 1},
                                {"serv_rf_if", 1}, {"serv_rf_ram", 1}, {"serv_rf_ram_if", 1}, {"serv_rf_top", 1},
                                {"serv_state", 1}, {"serv_top", 1}}},
      {"biriscv", "riscv_top", {{"biriscv_alu", 2}, {"biriscv_csr", 1}, {"biriscv_csr_regfile", 1},
                                {"biriscv_decode", 1}, {"biriscv_decoder", 2}, {"biriscv_divider", 1},
                                {"biriscv_exec", 2}, {"biriscv_fetch", 1}, {"biriscv_frontend", 1},
                                {"biriscv_issue", 1}, {"biriscv_lsu", 1}, {"biriscv_lsu_fifo", 1},
                                {"biriscv_mmu", 1}, {"biriscv_multiplier", 1}, {"biriscv_npc", 1},
                                {"biriscv_npc_lfsr", 1}, {"biriscv_pipe_ctrl", 2}, {"biriscv_regfile", 1},
                                {"dcache", 1}, {"dcache_axi", 1}, {"dcache_axi_axi", 1}, {"dcache_axi_fifo", 1},
                                {"dcache_core", 1}, {"dcache_core_data_ram", 2}, {"dcache_core_tag_ram", 2},
                                {"dcache_if_pmem", 1}, {"dcache_if_pmem_fifo", 2}, {"dcache_mux", 1},
                                {"dcache_pmem_mux", 1}, {"fetch_fifo", 1}, {"icache", 1}, {"icache_data_ram", 2},
                                {"icache_tag_ram", 2}, {"riscv_core", 1}, {"riscv_top", 1}}},
      {"ibex", "ibex_top", {{"ibex_alu", 1}, {"ibex_compressed_decoder", 1}, {"ibex_controller", 1},
                            {"ibex_core", 1}, {"ibex_counter", 2}, {"ibex_cs_registers", 1}, {"ibex_csr", 16},
                            {"ibex_decoder", 1}, {"ibex_ex_block", 1}, {"ibex_fetch_fifo", 1},
                            {"ibex_id_stage", 1}, {"ibex_if_stage", 1}, {"ibex_load_store_unit", 1},
                            {"ibex_multdiv_fast", 1}, {"ibex_prefetch_buffer", 1}, {"ibex_register_file_ff", 1},
                            {"ibex_top", 1}, {"ibex_wb_stage", 1}, {"prim_buf", 2}, {"prim_clock_gating", 1}}},
  };
  return all;
}

TEST(RiruCorpus, RealDesignsCheckWithoutErrors) {
  const auto corpus = corpus_dir();
  if (!corpus) GTEST_SKIP() << "no SystemVerilog corpus (shared/corpus/sv beside the checkout, or QUOR_SV_CORPUS)";
  for (const Design& d : designs()) {
    SCOPED_TRACE(d.name);
    const fs::path dir = *corpus / d.name;
    ASSERT_TRUE(fs::is_regular_file(dir / "files.f")) << dir;
    std::vector<std::string> args{"check", "--format", "json"};
    for (std::string& a : design_args(dir)) args.push_back(std::move(a));
    const CommandRun r = riru(args);
    EXPECT_EQ(r.status, 0);
    const auto doc = quor_json::parse_value(r.out);
    ASSERT_TRUE(doc.has_value()) << r.out.substr(0, 2000);
    const auto* diags = (*doc)["diagnostics"].as_array();
    ASSERT_NE(diags, nullptr);
    for (const auto& diag : *diags) {
      const std::string* severity = diag["severity"].as_string();
      ASSERT_NE(severity, nullptr);
      EXPECT_NE(*severity, "error") << quor_json::to_compact_value(diag);
    }
  }
}

// Counts the module of every node under `node` whose elaboration was not cut
// short, and collects the gaps that cut one short.
void walk_hierarchy(const quor_json::Value& node, std::map<std::string, int>& modules,
                    std::vector<std::string>& stops) {
  static const std::vector<std::string> kStopping = {
      "instantiated-module-not-given", "instantiated-module-declared-twice", "hierarchy-cycle",
      "elaboration-depth-limit", "instance-array-not-modelled", "hierarchy-node-budget",
      "hierarchy-path-collision"};
  bool stopped = false;
  if (const auto* gaps = node["gaps"].as_array()) {
    for (const auto& g : *gaps) {
      const std::string* reason = g["reason"].as_string();
      if (reason == nullptr) continue;
      for (const std::string& s : kStopping) {
        if (*reason == s) {
          stopped = true;
          stops.push_back(*node["path"].as_string() + ": " + *reason);
        }
      }
    }
  }
  if (!stopped) ++modules[*node["module"].as_string()];
  if (const auto* children = node["children"].as_array()) {
    for (const auto& c : *children) walk_hierarchy(c, modules, stops);
  }
}

TEST(RiruCorpus, HierarchyFromTheTopReachesEveryModule) {
  const auto corpus = corpus_dir();
  if (!corpus) GTEST_SKIP() << "no SystemVerilog corpus (shared/corpus/sv beside the checkout, or QUOR_SV_CORPUS)";
  for (const Design& d : designs()) {
    SCOPED_TRACE(d.name);
    std::vector<std::string> args{"hierarchy", "--top", d.top, "--format", "json"};
    for (std::string& a : design_args(*corpus / d.name)) args.push_back(std::move(a));
    const CommandRun r = riru(args);
    EXPECT_EQ(r.status, 0);
    const auto doc = quor_json::parse_value(r.out);
    ASSERT_TRUE(doc.has_value()) << r.out.substr(0, 2000);
    const auto& report = (*doc)["hierarchy"];
    const auto* global = report["global_gaps"].as_array();
    ASSERT_NE(global, nullptr);
    EXPECT_TRUE(global->empty()) << quor_json::to_compact_value(report["global_gaps"]);
    const auto* roots = report["roots"].as_array();
    ASSERT_NE(roots, nullptr);
    ASSERT_EQ(roots->size(), 1u);
    std::map<std::string, int> modules;
    std::vector<std::string> stops;
    walk_hierarchy((*roots)[0], modules, stops);
    EXPECT_EQ(stops, std::vector<std::string>{});
    EXPECT_EQ(modules, d.modules);
  }
}

}  // namespace
