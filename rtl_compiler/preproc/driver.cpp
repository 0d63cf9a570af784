#include "rtl_compiler/preproc/driver.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_map>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/io/io.hpp"
#include "base/text/text.hpp"
#include "rtl_compiler/preproc/raw.hpp"

namespace quor_rtl_compiler::preproc {

using source::FileId;
using source::SourceFile;

namespace {

constexpr std::array<std::string_view, 31> kIgnoredDirectives{
    "timescale",          "default_nettype",     "resetall",
    "celldefine",         "endcelldefine",       "unconnected_drive",
    "nounconnected_drive", "begin_keywords",     "end_keywords",
    "pragma",             "line",                "default_decay_time",
    "default_trireg_strength", "delay_mode_distributed", "delay_mode_path",
    "delay_mode_unit",    "delay_mode_zero",     "accelerate",
    "noaccelerate",       "autoexpand_vectornets", "expand_vectornets",
    "noexpand_vectornets", "remove_gatenames",   "noremove_gatenames",
    "remove_netnames",    "noremove_netnames",   "suppress_faults",
    "nosuppress_faults",  "enable_portfaults",   "disable_portfaults",
    "uselib"};

constexpr std::array<std::string_view, 4> kProtectDirectives{"protect", "protected", "endprotect",
                                                             "endprotected"};

constexpr std::string_view kCycleNote =
    "this file is already being included: the include graph has a cycle, so the directive was dropped";
constexpr std::string_view kDepthNote = "include nesting is too deep; the directive was dropped";
constexpr std::string_view kCountNote = "too many include directives in this unit; the directive was dropped";

// Bytes the scanner must stop at; everything else is part of a copy run.
// Copying text does not stop at line feeds; skipping text does, since every
// skipped line leaves a line feed behind.
constexpr std::array<bool, 256> make_stops(bool line_feeds) {
  std::array<bool, 256> s{};
  s['`'] = true;
  s['\n'] = line_feeds;
  s['"'] = true;
  s['/'] = true;
  return s;
}
constexpr std::array<bool, 256> kCopyStops = make_stops(false);
constexpr std::array<bool, 256> kSkipStops = make_stops(true);

std::size_t count_lf(std::string_view t, std::size_t from, std::size_t to) {
  return static_cast<std::size_t>(std::count(t.begin() + static_cast<std::ptrdiff_t>(from),
                                             t.begin() + static_cast<std::ptrdiff_t>(to), '\n'));
}

std::string join_path(std::string_view dir, std::string_view name) {
  if (!name.empty() && name[0] == '/') return std::string(name);
  if (dir.empty()) return std::string(name);
  std::string out(dir);
  if (out.back() != '/') out += '/';
  out += name;
  return out;
}

// The directory part of a path, when the path has a parent.
std::optional<std::string> parent_of(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  if (path.empty() || path == "/") return std::nullopt;
  std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return std::string();
  if (slash == 0) return std::string("/");
  return std::string(path.substr(0, slash));
}

bool is_regular_file(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The whole file as UTF-8 text, at most `limit` bytes; absent on any failure.
std::optional<std::string> read_text_file(const std::string& path, std::uint64_t limit) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return std::nullopt;
  }
  auto r = quor_base::io::read_fd_bounded(fd, limit);
  ::close(fd);
  if (!r || !quor_base::text::valid_utf8(*r)) return std::nullopt;
  return std::move(*r);
}

class Preproc {
 public:
  Preproc(source::SourceMap& map, const PreprocOptions& options, MacroTable& table,
          diag::DiagSink& diags, const PreprocRun& run)
      : map_(map), options_(options), table_(table), diags_(diags), run_(run),
        max_out_(std::min<std::uint64_t>(options.max_output_bytes, source::kMaxTextBytes)),
        arg_budget_(max_out_ * kArgScanBytesPerOutputByte) {}

  void run_file(FileId file, std::uint16_t depth);

  Out out;
  std::vector<std::string> include_stack;
  std::vector<std::string> include_keys;   // path_key of each include_stack entry
  std::vector<FileId> visited;
  std::vector<source::IncludeRecord> records;

 private:
  std::size_t consume_directive(std::string_view t, std::size_t start, std::size_t line_end);
  std::size_t include(FileId file, std::string_view t, std::size_t b, std::size_t e, std::size_t L,
                      std::uint16_t depth);
  std::size_t macro_use(FileId file, const SourceFile& f, const std::string& display,
                        std::string_view name, std::size_t b);
  void report(diag::RuleId rule, source::FileSpan at, std::initializer_list<std::string_view> args,
              std::string_view note = {});
  std::optional<std::string> resolve(std::string_view includer_path, std::string_view name);
  std::optional<std::string> resolve_uncached(std::string_view includer_path, std::string_view name) const;

