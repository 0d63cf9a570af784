#include "rtl_compiler/source.hpp"

#include <climits>
#include <cstring>
#include <cerrno>
#include <cstdlib>
#include <algorithm>
#include <unistd.h>

namespace quor_rtl_compiler::source {
namespace {

enum class CompKind : std::uint8_t { Root, Cur, Parent, Normal };
struct Comp {
  CompKind kind;
  std::string_view text;
  friend bool operator==(const Comp& a, const Comp& b) {
    return a.kind == b.kind && (a.kind != CompKind::Normal || a.text == b.text);
  }
};

std::vector<Comp> components(std::string_view p) {
  std::vector<Comp> out;
  std::size_t i = 0;
  bool absolute = !p.empty() && p[0] == '/';
  if (absolute) {
    out.push_back({CompKind::Root, "/"});
  }
  bool first = true;
  while (i < p.size()) {
    while (i < p.size() && p[i] == '/') ++i;
    std::size_t s = i;
    while (i < p.size() && p[i] != '/') ++i;
    if (s == i) break;
    std::string_view c = p.substr(s, i - s);
    if (c == ".") {
      if (first && !absolute) out.push_back({CompKind::Cur, c});
    } else if (c == "..") {
      out.push_back({CompKind::Parent, c});
    } else {
      out.push_back({CompKind::Normal, c});
    }
    first = false;
  }
  return out;
}

std::string join(const std::vector<Comp>& comps) {
  std::string out;
  bool need_sep = false;
  for (const Comp& c : comps) {
    if (c.kind == CompKind::Root) {
      out = "/";
      need_sep = false;
      continue;
    }
    if (need_sep) out += '/';
    out += c.text;
    need_sep = true;
  }
  return out;
}

std::optional<std::string> canonical(const std::string& p) {
  char* r = ::realpath(p.c_str(), nullptr);
  if (r == nullptr) return std::nullopt;
  std::string out(r);
  std::free(r);
  return out;
}

std::uint32_t u32_size(std::size_t n) {
  if (n > kMaxTextBytes) quor_base::internal_fault("source text larger than 4 GiB");
  return static_cast<std::uint32_t>(n);
}

}  // namespace

std::vector<std::uint32_t> SourceFile::compute_line_starts(std::string_view text) {
  std::vector<std::uint32_t> starts;
  starts.push_back(0);
  const char* base = text.data();
  const char* p = base;
  const char* end = base + text.size();
  while (p < end) {
    const void* nl = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
    if (nl == nullptr) break;
    p = static_cast<const char*>(nl) + 1;
    starts.push_back(u32_size(static_cast<std::size_t>(p - base)));
  }
  return starts;
}

namespace {
bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

std::uint32_t count_chars(std::string_view text, std::size_t from, std::size_t to) {
  std::uint32_t n = 0;
  for (std::size_t i = from; i < to; ++i) n += is_continuation(text[i]) ? 0 : 1;
  return n;
}
}  // namespace

std::vector<std::uint32_t> SourceFile::compute_char_marks(std::string_view text) {
  constexpr std::size_t kStep = std::size_t{1} << kCharMarkShift;
  std::vector<std::uint32_t> marks;
  marks.reserve(text.size() / kStep + 1);
  std::uint32_t total = 0;
  for (std::size_t at = 0;; at += kStep) {
    marks.push_back(total);
    if (at + kStep > text.size()) break;
    total += count_chars(text, at, at + kStep);
  }
  return marks;
}

void SourceFile::set_text(std::string new_text) {
  line_starts = compute_line_starts(new_text);
  char_marks = compute_char_marks(new_text);
  text = std::move(new_text);
  has_text = true;
}

LineCol SourceFile::line_col(std::uint32_t offset) const {
  std::uint32_t off = std::min<std::uint64_t>(offset, text.size());
  auto it = std::upper_bound(line_starts.begin(), line_starts.end(), off);
  std::size_t idx = static_cast<std::size_t>(it - line_starts.begin()) - 1;
  std::uint32_t ls = line_starts[idx];
  // Back off continuation bytes so the offset names the character it is in.
  while (off > ls && off < text.size() &&
         (static_cast<unsigned char>(text[off]) & 0xC0) == 0x80) {
    --off;
  }
  auto chars_before = [&](std::uint32_t x) {
    std::size_t mark = x >> kCharMarkShift;
    if (mark >= char_marks.size()) return count_chars(text, 0, x);   // marks not computed
    return char_marks[mark] + count_chars(text, mark << kCharMarkShift, x);
  };
  std::uint32_t col = chars_before(off) - chars_before(ls) + 1;
  return {static_cast<std::uint32_t>(idx + 1), col};
}

void SourceMap::index_file(const SourceFile& f) {
  auto keep_lowest = [&](std::unordered_map<std::string, FileId>& m, std::string key) {
    auto [it, fresh] = m.emplace(std::move(key), f.id);
    if (!fresh && f.id < it->second) it->second = f.id;
  };
  std::string key = path_key(f.path);
  keep_lowest(by_path_, key);
  if (!f.has_text) return;
  keep_lowest(by_path_text_, key);
  if (auto n = normalize_logical_path(f.path)) keep_lowest(by_logical_text_, path_key(*n));
}

FileId SourceMap::add_file(std::string path, std::string text) {
  SourceFile f;
  f.id = u32_size(files_.size());
  f.path = std::move(path);
  f.set_text(std::move(text));
  files_.push_back(std::move(f));
  index_file(files_.back());
  return files_.back().id;
}

FileId SourceMap::upsert_file(std::string path, std::string text) {
  auto it = by_path_.find(path_key(path));
  if (it != by_path_.end()) {
    FileId id = it->second;
    replace_file_text(id, std::move(text));
    return id;
  }
  return add_file(std::move(path), std::move(text));
}

void SourceMap::replace_file_text(FileId id, std::string text) {
  SourceFile& f = files_.at(id);
  f.set_text(std::move(text));
  index_file(f);
}

std::optional<FileId> SourceMap::find_by_logical_path(std::string_view path) const {
  std::optional<std::string> q = normalize_logical_path(path);
  if (!q) return std::nullopt;
  auto it = by_logical_text_.find(path_key(*q));
  if (it == by_logical_text_.end()) return std::nullopt;
  return it->second;
}

std::optional<FileId> SourceMap::find_by_path(std::string_view path) const {
  auto it = by_path_text_.find(path_key(path));
  if (it == by_path_text_.end()) return std::nullopt;
  return it->second;
}

UnitId SourceMap::reserve_unit(FileId root) {
  Unit u;
  u.id = u32_size(units_.size());
  u.root_file = root;
  u.files.push_back(root);
  units_.push_back(std::move(u));
  return units_.back().id;
}

void SourceMap::replace_unit(UnitId id, FileId root, std::string text,
                             std::vector<ExpansionSpan> segments, std::vector<PSpan> suppressed,
                             std::vector<FileId> files, std::vector<IncludeRecord> includes,
                             bool provenance) {
  Unit& u = units_.at(id);
  (void)u32_size(text.size());
  for (PSpan& s : suppressed) s.unit = id;
  files.push_back(root);
  std::sort(files.begin(), files.end());
  files.erase(std::unique(files.begin(), files.end()), files.end());
  u.text = std::move(text);
  u.segments = std::move(segments);
  u.suppressed = std::move(suppressed);
  u.suppressed_disjoint = true;
  for (std::size_t i = 0; i + 1 < u.suppressed.size(); ++i) {
    if (u.suppressed[i].start > u.suppressed[i].end || u.suppressed[i].end > u.suppressed[i + 1].start) {
      u.suppressed_disjoint = false;
      break;
    }
  }
  u.files = std::move(files);
  u.includes = std::move(includes);
  u.root_file = root;
  u.provenance = provenance;
}

const SourceFile& SourceMap::file(FileId id) const {
  if (id >= files_.size()) quor_base::internal_fault("file id out of range");
  return files_[id];
}

const Unit& SourceMap::unit(UnitId id) const {
  if (id >= units_.size()) quor_base::internal_fault("unit id out of range");
  return units_[id];
}

std::string_view SourceMap::pspan_text(PSpan span) const {
  const Unit& u = unit(span.unit);
  std::size_t s = std::min<std::size_t>(span.start, u.text.size());
  std::size_t e = std::clamp<std::size_t>(span.end, s, u.text.size());
  return std::string_view(u.text).substr(s, e - s);
}

namespace {
std::uint32_t sat_sub(std::uint32_t a, std::uint32_t b) { return a > b ? a - b : 0; }

// The last segment whose unit_start is not above `off`, or npos.
std::size_t segment_at(const std::vector<ExpansionSpan>& segs, std::uint32_t off) {
  auto it = std::upper_bound(segs.begin(), segs.end(), off,
                             [](std::uint32_t v, const ExpansionSpan& s) { return v < s.unit_start; });
  if (it == segs.begin()) return static_cast<std::size_t>(-1);
  return static_cast<std::size_t>(it - segs.begin()) - 1;
}
}  // namespace

Lowered SourceMap::lower_traced(PSpan span) const {
  const Unit& u = unit(span.unit);
  const FileSpan none{u.root_file, 0, 0};
  if (u.segments.empty()) return {none, std::nullopt};
  const std::uint32_t s = span.start;
  const std::uint32_t e = span.end;
  std::size_t k = segment_at(u.segments, s);
  if (k == static_cast<std::size_t>(-1)) return {none, std::nullopt};
  const ExpansionSpan& seg = u.segments[k];
  Lowered out{none, std::nullopt};
  if (seg.kind == SegmentKind::Expanded) out.trace = seg.frames;
  switch (seg.kind) {
    case SegmentKind::Verbatim:
      out.span = {seg.file, seg.file_start + sat_sub(s, seg.unit_start),
                  seg.file_start + sat_sub(std::min(seg.unit_end, e), seg.unit_start)};
      break;
    case SegmentKind::Synthetic: {
      out.span = none;
      for (std::size_t j = k; j-- > 0;) {
        const ExpansionSpan& b = u.segments[j];
        if (b.kind == SegmentKind::Synthetic) continue;
        if (b.kind == SegmentKind::Verbatim) {
          std::uint32_t p = b.file_start + std::min(b.file_end - b.file_start, b.unit_end - b.unit_start);
          out.span = {b.file, p, p};
        } else {
          out.span = b.call_site;
        }
        break;
      }
      break;
    }
    case SegmentKind::Expanded:
      out.span = seg.call_site;
      break;
  }
  if (seg.unit_end >= e) return out;
  std::size_t m = segment_at(u.segments, e - 1);
  if (m == static_cast<std::size_t>(-1)) return out;
  const ExpansionSpan& ms = u.segments[m];
  if (ms.kind == SegmentKind::Verbatim && ms.file == out.span.file) {
    std::uint32_t p = ms.file_start + std::min(ms.file_end - ms.file_start, sat_sub(e, ms.unit_start));
    out.span.end = std::max(out.span.end, p);
    out.span.start = std::min(out.span.start, p);
  } else if (ms.kind == SegmentKind::Expanded && ms.call_site.file == out.span.file) {
    out.span.start = std::min(out.span.start, ms.call_site.start);
    out.span.end = std::max(out.span.end, ms.call_site.end);
  }
  return out;
}

std::vector<IncludeSite> SourceMap::include_chain_at(PSpan span) const {
  const Unit& u = unit(span.unit);
  std::vector<IncludeSite> out;
  for (const IncludeRecord& r : u.includes) {
    if (r.unit_start <= span.start && span.start < r.unit_end) {
      out.push_back({r.directive, r.included});
    }
  }
  std::reverse(out.begin(), out.end());
  return out;
}

bool SourceMap::is_suppressed(PSpan span) const {
  const Unit& u = unit(span.unit);
  if (u.suppressed_disjoint) {
    // The first region that ends after the span starts is the only candidate.
    auto it = std::partition_point(u.suppressed.begin(), u.suppressed.end(),
                                   [&](const PSpan& r) { return r.end <= span.start; });
    return it != u.suppressed.end() && it->start < span.end;
  }
  for (const PSpan& r : u.suppressed) {
    // An empty span strictly inside a region overlaps it; one at its end does not.
    if (r.unit == span.unit && r.start < span.end && span.start < r.end) return true;
  }
  return false;
}

bool paths_equal(std::string_view a, std::string_view b) { return components(a) == components(b); }

std::string path_key(std::string_view path) {
  // Components joined by a byte that no component holds; the root and a
  // leading "." are components of their own.
  std::string key;
  for (const Comp& c : components(path)) {
    key += c.kind == CompKind::Root ? std::string_view("/") : c.text;
    key += '\0';
  }
  return key;
}

std::string lexically_normalize_absolute(std::string_view path) {
  std::vector<Comp> out;
  for (const Comp& c : components(path)) {
    switch (c.kind) {
      case CompKind::Root: out.push_back(c); break;
      case CompKind::Cur: break;
      case CompKind::Parent:
        if (!out.empty() && out.back().kind == CompKind::Normal) out.pop_back();
        break;
      case CompKind::Normal: out.push_back(c); break;
    }
  }
  return join(out);
}

std::optional<std::string> normalize_logical_path(std::string_view path) {
  std::vector<Comp> out;
  for (const Comp& c : components(path)) {
    switch (c.kind) {
      case CompKind::Root: out.push_back(c); break;
      case CompKind::Cur: break;
      case CompKind::Parent:
        if (out.empty() || out.back().kind != CompKind::Normal) return std::nullopt;
        out.pop_back();
        break;
      case CompKind::Normal: out.push_back(c); break;
    }
  }
  return join(out);
}

std::expected<std::string, quor_base::OsError> normalize_path(std::string_view path) {
  std::string p(path);
  if (auto c = canonical(p)) return *c;
  std::string abs;
  if (!p.empty() && p[0] == '/') {
    abs = p;
  } else {
    std::string cwd(PATH_MAX, '\0');
    if (::getcwd(cwd.data(), cwd.size()) == nullptr) {
      return std::unexpected(quor_base::OsError{errno});
    }
    cwd.resize(std::char_traits<char>::length(cwd.c_str()));
    abs = cwd + "/" + p;
  }
  std::vector<Comp> comps = components(abs);
  // Walk up until an ancestor canonicalises; the root cannot be removed.
  std::vector<std::string> removed;
  while (comps.size() > 1) {
    removed.emplace_back(comps.back().text);
    comps.pop_back();
    if (auto c = canonical(join(comps))) {
      std::string r = *c;
      for (auto it = removed.rbegin(); it != removed.rend(); ++it) {
        if (r.empty() || r.back() != '/') r += '/';
        r += *it;
      }
      return lexically_normalize_absolute(r);
    }
  }
  return lexically_normalize_absolute(abs);
}

}  // namespace quor_rtl_compiler::source
