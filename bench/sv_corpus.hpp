#pragma once
// The generated SystemVerilog corpus the front-end benchmarks share: one
// root file made of numbered units repeated until it passes a size, and the
// header of macros the units include as "defs.svh".
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "rtl_compiler/source.hpp"

namespace sv_bench {

struct Corpus {
  quor_rtl_compiler::source::SourceMap map;
  quor_rtl_compiler::source::FileId root = 0;
  std::size_t root_bytes = 0;
};

// "corpus/top.sv" holds unit_text(0), unit_text(1), ... up to the first
// unit that brings it to at least `bytes`; "corpus/defs.svh" holds `header`.
// Callers build it once and keep it for the whole run.
template <class UnitText>
Corpus* build_corpus(std::size_t bytes, const UnitText& unit_text, const char* header) {
  auto* k = new Corpus;
  std::string text;
  text.reserve(bytes + 4096);
  for (std::size_t i = 0; text.size() < bytes; ++i) text += unit_text(i);
  k->root_bytes = text.size();
  k->root = k->map.add_file("corpus/top.sv", std::move(text));
  k->map.add_file("corpus/defs.svh", header);
  return k;
}

// The register-transfer corpus the checker is compared on: 4,000 modules a
// copy (about 2.5 MB), each with a register stage, a combinational case and
// continuous assignments. Module m instantiates 2m+1 and 2m+2 when they exist
// (a balanced hierarchy about 12 levels deep), or m-1 with `chain` (one
// 4,000-deep hierarchy). Copies differ only in their module names. Returned
// as one text per module, in order, so callers can put them in one file or
// split them over many.
inline std::vector<std::string> rtl_corpus_modules(std::size_t copies, bool chain = false) {
  constexpr std::size_t kModules = 4000;
  std::vector<std::string> out;
  out.reserve(copies * kModules);
  for (std::size_t copy = 0; copy < copies; ++copy) {
    // The same widths in every copy, from a fixed linear congruential sequence.
    std::uint64_t seed = 1;
    const std::string sfx = "_" + std::to_string(copy);
    for (std::size_t m = 0; m < kModules; ++m) {
      seed = seed * 6364136223846793005ull + 1442695040888963407ull;
      const char* const w = (seed >> 33) % 3 == 0 ? "8" : (seed >> 33) % 3 == 1 ? "16" : "32";
      std::string s = "module m" + std::to_string(m) + sfx + " #(parameter int W = " + w +
                      ") (input logic clk, input logic rst_n, input logic [W-1:0] a, b, output logic [W-1:0] y, "
                      "output logic c);\n";
      s += "  logic [W-1:0] r0, r1, r2;\n";
      s += "  always_ff @(posedge clk or negedge rst_n) begin\n    if (!rst_n) begin r0 <= '0; r1 <= '0; end\n";
      s += "    else begin r0 <= a + b; r1 <= r0 ^ (a & ~b); end\n  end\n";
      s += "  always_comb begin\n    case (a[1:0])\n      2'b00: r2 = r0;\n      2'b01: r2 = r1 - b;\n";
      s += "      2'b10: r2 = {r0[W/2-1:0], r1[W-1:W/2]};\n      default: r2 = r0 | r1;\n    endcase\n  end\n";
      s += "  assign y = r2 >> 1;\n  assign c = ^r2;\n";
      std::vector<std::size_t> kids;
      if (chain && m > 0) kids.push_back(m - 1);
      if (!chain) {
        for (std::size_t k : {2 * m + 1, 2 * m + 2}) {
          if (k < kModules) kids.push_back(k);
        }
      }
      for (std::size_t i = 0; i < kids.size(); ++i) {
        s += "  m" + std::to_string(kids[i]) + sfx + " #(.W(W)) u_c" + std::to_string(i) +
             " (.clk(clk), .rst_n(rst_n), .a(a), .b(b), .y(), .c());\n";
      }
      s += "endmodule\n\n";
      out.push_back(std::move(s));
    }
  }
  return out;
}

}  // namespace sv_bench