  source::SourceMap& map_;
  const PreprocOptions& options_;
  MacroTable& table_;
  diag::DiagSink& diags_;
  const PreprocRun& run_;
  std::uint64_t max_out_;
  std::vector<bool> seen_;
  std::uint32_t includes_ = 0;
  std::uint64_t run_uses_ = 0;
  std::uint64_t run_bytes_ = 0;
  std::uint64_t arg_budget_;
  // Resolution by (includer directory, name): the file system is taken as
  // stable for the length of a run, and the map only gains files.
  std::unordered_map<std::string, std::optional<std::string>> resolved_;
};

void Preproc::report(diag::RuleId rule, source::FileSpan at, std::initializer_list<std::string_view> args,
                     std::string_view note) {
  diag::Diagnostic d = diag::Diagnostic::from_rule(rule, at, args);
  if (!note.empty()) d = std::move(d).with_note(note);
  diags_.emit(std::move(d));
}

std::size_t Preproc::consume_directive(std::string_view t, std::size_t start, std::size_t line_end) {
  out.synthetic_lines(count_lf(t, start, line_end) + 1);
  return std::min(line_end + 1, t.size());
}

void Preproc::run_file(FileId file, std::uint16_t depth) {
  if (seen_.size() <= file) seen_.resize(static_cast<std::size_t>(file) + 1, false);
  if (!seen_[file]) {
    seen_[file] = true;
    visited.push_back(file);
  }
  const SourceFile& f = map_.file(file);
  const std::string_view t = f.text;
  const std::size_t n = t.size();
  const std::string display = quor_base::text::lossy_utf8(f.path);
  std::size_t j = 0;
  std::size_t c = 0;
  std::vector<CondFrame> conds;

  // While copying, complete lines are not appended one by one: the pending
  // run from c grows until a directive or the end of the file flushes it.
  // The output bound still counts every complete line of the run.
  std::size_t run_lines_end = 0;   // just past the last line feed found in [c, searched)
  std::size_t searched = 0;
  auto unit_size = [&](bool active) -> std::uint64_t {
    if (!active) return out.size();
    if (searched < c || run_lines_end < c) {
      searched = c;
      run_lines_end = c;
    }
    if (j > searched) {
      const void* nl = ::memrchr(t.data() + searched, '\n', j - searched);
      if (nl != nullptr) run_lines_end = static_cast<std::size_t>(static_cast<const char*>(nl) - t.data()) + 1;
      searched = j;
    }
    return out.size() + (run_lines_end - c);
  };

  while (j < n) {
    const bool active = cond_active(conds);
    const std::array<bool, 256>& stops = active ? kCopyStops : kSkipStops;
    while (j < n && !stops[static_cast<unsigned char>(t[j])]) ++j;
    if (unit_size(active) > max_out_) break;
    if (j >= n) break;
    const char ch = t[j];
    if (ch == '`') {
      if (j + 1 >= n || !raw::is_ident_start(t[j + 1])) {
        ++j;
        continue;
      }
      const std::size_t b = j;
      const std::size_t e = raw::ident_end(t, b + 1);
      const std::string_view name = t.substr(b + 1, e - b - 1);
      const auto cd = cond_directive(name);
      if (!active && !cd) {
        j = e;
        continue;
      }
      if (active) out.verbatim(file, t, static_cast<std::uint32_t>(c), static_cast<std::uint32_t>(b));
      // The logical line end is only looked for by directives that consume
      // their line: a line full of macro uses must not be rescanned per use.
      const auto line_end = [&] { return raw::logical_line_end(t, e); };
      const source::FileSpan span{file, static_cast<std::uint32_t>(b), static_cast<std::uint32_t>(e)};
      if (cd) {
        bool defined = false;
        if (*cd == CondDirective::Ifdef || *cd == CondDirective::Ifndef || *cd == CondDirective::Elsif) {
          std::size_t p = raw::skip_inline_ws(t, e);
          std::size_t ie = raw::ident_end(t, p);
          if (ie > p) defined = is_defined_for_cond(table_, t.substr(p, ie - p));
        }
        if (auto err = apply_cond(conds, *cd, defined, span)) {
          report(catalog::kUnbalancedConditional, span, {err->first, err->second});
        }
        j = c = consume_directive(t, b, line_end());
      } else if (name == "undef") {
        std::size_t p = raw::skip_inline_ws(t, e);
        std::size_t ie = raw::ident_end(t, p);
        if (ie > p) table_.undef(t.substr(p, ie - p));
        j = c = consume_directive(t, b, line_end());
      } else if (name == "define") {
        std::size_t def_end = 0;
        if (run_.provenance) {
          TracedDefineParse d = parse_define_traced(t, e, file, &arg_budget_);
          def_end = d.line_end;
          if (d.def) table_.define_traced(std::move(*d.def), d.body, d.defaults);
        } else {
          DefineParse d = parse_define(t, e, file, &arg_budget_);
          def_end = d.line_end;
          if (d.def) table_.define(std::move(*d.def));
        }
        j = c = consume_directive(t, b, def_end);
      } else if (name == "include") {
        j = c = include(file, t, b, e, line_end(), depth);
      } else if (name == "__LINE__" || name == "__FILE__") {
        std::string v;
        if (name == "__LINE__") {
          auto it = std::upper_bound(f.line_starts.begin(), f.line_starts.end(), static_cast<std::uint32_t>(b));
          v = std::to_string(it - f.line_starts.begin());
        } else {
          v = "\"" + display + "\"";
        }
        out.expanded(v, span, {source::ExpansionFrame{std::string(name), span, std::nullopt}});
        j = c = e;
      } else if (name == "undefineall") {
        table_.clear();
        j = c = consume_directive(t, b, line_end());
      } else if (table_.is_defined(name)) {
        j = c = macro_use(file, f, display, name, b);
      } else if (is_ignored_directive(name)) {
        j = c = consume_directive(t, b, line_end());
      } else if (std::find(kProtectDirectives.begin(), kProtectDirectives.end(), name) !=
                 kProtectDirectives.end()) {
        report(catalog::kUnknownDirective, span, {name});
        out.mark();
        j = c = consume_directive(t, b, line_end());
      } else {
        j = c = macro_use(file, f, display, name, b);
      }
      continue;
    }
    if (ch == '\n') {   // only met while skipping
      out.synthetic();
      c = ++j;
      continue;
    }
    if (ch == '"') {
      std::size_t k = j + 1;
      for (;;) {
        if (k >= n) {
          j = n;
          break;
        }
        if (t[k] == '\\') {
          k += 2;
          continue;
        }
        if (t[k] == '\n') {
          j = k;   // an unclosed literal ends at the line feed
          break;
        }
        if (t[k] == '"') {
          j = k + 1;
          break;
        }
        ++k;
      }
      continue;
    }
    // A slash.
    if (j + 1 < n && t[j + 1] == '*') {
      std::size_t close = t.find("*/", j + 2);
      std::size_t end = close == std::string_view::npos ? n : close + 2;
      if (!active) out.synthetic_lines(count_lf(t, j, end));
      j = end;
      continue;
    }
    if (j + 1 < n && t[j + 1] == '/') {
      std::size_t nl = t.find('\n', j + 2);
      j = nl == std::string_view::npos ? n : nl;
      continue;
    }
    ++j;
  }
  if (cond_active(conds)) {
    out.verbatim(file, t, static_cast<std::uint32_t>(std::min(c, n)), static_cast<std::uint32_t>(n));
  }
  for (const CondFrame& fr : conds) report(catalog::kUnbalancedConditional, fr.span, {"ifdef", "endif"});
}

std::size_t Preproc::macro_use(FileId file, const SourceFile& f, const std::string& display,
                               std::string_view name, std::size_t b) {
  const std::string_view t = f.text;
  const std::size_t g = use_extent(table_, t, b, &arg_budget_);
  auto line_it = std::upper_bound(f.line_starts.begin(), f.line_starts.end(), static_cast<std::uint32_t>(b));
  const source::FileSpan use{file, static_cast<std::uint32_t>(b), static_cast<std::uint32_t>(g)};
  ExpansionContext ctx{table_, diags_, display,
                       static_cast<std::size_t>(line_it - f.line_starts.begin()), use,
                       options_.max_macro_depth};
  ctx.arg_budget = &arg_budget_;
  ctx.max_bytes = std::min(max_out_, kMaxExpansionBytesPerRun - std::min(run_bytes_, kMaxExpansionBytesPerRun));
  ctx.max_uses = std::min(kMaxUsesPerExpansion, kMaxUsesPerRun - std::min(run_uses_, kMaxUsesPerRun));
  if (run_.provenance) {
    auto [e, end] = expand_use_traced(ctx, t, b);
    (void)end;
    if (!e.text.empty()) traced_expansion(out, e, use);
  } else {
    const MacroDef* def = table_.get(name);
    std::optional<source::FileSpan> def_site;
    if (def != nullptr) def_site = def->span;
    auto [text, end] = expand_use(ctx, t, b);
    (void)end;
    if (!text.empty()) out.expanded(text, use, {source::ExpansionFrame{std::string(name), use, def_site}});
  }
  run_uses_ += ctx.uses;
  run_bytes_ += ctx.bytes;
  if (!ctx.ok) out.mark();
  return g;
}

std::optional<std::string> Preproc::resolve(std::string_view includer_path, std::string_view name) {
  std::string key = parent_of(includer_path).value_or(std::string(1, '\0'));
  key += '\0';
  key += name;
  auto it = resolved_.find(key);
  if (it != resolved_.end()) return it->second;
  std::optional<std::string> r = resolve_uncached(includer_path, name);
  resolved_.emplace(std::move(key), r);
  return r;
}

std::optional<std::string> Preproc::resolve_uncached(std::string_view includer_path,
                                                     std::string_view name) const {
  std::vector<std::string> candidates;
  if (auto dir = parent_of(includer_path)) candidates.push_back(join_path(*dir, name));
  for (const std::string& d : options_.include_dirs) candidates.push_back(join_path(d, name));
  for (const std::string& cand : candidates) {
    if (run_.bundle) {
      auto norm = source::normalize_logical_path(cand);
      if (norm && map_.find_by_logical_path(*norm)) return norm;
    } else {
      auto norm = source::normalize_path(cand);
      if (norm && (map_.find_by_path(*norm) || is_regular_file(cand))) return std::move(*norm);
    }
  }
  return std::nullopt;
}

std::size_t Preproc::include(FileId file, std::string_view t, std::size_t b, std::size_t e, std::size_t L,
                             std::uint16_t depth) {
  const std::size_t n = t.size();
  const std::size_t next = std::min(L + 1, n);
  const source::FileSpan span{file, static_cast<std::uint32_t>(b), static_cast<std::uint32_t>(e)};
  const std::string includer_path = map_.file(file).path;

  std::optional<std::string> name;
  std::size_t dir_end = e;
  std::size_t p = raw::skip_inline_ws(t, e);
  if (p < L && p < n) {
    if (t[p] == '"') {
      std::size_t k = p + 1;
      while (k < n && t[k] != '\n' && t[k] != '"') k += (t[k] == '\\') ? 2 : 1;
      if (k < n && t[k] == '"') {
        name = std::string(t.substr(p + 1, k - p - 1));
        dir_end = k + 1;
      }
    } else if (t[p] == '<') {
      std::size_t gt = t.find('>', p + 1);
      if (gt != std::string_view::npos && gt < L) {
        name = std::string(t.substr(p + 1, gt - p - 1));
        dir_end = gt + 1;
      }
    } else if (t[p] == '`') {
      // A macro naming the file: an object-like macro whose text is a
      // quoted or angle-bracketed file name.
      const std::size_t id_end = raw::ident_end(t, p + 1);
      const MacroDef* def = id_end > p + 1 ? table_.get(t.substr(p + 1, id_end - p - 1)) : nullptr;
      if (def != nullptr && !def->params) {
        const std::string_view body = def->body;
        if (body.size() >= 2 && ((body.front() == '"' && body.back() == '"') ||
                                 (body.front() == '<' && body.back() == '>'))) {
          const std::string_view inner = body.substr(1, body.size() - 2);
          if (inner.find_first_of("\"\n<>") == std::string_view::npos) {
            name = std::string(inner);
            dir_end = id_end;
          }
        }
      }
    }
  }
  const std::string count = std::to_string(options_.include_dirs.size());
  auto fail = [&](std::string_view shown) {
    if (run_.bundle_failures != nullptr) {
      run_.bundle_failures->push_back({includer_path, std::string(shown)});
    }
    report(catalog::kIncludeNotFound, span, {shown, count});
    out.mark();
    out.include_failed = true;
  };

  std::optional<std::string> resolved;
  bool blocked = false;
  if (!name) {
    fail("");
  } else if (includes_ >= kMaxIncludesPerUnit) {
    // Checked before any file system access: past the bound, directives cost nothing.
    report(catalog::kIncludeNotFound, span, {*name, count}, kCountNote);
    out.mark();
    out.include_failed = true;
    blocked = true;
  } else if (!(resolved = resolve(includer_path, *name))) {
    fail(*name);
  } else if (std::find(include_keys.begin(), include_keys.end(), source::path_key(*resolved)) !=
             include_keys.end()) {
    report(catalog::kIncludeNotFound, span, {*name, count}, kCycleNote);
    out.mark();
    out.include_failed = true;
    blocked = true;
  } else if (depth >= options_.max_include_depth) {
    report(catalog::kIncludeNotFound, span, {*name, count}, kDepthNote);
    out.mark();
    out.include_failed = true;
    blocked = true;
  }
  out.synthetic_lines(count_lf(t, b, std::min(L, n)) + 1);
  if (!resolved || blocked) return next;

  std::optional<FileId> target;
  if (run_.bundle) {
    target = map_.find_by_logical_path(*resolved);
  } else {
    target = map_.find_by_path(*resolved);
    if (!target) {
      if (auto text = read_text_file(*resolved, max_out_)) {
        target = map_.upsert_file(*resolved, std::move(*text));
      }
    }
  }
  if (!target) {
    fail(*name);
    out.synthetic();
    return next;
  }
  std::size_t rec = records.size();
  if (run_.provenance) {
    auto at = static_cast<std::uint32_t>(out.size());
    records.push_back({file, *target,
                       {file, static_cast<std::uint32_t>(b), static_cast<std::uint32_t>(dir_end)}, at, at});
  }
  ++includes_;
  include_stack.push_back(*resolved);
  include_keys.push_back(source::path_key(*resolved));
  run_file(*target, static_cast<std::uint16_t>(depth + 1));
  include_stack.pop_back();
  include_keys.pop_back();
  if (run_.provenance) records[rec].unit_end = static_cast<std::uint32_t>(out.size());
  return next;
}

}  // namespace

