#include "rtl_compiler/preproc/macros.hpp"

#include <algorithm>
#include <type_traits>

#include "rtl_compiler/preproc/raw.hpp"

namespace quor_rtl_compiler::preproc {

// ---- table ----

void MacroTable::define(MacroDef def) {
  traces_.erase(def.name);
  std::string key = def.name;
  defs_.insert_or_assign(std::move(key), std::move(def));
}

void MacroTable::define_traced(MacroDef def, const MappedText& body,
                               const std::vector<std::optional<MappedText>>& defaults) {
  MacroTrace t;
  t.def_site = def.span;
  t.body_regions = body.regions;
  for (const auto& d : defaults) {
    if (d) {
      t.default_regions.emplace_back(d->regions);
    } else {
      t.default_regions.emplace_back(std::nullopt);
    }
  }
  traces_.insert_or_assign(def.name, std::move(t));
  std::string key = def.name;
  defs_.insert_or_assign(std::move(key), std::move(def));
}

void MacroTable::define_with_trace(MacroDef def, MacroTrace trace) {
  traces_.insert_or_assign(def.name, std::move(trace));
  std::string key = def.name;
  defs_.insert_or_assign(std::move(key), std::move(def));
}

void MacroTable::undef(std::string_view name) {
  if (auto it = defs_.find(name); it != defs_.end()) defs_.erase(it);
  if (auto it = traces_.find(name); it != traces_.end()) traces_.erase(it);
}

const MacroDef* MacroTable::get(std::string_view name) const {
  auto it = defs_.find(name);
  return it == defs_.end() ? nullptr : &it->second;
}

const MacroTrace* MacroTable::trace(std::string_view name) const {
  auto it = traces_.find(name);
  return it == traces_.end() ? nullptr : &it->second;
}

void MacroTable::clear() {
  defs_.clear();
  traces_.clear();
}

bool is_defined_for_cond(const MacroTable& table, std::string_view name) {
  return name == "__FILE__" || name == "__LINE__" || table.is_defined(name);
}

// ---- definitions ----

namespace {

struct Header {
  bool ok = false;
  std::size_t name_start = 0;
  std::size_t name_end = 0;
  std::size_t body_start = 0;
  std::size_t line_end = 0;
  std::optional<std::vector<std::string_view>> raw_params;
};

Header parse_header(std::string_view text, std::size_t p0, std::uint64_t* budget) {
  Header h;
  h.line_end = raw::logical_line_end(text, p0);
  std::size_t p = std::min(raw::skip_inline_ws(text, p0), h.line_end);
  if (p >= text.size() || !raw::is_ident_start(text[p])) return h;
  std::size_t e = raw::ident_end(text, p);
  h.name_start = p;
  h.name_end = e;
  if (e < text.size() && text[e] == '(') {
    auto sa = raw::split_args(text, e, budget);
    if (!sa) return h;
    h.raw_params = std::move(sa->args);
    h.body_start = sa->end;
  } else {
    h.body_start = e;
  }
  h.ok = true;
  return h;
}

// Builds the body between `start` and `line_end`; records regions when `mapped`.
std::string build_body(std::string_view t, std::size_t start, std::size_t line_end, FileId file,
                       MappedText* mapped) {
  std::string out;
  auto region = [&](std::size_t out_start, std::size_t out_len, std::size_t src_s, std::size_t src_e,
                    bool linear) {
    if (mapped == nullptr) return;
    mapped->add_region({out_start, out_start + out_len, file, static_cast<std::uint32_t>(src_s),
                        static_cast<std::uint32_t>(src_e), linear, false});
  };
  auto copy = [&](std::size_t s, std::size_t e) {
    std::size_t o = out.size();
    out.append(t.substr(s, e - s));
    region(o, e - s, s, e, true);
  };
  std::size_t i = start;
  const std::size_t L = std::min(line_end, t.size());
  while (i < L) {
    char c = t[i];
    if (c == '"') {
      const std::size_t q = raw::string_or_quote_end(t, i);
      copy(i, q);
      i = q;
      continue;
    }
    if (c == '\\') {
      if (i + 1 < t.size() && t[i + 1] == '\n') {
        region(out.size(), 1, i, i + 2, false);
        out.push_back('\n');
        i += 2;
        continue;
      }
      if (i + 2 < t.size() && t[i + 1] == '\r' && t[i + 2] == '\n') {
        region(out.size(), 1, i, i + 3, false);
        out.push_back('\n');
        i += 3;
        continue;
      }
      copy(i, i + 1);
      ++i;
      continue;
    }
    if (c == '/' && i + 1 < t.size() && t[i + 1] == '*') {
      std::size_t close = t.find("*/", i + 2);
      if (close == std::string_view::npos) break;   // the rest of the line is dropped
      region(out.size(), 1, i, close + 2, false);
      out.push_back(' ');
      i = close + 2;
      continue;
    }
    if (c == '/' && i + 1 < t.size() && t[i + 1] == '/') {
      std::size_t nl = t.find('\n', i + 2);
      i = nl == std::string_view::npos ? t.size() : nl;
      continue;
    }
    std::size_t j = i + 1;
    while (j < L && t[j] != '"' && t[j] != '/' && t[j] != '\\') ++j;
    copy(i, j);
    i = j;
  }
  return out;
}

struct Formals {
  std::vector<MacroParam> params;
  std::vector<std::optional<MappedText>> defaults;   // traced only
};

Formals split_formals(std::string_view text, const std::vector<std::string_view>& raw, FileId file,
                      bool traced) {
  Formals f;
  for (std::string_view a : raw) {
    std::size_t eq = a.find('=');
    MacroParam p;
    std::optional<MappedText> mapped;
    if (eq == std::string_view::npos) {
      p.name = std::string(trim_white(a));
    } else {
      p.name = std::string(trim_white(a.substr(0, eq)));
      std::string_view after = a.substr(eq + 1);
      std::string_view d = trim_white(after);
      p.default_text = std::string(d);
      if (traced) {
        MappedText m;
        m.text = std::string(d);
        if (!d.empty()) {
          // The raw argument is a view into the file text, so its offset there
          // is exact.
          std::size_t s = static_cast<std::size_t>(after.data() - text.data()) + leading_white_bytes(after);
          m.regions.push_back({0, d.size(), file, static_cast<std::uint32_t>(s),
                               static_cast<std::uint32_t>(s + d.size()), true, false});
        }
        mapped = std::move(m);
      }
    }
    if (p.name.empty()) continue;
    f.params.push_back(std::move(p));
    f.defaults.push_back(std::move(mapped));
  }
  return f;
}

}  // namespace

DefineParse parse_define(std::string_view text, std::size_t p0, FileId file, std::uint64_t* scan_budget) {
  Header h = parse_header(text, p0, scan_budget);
  DefineParse out;
  out.line_end = h.line_end;
  if (!h.ok) return out;
  MacroDef d;
  d.name = std::string(text.substr(h.name_start, h.name_end - h.name_start));
  if (h.raw_params) d.params = split_formals(text, *h.raw_params, file, false).params;
  d.body = std::string(trim_white(build_body(text, h.body_start, h.line_end, file, nullptr)));
  d.span = {file, static_cast<std::uint32_t>(h.name_start), static_cast<std::uint32_t>(h.name_end)};
  out.def = std::move(d);
  return out;
}

TracedDefineParse parse_define_traced(std::string_view text, std::size_t p0, FileId file,
                                      std::uint64_t* scan_budget) {
  Header h = parse_header(text, p0, scan_budget);
  TracedDefineParse out;
  out.line_end = h.line_end;
  if (!h.ok) return out;
  MacroDef d;
  d.name = std::string(text.substr(h.name_start, h.name_end - h.name_start));
  if (h.raw_params) {
    Formals f = split_formals(text, *h.raw_params, file, true);
    d.params = std::move(f.params);
    out.defaults = std::move(f.defaults);
  }
  MappedText body;
  body.text = build_body(text, h.body_start, h.line_end, file, &body);
  out.body = body.trimmed();
  d.body = out.body.text;
  d.span = {file, static_cast<std::uint32_t>(h.name_start), static_cast<std::uint32_t>(h.name_end)};
  out.def = std::move(d);
  return out;
}

// ---- expansion ----

void ExpansionContext::report(diag::RuleId rule, std::initializer_list<std::string_view> args) {
  diags.emit(diag::Diagnostic::from_rule(rule, use_span, args));
  ok = false;
}

std::size_t use_extent(const MacroTable& table, std::string_view text, std::size_t b,
                       std::uint64_t* scan_budget) {
  std::size_t ne = raw::ident_end(text, b + 1);
  const MacroDef* def = table.get(text.substr(b + 1, ne - b - 1));
  if (def == nullptr || !def->params) return ne;
  std::size_t p = raw::skip_ws_lines(text, ne);
  if (p < text.size() && text[p] == '(') {
    if (auto sa = raw::split_args(text, p, scan_budget)) return sa->end;
  }
  return ne;
}

namespace {

struct Src {
  std::string_view text;
  const std::vector<MappedRegion>* regions = nullptr;   // null in plain mode
  MappedView view() const { return {text, regions}; }
};

template <bool kTraced>
using Result = std::conditional_t<kTraced, Expansion, std::string>;

template <bool kTraced>
void put(Result<kTraced>& out, std::string_view s) {
  if constexpr (kTraced) {
    static const ExpansionTrace kNoFrames;
    out.push(s, kNoFrames);
  } else {
    out.append(s);
  }
}


template <bool kTraced>
MappedText substitute_impl(Src body, const std::vector<std::pair<std::string_view, Src>>& bindings) {
  MappedText out;
  const std::string_view t = body.text;
  const std::size_t n = t.size();
  auto src_region = [&](std::size_t s, std::size_t e, std::size_t out_start, std::size_t out_len,
                        bool force_nonlinear) {
    if constexpr (kTraced) {
      auto r = body.view().source_span(s, e);
      if (!r) return;
      bool linear = !force_nonlinear && out_len == static_cast<std::size_t>(r->end - r->start);
      out.add_region({out_start, out_start + out_len, r->file, r->start, r->end, linear, false});
    }
  };
  auto copy = [&](std::size_t s, std::size_t e) {
    std::size_t o = out.text.size();
    out.text.append(t.substr(s, e - s));
    src_region(s, e, o, e - s, false);
  };
  // Formal names are looked up per identifier of the body; long formal lists
  // get a hash index (the first formal of a name wins, as in a linear search).
  constexpr std::size_t kLinearBindings = 8;
  std::unordered_map<std::string_view, const Src*> index;
  if (bindings.size() > kLinearBindings) {
    for (const auto& b : bindings) index.emplace(b.first, &b.second);
  }
  auto find_binding = [&](std::string_view name) -> const Src* {
    if (bindings.size() > kLinearBindings) {
      auto it = index.find(name);
      return it == index.end() ? nullptr : it->second;
    }
    for (const auto& b : bindings) {
      if (b.first == name) return &b.second;
    }
    return nullptr;
  };
  std::size_t i = 0;
  while (i < n) {
    char c = t[i];
    if (c == '"') {
      const std::size_t q = raw::string_or_quote_end(t, i);
      copy(i, q);
      i = q;
      continue;
    }
    if (c == '`' && i + 1 < n) {
      if (t[i + 1] == '"') {
        std::size_t o = out.text.size();
        out.text.push_back('"');
        src_region(i, i + 2, o, 1, true);
        i += 2;
        continue;
      }
      if (t[i + 1] == '`') {
        i += 2;   // token pasting
        continue;
      }
      if (i + 3 < n && t[i + 1] == '\\' && t[i + 2] == '`' && t[i + 3] == '"') {
        std::size_t o = out.text.size();
        out.text.append("\\\"");
        src_region(i, i + 4, o, 2, true);
        i += 4;
        continue;
      }
    }
    if (raw::is_ident_start(c)) {
      std::size_t e = raw::ident_end(t, i);
      std::string_view name = t.substr(i, e - i);
      const Src* value = find_binding(name);
      if (value == nullptr) {
        copy(i, e);
      } else {
        std::size_t o = out.text.size();
        out.text.append(value->text);
        if constexpr (kTraced) {
          if (value->regions != nullptr) {
            for (MappedRegion r : *value->regions) {
              r.start += o;
              r.end += o;
              r.from_arg = true;
              out.regions.push_back(r);
            }
          }
        }
      }
      i = e;
      continue;
    }
    // A run of other characters; a lone backtick starts one.
    std::size_t j = i + 1;
    while (j < n && t[j] != '"' && t[j] != '`' && !raw::is_ident_start(t[j])) ++j;
    copy(i, j);
    i = j;
  }
  return out;
}

template <bool kTraced>
struct Core {
  ExpansionContext& ctx;
  std::vector<std::string>& active;
  std::vector<CondFrame>& conds;

