#pragma once
// Macros of one preprocessing run: the table, the parsing of define lines and
// the expansion of macro uses, plain or with provenance (every stretch of text
// carries the macro uses that produced it).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "rtl_compiler/diag.hpp"
#include "rtl_compiler/preproc/cond.hpp"
#include "rtl_compiler/preproc/out.hpp"

namespace quor_rtl_compiler::preproc {

struct MacroParam {
  std::string name;
  std::optional<std::string> default_text;   // present (maybe empty) when written with "="
  friend bool operator==(const MacroParam&, const MacroParam&) = default;
};

struct MacroDef {
  std::string name;
  std::string body;                               // trimmed; may hold line feeds
  std::optional<std::vector<MacroParam>> params;  // absent for an object-like macro
  FileSpan span;                                  // the name in its definition
  friend bool operator==(const MacroDef&, const MacroDef&) = default;
};

struct MacroTrace {
  std::optional<FileSpan> def_site;
  std::vector<MappedRegion> body_regions;
  std::vector<std::optional<std::vector<MappedRegion>>> default_regions;   // one per formal
};

namespace detail {
struct NameHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
}  // namespace detail

class MacroTable {
 public:
  void define(MacroDef def);
  void define_traced(MacroDef def, const MappedText& body,
                     const std::vector<std::optional<MappedText>>& defaults);
  // Stores the definition with a trace given whole (predefined macros).
  void define_with_trace(MacroDef def, MacroTrace trace);
  void undef(std::string_view name);
  const MacroDef* get(std::string_view name) const;
  const MacroTrace* trace(std::string_view name) const;
  bool is_defined(std::string_view name) const { return get(name) != nullptr; }
  void clear();
  std::size_t size() const { return defs_.size(); }

 private:
  std::unordered_map<std::string, MacroDef, detail::NameHash, std::equal_to<>> defs_;
  std::unordered_map<std::string, MacroTrace, detail::NameHash, std::equal_to<>> traces_;
};

// "__FILE__" and "__LINE__" are always defined for conditionals.
bool is_defined_for_cond(const MacroTable& table, std::string_view name);

struct DefineParse {
  std::optional<MacroDef> def;
  std::size_t line_end = 0;
};
struct TracedDefineParse {
  std::optional<MacroDef> def;
  MappedText body;
  std::vector<std::optional<MappedText>> defaults;
  std::size_t line_end = 0;
};

// `p0` is the offset just after the word "define".
// `scan_budget`, when given, bounds the scan of the formal list.
DefineParse parse_define(std::string_view text, std::size_t p0, FileId file,
                         std::uint64_t* scan_budget = nullptr);
TracedDefineParse parse_define_traced(std::string_view text, std::size_t p0, FileId file,
                                      std::uint64_t* scan_budget = nullptr);

// Work bounds beyond the depth limit: a body can double its output at every
// level, so output bytes and nested uses are bounded too, per top-level use
// and per run. Exceeding one discards the use like any failed expansion.
inline constexpr std::uint64_t kMaxUsesPerExpansion = 1u << 20;
inline constexpr std::uint64_t kMaxUsesPerRun = 1u << 24;
inline constexpr std::uint64_t kMaxExpansionBytesPerRun = std::uint64_t{1} << 31;
// Bytes that argument-list scans may cover in one run, per byte of the output
// bound (see raw::split_args): 1 GiB with the default bound.
inline constexpr std::uint64_t kArgScanBytesPerOutputByte = 16;

struct ExpansionContext {
  const MacroTable& table;
  diag::DiagSink& diags;
  std::string_view file_name;   // display path; outlives the context
  std::size_t line = 1;
  FileSpan use_span;
  std::uint16_t max_depth = 64;
  bool ok = true;
  std::uint64_t max_bytes = 67108864;   // substituted bytes the use may produce
  std::uint64_t max_uses = kMaxUsesPerExpansion;
  std::uint64_t bytes = 0;
  std::uint64_t uses = 0;
  std::uint64_t* arg_budget = nullptr;   // shared by the argument scans of the run

  void report(diag::RuleId rule, std::initializer_list<std::string_view> args);
  bool exhausted() const { return bytes > max_bytes || uses > max_uses; }
};

// The end of the use at the backtick `b`: after the argument list of a defined
// function-like macro, else after the name.
std::size_t use_extent(const MacroTable& table, std::string_view text, std::size_t b,
                       std::uint64_t* scan_budget = nullptr);

std::pair<std::string, std::size_t> expand_use(ExpansionContext& ctx, std::string_view text,
                                               std::size_t b);
std::pair<Expansion, std::size_t> expand_use_traced(ExpansionContext& ctx, std::string_view text,
                                                    std::size_t b);

// The steps of the plain expander, on plain strings.
namespace legacy {
using Binding = std::pair<std::string_view, std::string_view>;
std::string substitute(std::string_view body, const std::vector<Binding>& bindings);
std::pair<std::string, std::size_t> expand_use_inner(ExpansionContext& ctx, std::string_view text,
                                                     std::size_t b, std::uint16_t depth,
                                                     std::vector<std::string>& active,
                                                     std::vector<CondFrame>& conds);
std::string expand_text_inner(ExpansionContext& ctx, std::string_view text, std::uint16_t depth,
                              std::vector<std::string>& active, std::vector<CondFrame>& conds);
}  // namespace legacy

// The traced steps, on mapped texts.
using MappedBinding = std::pair<std::string_view, const MappedText*>;
MappedText substitute(MappedView body, const std::vector<MappedBinding>& bindings);
std::pair<Expansion, std::size_t> expand_use_inner(ExpansionContext& ctx, const MappedText& text,
                                                   std::size_t b, std::uint16_t depth,
                                                   std::vector<std::string>& active,
                                                   std::vector<CondFrame>& conds);
Expansion expand_text_inner(ExpansionContext& ctx, const MappedText& text, std::uint16_t depth,
                            std::vector<std::string>& active, std::vector<CondFrame>& conds);

}  // namespace quor_rtl_compiler::preproc
