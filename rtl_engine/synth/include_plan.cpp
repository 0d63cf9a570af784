#include "rtl_engine/synth/include_plan.hpp"

#include <algorithm>
#include <map>
#include <set>

#include "base/err/error.hpp"
#include "base/hash/sha256.hpp"
#include "base/num/checked.hpp"

namespace quor_rtl_engine::synth {

namespace {

namespace qh = quor_base::hash;

std::string le64(std::uint64_t v) {
  std::string out(8, '\0');
  for (int i = 0; i < 8; ++i) out[static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFFU);
  return out;
}

SynthError include_unsupported(const std::string& path, std::uint64_t line, std::uint64_t column, std::string msg) {
  return SynthError::unsupported(SourceLocation{path, line, column}, std::move(msg));
}

constexpr std::string_view kMsgLineStart = "include directives must begin a line after optional whitespace";
constexpr std::string_view kMsgOnlyInclude = "only exact `include directives are supported";
constexpr std::string_view kMsgNeedBlank = "`include requires whitespace before one quoted logical path";
constexpr std::string_view kMsgNeedQuote = "`include requires one quoted logical path";
constexpr std::string_view kMsgEmptyOperand = "`include requires one nonempty quoted logical path";
constexpr std::string_view kMsgSingleLine = "include logical paths must be single-line normalized relative paths";
constexpr std::string_view kMsgTrailing = "unexpected text after exact `include directive";

enum class Mark : std::uint8_t { Unvisited, OnPath, Finished };

struct PlanWalk {
  const std::vector<SvSource>& sources;
  const std::vector<std::vector<ResolvedIncludeDirective>>& includes;
  std::vector<Mark> marks;
  std::vector<std::size_t> stack;
  std::uint64_t expansions = 0;

  SynthError depth_error(std::size_t src, std::uint64_t depth) const {
    const auto& first = includes[src].front();
    return include_unsupported(sources[src].path, first.line, first.column,
                               "include depth " + std::to_string(depth) + " exceeds native limit " +
                                   std::to_string(kMaxIncludeDepth));
  }

  // Depth is bounded by kMaxIncludeDepth before every recursive call.
  SynthStatus visit(std::size_t src, std::uint64_t depth) {
    marks[src] = Mark::OnPath;
    stack.push_back(src);
    if (!includes[src].empty()) {
      std::uint64_t child = depth + 1;
      if (child > kMaxIncludeDepth) return std::unexpected(depth_error(src, child));
      for (const auto& d : includes[src]) {
        switch (marks[d.included]) {
          case Mark::Unvisited:
            if (auto r = visit(d.included, child); !r) return r;
            break;
          case Mark::OnPath: {
            auto start = std::find(stack.begin(), stack.end(), d.included);
            std::string cycle;
            for (auto it = start; it != stack.end(); ++it) {
              cycle += sources[*it].path;
              cycle += " -> ";
            }
            cycle += sources[d.included].path;
            return std::unexpected(include_unsupported(sources[src].path, d.line, d.column, "include cycle: " + cycle));
          }
          case Mark::Finished:
            break;
        }
      }
    }
    stack.pop_back();
    marks[src] = Mark::Finished;
    return {};
  }

  // Every path counts: a source reached twice is expanded twice.
  SynthStatus check_expansion(std::size_t src, std::uint64_t depth) {
    if (includes[src].empty()) return {};
    std::uint64_t child = depth + 1;
    if (child > kMaxIncludeDepth) return std::unexpected(depth_error(src, child));
    for (const auto& d : includes[src]) {
      ++expansions;
      if (expansions > kMaxIncludeExpansions) {
        return std::unexpected(SynthError::resource_limit(
            SynthResourceKind::IncludeOccurrenceCount,
            "expanded include at `" + location_text({sources[src].path, d.line, d.column}) + "`", expansions,
            kMaxIncludeExpansions));
      }
      if (auto r = check_expansion(d.included, child); !r) return r;
    }
    return {};
  }
};

struct Expander {
  const std::vector<SvSource>& sources;
  const std::vector<std::vector<ResolvedIncludeDirective>>& includes;
  const std::vector<TokenList>& masked;
  std::uint64_t appended = 0;