  FileSpan call_site(Src cur, std::size_t s, std::size_t e) const {
    if (auto cs = call_site_span_view(cur.view(), s, e)) return *cs;
    return ctx.use_span;
  }

  std::pair<Result<kTraced>, std::size_t> use(Src cur, std::size_t b, std::uint16_t depth) {
    const std::string_view text = cur.text;
    const std::size_t ne = raw::ident_end(text, b + 1);
    const std::string_view name = text.substr(b + 1, ne - b - 1);
    ++ctx.uses;
    if (ctx.exhausted()) {
      ctx.ok = false;
      return {{}, ne};
    }
    if (name == "__LINE__" || name == "__FILE__") {
      std::string v = name == "__LINE__" ? std::to_string(ctx.line) : "\"" + std::string(ctx.file_name) + "\"";
      Result<kTraced> r;
      put<kTraced>(r, v);
      if constexpr (kTraced) {
        r = Expansion::with_frame(std::move(r), {std::string(name), call_site(cur, b, ne), std::nullopt});
      }
      return {std::move(r), ne};
    }
    const MacroDef* def = ctx.table.get(name);
    if (def == nullptr) {
      ctx.report(catalog::kUndefinedMacro, {name});
      return {{}, ne};
    }
    std::vector<std::string_view> actuals;
    std::size_t end = ne;
    if (def->params) {
      const std::vector<MacroParam>& formals = *def->params;
      std::size_t p = raw::skip_ws_lines(text, ne);
      if (p < text.size() && text[p] == '(') {
        auto sa = raw::split_args(text, p, ctx.arg_budget);
        if (!sa) {
          ctx.report(catalog::kMacroArgCount, {name, std::to_string(formals.size()), "0"});
          return {{}, ne};
        }
        actuals = std::move(sa->args);
        end = sa->end;
        if (formals.empty() && actuals.size() == 1 && trim_white(actuals[0]).empty()) actuals.clear();
      }
      std::size_t required = static_cast<std::size_t>(
          std::count_if(formals.begin(), formals.end(), [](const MacroParam& f) { return !f.default_text; }));
      if (actuals.size() > formals.size() || actuals.size() < required) {
        ctx.report(catalog::kMacroArgCount,
                   {name, std::to_string(formals.size()), std::to_string(actuals.size())});
        return {{}, end};
      }
    }
    if (depth >= ctx.max_depth || std::find(active.begin(), active.end(), name) != active.end()) {
      ctx.report(catalog::kRecursiveMacro, {name, std::to_string(ctx.max_depth)});
      return {{}, end};
    }
    const MacroTrace* trace = kTraced ? ctx.table.trace(name) : nullptr;
    // Bindings: the trimmed actual, else the default, else empty.
    std::vector<MappedText> owned;
    std::vector<std::pair<std::string_view, Src>> bindings;
    if (def->params) {
      const std::vector<MacroParam>& formals = *def->params;
      owned.resize(formals.size());
      for (std::size_t k = 0; k < formals.size(); ++k) {
        Src v;
        std::string_view a = k < actuals.size() ? trim_white(actuals[k]) : std::string_view{};
        if (!a.empty()) {
          if constexpr (kTraced) {
            auto off = static_cast<std::size_t>(actuals[k].data() - text.data());
            owned[k] = slice_view(cur.view(), off, off + actuals[k].size()).trimmed();
            v = {owned[k].text, &owned[k].regions};
          } else {
            v = {a, nullptr};
          }
        } else if (formals[k].default_text) {
          if constexpr (kTraced) {
            owned[k].text = *formals[k].default_text;
            if (trace != nullptr && k < trace->default_regions.size() && trace->default_regions[k]) {
              owned[k].regions = *trace->default_regions[k];
            }
            v = {owned[k].text, &owned[k].regions};
          } else {
            v = {*formals[k].default_text, nullptr};
          }
        }
        bindings.emplace_back(formals[k].name, v);
      }
    }
    static const std::vector<MappedRegion> kNoRegions;
    Src body{def->body, kTraced ? (trace != nullptr ? &trace->body_regions : &kNoRegions) : nullptr};
    MappedText sub = substitute_impl<kTraced>(body, bindings);
    ctx.bytes += sub.text.size();
    if (ctx.exhausted()) {
      ctx.ok = false;
      return {{}, end};
    }
    active.emplace_back(name);
    Result<kTraced> r = rescan(Src{sub.text, kTraced ? &sub.regions : nullptr},
                               static_cast<std::uint16_t>(depth + 1));
    active.pop_back();
    if constexpr (kTraced) {
      ExpansionFrame f{std::string(name), call_site(cur, b, end),
                       trace != nullptr ? trace->def_site : std::nullopt};
      r = Expansion::with_frame(std::move(r), f);
    }
    return {std::move(r), end};
  }