bool is_ignored_directive(std::string_view name) {
  return std::find(kIgnoredDirectives.begin(), kIgnoredDirectives.end(), name) != kIgnoredDirectives.end();
}

source::UnitId preprocess_with_into(source::SourceMap& map, FileId root, const PreprocOptions& options,
                                    MacroTable& table, diag::DiagSink& sink, const PreprocRun& run) {
  for (const auto& [name, value] : options.defines) {
    MacroDef d{name, value ? *value : std::string("1"), std::nullopt, {root, 0, 0}};
    if (run.provenance) {
      // A predefined macro has no definition site and no regions.
      table.define_with_trace(std::move(d), MacroTrace{});
    } else {
      table.define(std::move(d));
    }
  }
  Preproc pp(map, options, table, sink, run);
  const std::string& root_path = map.file(root).path;
  if (run.bundle) {
    pp.include_stack.push_back(source::normalize_logical_path(root_path).value_or(root_path));
  } else {
    auto c = source::normalize_path(root_path);
    pp.include_stack.push_back(c ? *c : root_path);
  }
  pp.include_keys.push_back(source::path_key(pp.include_stack.back()));
  pp.run_file(root, 0);
  pp.out.close_marks();
  source::UnitId unit = run.refill ? *run.refill : map.reserve_unit(root);
  std::vector<source::PSpan> suppressed;
  auto len = static_cast<std::uint32_t>(pp.out.size());
  if (pp.out.include_failed) {
    suppressed.push_back({unit, 0, len});
  } else {
    for (const auto& [s, e] : pp.out.suppressed()) suppressed.push_back({unit, s, e});
  }
  std::vector<source::ExpansionSpan> segments = std::move(pp.out.segments());
  map.replace_unit(unit, root, pp.out.take_text(), std::move(segments), std::move(suppressed),
                   std::move(pp.visited), std::move(pp.records), run.provenance);
  return unit;
}