  SynthStatus append(TokenList& out, const TokenList& from, std::size_t begin, std::size_t end, std::size_t src) {
    std::uint64_t count = end - begin;
    appended = quor_base::num::add_saturating<std::uint64_t>(appended, count);
    if (appended > kMaxExpandedTokens) {
      return std::unexpected(SynthError::resource_limit(SynthResourceKind::ExpandedIncludeTokenCount,
                                                        "expanded source rooted at `" + sources[src].path + "`",
                                                        appended, kMaxExpandedTokens));
    }
    out.insert(out.end(), from.begin() + static_cast<std::ptrdiff_t>(begin),
               from.begin() + static_cast<std::ptrdiff_t>(end));
    return {};
  }

  // Recursion depth is bounded by the include depth checked when planning.
  SynthStatus expand(TokenList& out, std::size_t src, std::uint64_t depth) {
    const TokenList& toks = masked[src];
    std::size_t next = 0;
    for (const auto& d : includes[src]) {
      std::size_t stop = next;
      while (stop < toks.size() && toks[stop].offset < d.start) ++stop;
      if (auto r = append(out, toks, next, stop, src); !r) return r;
      next = stop;
      if (depth >= kMaxIncludeDepth) quor_base::internal_fault("include expansion passed the checked depth");
      if (auto r = expand(out, d.included, depth + 1); !r) return r;
    }
    return append(out, toks, next, toks.size(), src);
  }
};

}  // namespace


std::string ledger_compact_json(const SynthIncludeDependencyLedgerV0& ledger) { return quor_json::to_compact(ledger); }
std::string ledger_indented_json(const SynthIncludeDependencyLedgerV0& ledger) {
  return quor_json::to_indented(ledger);
}

SynthStatus validate_synth_top(std::string_view top) {
  if (!is_supported_identifier(top)) return std::unexpected(SynthError::invalid_top());
  return {};
}

std::vector<std::size_t> IncludePlan::sort_sources_by_path(const std::vector<SvSource>& sources) {
  std::vector<std::size_t> order(sources.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return sources[a].path < sources[b].path; });
  return order;
}

SynthResult<std::string> source_bundle_sha256(const std::vector<SvSource>& sources) {
  if (sources.size() > kMaxBundleSources) {
    return std::unexpected(SynthError::resource_limit(SynthResourceKind::SourceCount, "source bundle", sources.size(),
                                                      kMaxBundleSources));
  }
  auto order = IncludePlan::sort_sources_by_path(sources);
  std::set<std::string_view> seen;
  for (auto i : order) {
    if (!seen.insert(sources[i].path).second) return std::unexpected(SynthError::duplicate_source_path(sources[i].path));
  }
  std::uint64_t total = 0;
  for (auto i : order) {
    std::uint64_t len = sources[i].text.size();
    if (len > kMaxSourceBytes) {
      return std::unexpected(SynthError::resource_limit(SynthResourceKind::SourceByteCount,
                                                        "source `" + sources[i].path + "`", len, kMaxSourceBytes));
    }
    total += len;  // both terms are bounded far below overflow
    if (total > kMaxBundleBytes) {
      return std::unexpected(
          SynthError::resource_limit(SynthResourceKind::SourceBundleByteCount, "source bundle", total, kMaxBundleBytes));
    }
  }
  qh::Sha256Stream hash;
  for (auto i : order) {
    hash.update(le64(sources[i].path.size()));
    hash.update(sources[i].path);
    hash.update(le64(sources[i].text.size()));
    hash.update(sources[i].text);
  }
  return hash.finish_hex();
}

std::string input_sha256_with_include_ledger(const std::string& bundle_sha256,
                                             const std::optional<SynthIncludeDependencyLedgerV0>& ledger) {
  if (!ledger) return bundle_sha256;
  static constexpr std::string_view kDomain = "rtl-synth-input-with-include-ledger.v0";
  std::string json = ledger_compact_json(*ledger);
  qh::Sha256Stream hash;
  hash.update(le64(kDomain.size()));
  hash.update(kDomain);
  hash.update(le64(bundle_sha256.size()));
  hash.update(bundle_sha256);
  hash.update(le64(json.size()));
  hash.update(json);
  return hash.finish_hex();
}