  Result<kTraced> rescan(Src src, std::uint16_t depth) {
    Result<kTraced> out;
    const std::string_view t = src.text;
    const std::size_t n = t.size();
    std::size_t i = 0;
    while (i < n) {
      if (ctx.exhausted()) {
        ctx.ok = false;
        break;
      }
      const bool act = cond_active(conds);
      char c = t[i];
      if (c == '\n') {
        put<kTraced>(out, "\n");
        ++i;
        continue;
      }
      if (c == '"') {
        const std::size_t q = raw::string_or_quote_end(t, i);
        if (act) put<kTraced>(out, t.substr(i, q - i));
        i = q;
        continue;
      }
      if (c == '/' && i + 1 < n && t[i + 1] == '*') {
        std::size_t close = t.find("*/", i + 2);
        if (close == std::string_view::npos) break;   // the rest is dropped
        if (act) {
          put<kTraced>(out, " ");
        } else {
          auto lines = std::count(t.begin() + static_cast<std::ptrdiff_t>(i),
                                  t.begin() + static_cast<std::ptrdiff_t>(close), '\n');
          for (std::ptrdiff_t k = 0; k < lines; ++k) put<kTraced>(out, "\n");
        }
        i = close + 2;
        continue;
      }
      if (c == '/' && i + 1 < n && t[i + 1] == '/') {
        std::size_t nl = t.find('\n', i + 2);
        i = nl == std::string_view::npos ? n : nl;
        continue;
      }
      if (c == '`' && i + 1 < n && raw::is_ident_start(t[i + 1])) {
        std::size_t ne = raw::ident_end(t, i + 1);
        std::string_view name = t.substr(i + 1, ne - i - 1);
        if (auto cd = cond_directive(name)) {
          bool defined = false;
          std::size_t next = ne;
          if (*cd == CondDirective::Ifdef || *cd == CondDirective::Ifndef || *cd == CondDirective::Elsif) {
            std::size_t p = raw::skip_inline_ws(t, ne);
            std::size_t ie = raw::ident_end(t, p);
            if (ie > p) {
              defined = is_defined_for_cond(ctx.table, t.substr(p, ie - p));
              next = ie;
            }
          }
          if (auto err = apply_cond(conds, *cd, defined, ctx.use_span)) {
            ctx.report(catalog::kUnbalancedConditional, {err->first, err->second});
          }
          i = next;
          continue;
        }
        if (act) {
          auto [r, end] = use(src, i, depth);
          out.append(r);
          i = std::max(end, i + 1);
        } else {
          i = std::max(use_extent(ctx.table, t, i, ctx.arg_budget), i + 1);
        }
        continue;
      }
      if (!act) {
        ++i;
        continue;
      }
      std::size_t j = i + 1;
      while (j < n && t[j] != '\n' && t[j] != '"' && t[j] != '/' && t[j] != '`') ++j;
      put<kTraced>(out, t.substr(i, j - i));
      i = j;
    }
    return out;
  }
};

// Conditionals a body left open are reported once the whole use is expanded.
void close_body_conds(ExpansionContext& ctx, const std::vector<CondFrame>& conds) {
  for (const CondFrame& f : conds) {
    ctx.diags.emit(diag::Diagnostic::from_rule(catalog::kUnbalancedConditional, f.span, {"ifdef", "endif"}));
    ctx.ok = false;
  }
}

}  // namespace

std::pair<std::string, std::size_t> expand_use(ExpansionContext& ctx, std::string_view text,
                                               std::size_t b) {
  std::vector<std::string> active;
  std::vector<CondFrame> conds;
  Core<false> core{ctx, active, conds};
  auto [r, end] = core.use(Src{text, nullptr}, b, 0);
  close_body_conds(ctx, conds);
  if (!ctx.ok) r.clear();
  return {std::move(r), end};
}

std::pair<Expansion, std::size_t> expand_use_traced(ExpansionContext& ctx, std::string_view text,
                                                    std::size_t b) {
  std::size_t g = use_extent(ctx.table, text, b, ctx.arg_budget);
  MappedText ut;
  ut.text = std::string(text.substr(b, g - b));
  ut.regions.push_back({0, ut.text.size(), ctx.use_span.file, ctx.use_span.start, ctx.use_span.end,
                        ut.text.size() == ctx.use_span.end - ctx.use_span.start, false});
  std::vector<std::string> active;
  std::vector<CondFrame> conds;
  Core<true> core{ctx, active, conds};
  auto [r, end] = core.use(Src{ut.text, &ut.regions}, 0, 0);
  close_body_conds(ctx, conds);
  if (!ctx.ok) r = Expansion{};
  return {std::move(r), end + b};
}

namespace legacy {

std::string substitute(std::string_view body, const std::vector<Binding>& bindings) {
  std::vector<std::pair<std::string_view, Src>> b;
  for (const Binding& x : bindings) b.emplace_back(x.first, Src{x.second, nullptr});
  return substitute_impl<false>(Src{body, nullptr}, b).text;
}

std::pair<std::string, std::size_t> expand_use_inner(ExpansionContext& ctx, std::string_view text,
                                                     std::size_t b, std::uint16_t depth,
                                                     std::vector<std::string>& active,
                                                     std::vector<CondFrame>& conds) {
  Core<false> core{ctx, active, conds};
  return core.use(Src{text, nullptr}, b, depth);
}

std::string expand_text_inner(ExpansionContext& ctx, std::string_view text, std::uint16_t depth,
                              std::vector<std::string>& active, std::vector<CondFrame>& conds) {
  Core<false> core{ctx, active, conds};
  return core.rescan(Src{text, nullptr}, depth);
}

}  // namespace legacy

MappedText substitute(MappedView body, const std::vector<MappedBinding>& bindings) {
  static const std::vector<MappedRegion> kNoRegions;
  std::vector<std::pair<std::string_view, Src>> b;
  for (const MappedBinding& x : bindings) b.emplace_back(x.first, Src{x.second->text, &x.second->regions});
  return substitute_impl<true>(Src{body.text, body.regions != nullptr ? body.regions : &kNoRegions}, b);
}

std::pair<Expansion, std::size_t> expand_use_inner(ExpansionContext& ctx, const MappedText& text,
                                                   std::size_t b, std::uint16_t depth,
                                                   std::vector<std::string>& active,
                                                   std::vector<CondFrame>& conds) {
  Core<true> core{ctx, active, conds};
  return core.use(Src{text.text, &text.regions}, b, depth);
}

Expansion expand_text_inner(ExpansionContext& ctx, const MappedText& text, std::uint16_t depth,
                            std::vector<std::string>& active, std::vector<CondFrame>& conds) {
  Core<true> core{ctx, active, conds};
  return core.rescan(Src{text.text, &text.regions}, depth);
}

}  // namespace quor_rtl_compiler::preproc