source::UnitId preprocess(source::SourceMap& map, FileId root, const PreprocOptions& options,
                          diag::DiagSink& sink) {
  MacroTable table;
  return preprocess_with_into(map, root, options, table, sink, PreprocRun{});
}

source::UnitId preprocess_with_provenance(source::SourceMap& map, FileId root,
                                          const PreprocOptions& options, diag::DiagSink& sink) {
  MacroTable table;
  PreprocRun run;
  run.provenance = true;
  return preprocess_with_into(map, root, options, table, sink, run);
}

source::UnitId preprocess_bundle(source::SourceMap& map, FileId root, const PreprocOptions& options,
                                 diag::DiagSink& sink, std::vector<BundleIncludeFailure>& failures) {
  MacroTable table;
  PreprocRun run;
  run.bundle = true;
  run.bundle_failures = &failures;
  return preprocess_with_into(map, root, options, table, sink, run);
}

source::UnitId preprocess_bundle_with_provenance(source::SourceMap& map, FileId root,
                                                 const PreprocOptions& options, diag::DiagSink& sink,
                                                 std::vector<BundleIncludeFailure>& failures) {
  MacroTable table;
  PreprocRun run;
  run.provenance = true;
  run.bundle = true;
  run.bundle_failures = &failures;
  return preprocess_with_into(map, root, options, table, sink, run);
}

}  // namespace quor_rtl_compiler::preproc
