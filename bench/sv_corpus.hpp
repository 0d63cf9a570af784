#pragma once
// The generated SystemVerilog corpus the front-end benchmarks share: one
// root file made of numbered units repeated until it passes a size, and the
// header of macros the units include as "defs.svh".
#include <cstddef>
#include <string>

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

}  // namespace sv_bench