bool is_normalized_relative_path(std::string_view path) {
  if (path.empty() || path.front() == '/') return false;
  if (path.size() >= 2 && path[1] == ':' &&
      ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'))) {
    return false;
  }
  for (std::size_t i = 0; i < path.size(); ++i) {
    auto c = static_cast<unsigned char>(path[i]);
    if (c == '\\' || c < 0x20 || c == 0x7F) return false;
    // C1 controls U+0080..U+009F arrive as C2 80..C2 9F in UTF-8.
    if (c == 0xC2 && i + 1 < path.size()) {
      auto d = static_cast<unsigned char>(path[i + 1]);
      if (d >= 0x80 && d <= 0x9F) return false;
    }
  }
  std::size_t start = 0;
  while (true) {
    std::size_t slash = path.find('/', start);
    std::string_view seg = path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (seg.empty() || seg == "." || seg == "..") return false;
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}

SynthResult<std::vector<ScannedIncludeDirective>> scan_include_directives(const SvSource& source) {
  const std::string& text = source.text;
  const std::string& path = source.path;
  const std::size_t n = text.size();
  std::vector<ScannedIncludeDirective> found;
  std::uint64_t line = 1;
  std::uint64_t column = 1;
  bool line_start = true;
  std::size_t i = 0;
  auto fail = [&](std::string_view msg) {
    return std::unexpected(include_unsupported(path, line, column, std::string(msg)));
  };
  while (i < n) {
    char c = text[i];
    if (c == ' ' || c == '\t' || c == '\r' || c == '\f') {
      ++column;
      ++i;
    } else if (c == '\n') {
      ++line;
      column = 1;
      line_start = true;
      ++i;
    } else if (c == '/' && i + 1 < n && text[i + 1] == '*') {
      std::size_t close = text.find("*/", i + 2);
      if (close == std::string::npos) return found;  // the lexer reports it
      for (std::size_t k = i; k < close + 2; ++k) {
        if (text[k] == '\n') {
          ++line;
          column = 1;
        } else {
          ++column;
        }
      }
      i = close + 2;
      line_start = false;
    } else if (c == '/' && i + 1 < n && text[i + 1] == '/') {
      while (i < n && text[i] != '\n') {
        ++i;
        ++column;
      }
    } else if (c == '`') {
      if (!line_start) return fail(kMsgLineStart);
      if (n - i < 8 || std::string_view(text).substr(i, 8) != "`include") return fail(kMsgOnlyInclude);
      std::size_t j = i + 8;
      if (j >= n || (text[j] != ' ' && text[j] != '\t')) return fail(kMsgNeedBlank);
      while (j < n && (text[j] == ' ' || text[j] == '\t')) ++j;
      if (j >= n || text[j] != '"') return fail(kMsgNeedQuote);
      ++j;
      std::size_t k = j;
      bool closed = false;
      for (; k < n; ++k) {
        char o = text[k];
        if (o == '\n' || o == '\r' || o == '\\') return fail(kMsgSingleLine);
        if (o == '"') {
          closed = true;
          break;
        }
      }
      if (!closed || k == j) return fail(kMsgEmptyOperand);
      std::string operand = text.substr(j, k - j);
      std::size_t m = k + 1;
      while (m < n && (text[m] == ' ' || text[m] == '\t' || text[m] == '\r')) ++m;
      if (m + 1 < n && text[m] == '/' && text[m + 1] == '/') {
        while (m < n && text[m] != '\n') ++m;
      }
      if (m < n && text[m] != '\n') return fail(kMsgTrailing);
      std::size_t end = m < n ? m + 1 : n;
      if (found.size() >= kMaxIncludesPerSource) {
        return std::unexpected(SynthError::resource_limit(SynthResourceKind::IncludeOccurrenceCount,
                                                          "source `" + path + "`", kMaxIncludesPerSource + 1,
                                                          kMaxIncludesPerSource));
      }
      found.push_back({std::move(operand), i, end, line, column});
      i = end;
      if (m < n) {
        ++line;
        column = 1;
      }
      line_start = true;
    } else {
      line_start = false;
      ++column;
      ++i;
    }
  }
  return found;
}

SynthResult<IncludePlan> IncludePlan::build(const std::vector<SvSource>& sources) {
  IncludePlan plan;
  plan.order = sort_sources_by_path(sources);
  std::map<std::string_view, std::size_t> by_path;
  for (auto i : plan.order) {
    if (!by_path.emplace(sources[i].path, i).second) {
      return std::unexpected(SynthError::duplicate_source_path(sources[i].path));
    }
  }
  plan.includes.assign(sources.size(), {});
  std::vector<bool> included(sources.size(), false);
  std::uint64_t bundle_directives = 0;
  for (auto i : plan.order) {
    const auto& src = sources[i];
    auto scanned = scan_include_directives(src);
    if (!scanned) return std::unexpected(scanned.error());
    for (auto& d : *scanned) {
      ++bundle_directives;
      if (bundle_directives > kMaxBundleIncludes) {
        return std::unexpected(SynthError::resource_limit(
            SynthResourceKind::IncludeOccurrenceCount,
            "source bundle at `" + location_text({src.path, d.line, d.column}) + "`", bundle_directives,
            kMaxBundleIncludes));
      }
      if (!is_normalized_relative_path(src.path)) {
        return std::unexpected(include_unsupported(src.path, d.line, d.column,
                                                   "including source path must be a normalized relative logical path"));
      }
      if (!is_normalized_relative_path(d.operand)) {
        return std::unexpected(
            include_unsupported(src.path, d.line, d.column, "include operand must be a normalized relative logical path"));
      }
      std::string resolved;
      auto slash = src.path.rfind('/');
      if (slash != std::string::npos) resolved = src.path.substr(0, slash) + "/" + d.operand;
      else resolved = d.operand;
      auto found = by_path.find(resolved);
      if (found == by_path.end()) {
        return std::unexpected(include_unsupported(src.path, d.line, d.column,
                                                   "unresolved bundle include `" + resolved +
                                                       "`; every include must name an explicit request source"));
      }
      included[found->second] = true;
      plan.includes[i].push_back({std::move(resolved), d.start, d.end, d.line, d.column, found->second});
    }
  }
  if (bundle_directives == 0) {
    plan.roots = plan.order;
    return plan;
  }
  PlanWalk walk{sources, plan.includes, std::vector<Mark>(sources.size(), Mark::Unvisited), {}, 0};
  for (auto i : plan.order) {
    if (walk.marks[i] == Mark::Unvisited) {
      if (auto r = walk.visit(i, 0); !r) return std::unexpected(r.error());
    }
  }
  for (auto i : plan.order) {
    if (!included[i]) plan.roots.push_back(i);
  }
  for (auto r : plan.roots) {
    if (auto c = walk.check_expansion(r, 0); !c) return std::unexpected(c.error());
  }
  std::vector<std::string> digests(sources.size());
  for (std::size_t i = 0; i < sources.size(); ++i) digests[i] = qh::sha256_hex(sources[i].text);
  SynthIncludeDependencyLedgerV0 ledger;
  for (auto r : plan.roots) ledger.roots.push_back({sources[r].path, digests[r]});
  for (auto i : plan.order) {
    for (const auto& d : plan.includes[i]) {
      ledger.dependencies.push_back(
          {sources[i].path, digests[i], d.line, d.column, d.resolved_path, digests[d.included]});
    }
  }
  plan.ledger = std::move(ledger);
  return plan;
}

SynthResult<std::vector<TokenStream>> IncludePlan::expanded_token_streams(const IncludePlan& plan,
                                                                          const std::vector<SvSource>& sources) {
  std::vector<TokenStream> streams;
  std::uint64_t lexed = 0;
  auto count_lexed = [&](std::uint64_t n) -> SynthStatus {
    lexed += n;  // at most 4096 sources of at most 1048576 tokens each
    if (lexed > kMaxBundleTokens) {
      return std::unexpected(SynthError::resource_limit(SynthResourceKind::SourceBundleTokenCount, "source bundle",
                                                        lexed, kMaxBundleTokens));
    }
    return {};
  };
  if (!plan.ledger) {
    for (auto i : plan.order) {
      auto toks = lex(sources[i].path, sources[i].text);
      if (!toks) return std::unexpected(toks.error());
      if (auto c = count_lexed(toks->size()); !c) return std::unexpected(c.error());
      streams.push_back({sources[i].path, std::move(*toks)});
    }
    return streams;
  }
  std::vector<TokenList> masked(sources.size());
  for (auto i : plan.order) {
    std::string copy = sources[i].text;
    for (const auto& d : plan.includes[i]) {
      for (std::uint64_t k = d.start; k < d.end; ++k) {
        if (copy[k] != '\n') copy[k] = ' ';
      }
    }
    auto toks = lex(sources[i].path, copy);
    if (!toks) return std::unexpected(toks.error());
    if (auto c = count_lexed(toks->size()); !c) return std::unexpected(c.error());
    masked[i] = std::move(*toks);
  }
  Expander expander{sources, plan.includes, masked, 0};
  for (auto r : plan.roots) {
    TokenStream stream{sources[r].path, {}};
    if (auto e = expander.expand(stream.tokens, r, 0); !e) return std::unexpected(e.error());
    streams.push_back(std::move(stream));
  }
  return streams;
}

}  // namespace quor_rtl_engine::synth
