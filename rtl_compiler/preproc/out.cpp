#include "rtl_compiler/preproc/out.hpp"

#include <algorithm>
#include <cstring>

#include "base/unicode/unicode.hpp"

namespace quor_rtl_compiler::preproc {

// ---- unit text ----

bool Out::fits(std::size_t more) const { return more <= source::kMaxTextBytes - text_.size(); }

void Out::after_push(std::uint32_t old_len, std::string_view appended) {
  const void* first = std::memchr(appended.data(), '\n', appended.size());
  if (first == nullptr) return;
  auto i = static_cast<std::uint32_t>(static_cast<const char*>(first) - appended.data());
  if (mark_pending_) {
    mark_pending_ = false;
    std::uint32_t close = old_len + i + 1;
    if (mark_start_ < close) suppressed_.emplace_back(mark_start_, close);
  }
  std::size_t last = appended.rfind('\n');
  line_start_ = old_len + static_cast<std::uint32_t>(last) + 1;
}

template <class Extend, class Fill>
void Out::append_segment(std::string_view chunk, Extend extend, Fill fill) {
  auto old = static_cast<std::uint32_t>(text_.size());
  text_.append(chunk);
  auto now = static_cast<std::uint32_t>(text_.size());
  if (!segments_.empty() && extend(segments_.back(), old)) {
    segments_.back().unit_end = now;
  } else {
    ExpansionSpan s;
    fill(s);
    s.unit_start = old;
    s.unit_end = now;
    segments_.push_back(std::move(s));
  }
  after_push(old, chunk);
}

void Out::verbatim(FileId file, std::string_view file_text, std::uint32_t start, std::uint32_t end) {
  if (start >= end || !fits(end - start)) return;
  append_segment(
      file_text.substr(start, end - start),
      [&](ExpansionSpan& l, std::uint32_t old) {
        if (l.kind != source::SegmentKind::Verbatim || l.file != file || l.file_end != start || l.unit_end != old) {
          return false;
        }
        l.file_end = end;
        return true;
      },
      [&](ExpansionSpan& s) {
        s.kind = source::SegmentKind::Verbatim;
        s.file = file;
        s.file_start = start;
        s.file_end = end;
      });
}

void Out::synthetic() {
  if (!fits(1)) return;
  append_segment(
      "\n",
      [](const ExpansionSpan& l, std::uint32_t old) {
        return l.kind == source::SegmentKind::Synthetic && l.unit_end == old;
      },
      [](ExpansionSpan& s) { s.kind = source::SegmentKind::Synthetic; });
}

void Out::synthetic_lines(std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) synthetic();
}

void Out::expanded(std::string_view chunk, FileSpan call_site, const ExpansionTrace& frames) {
  if (chunk.empty() || !fits(chunk.size())) return;
  append_segment(
      chunk,
      [&](const ExpansionSpan& l, std::uint32_t old) {
        return l.kind == source::SegmentKind::Expanded && l.unit_end == old && l.call_site == call_site &&
               l.frames == frames;
      },
      [&](ExpansionSpan& s) {
        s.kind = source::SegmentKind::Expanded;
        s.frames = frames;
        s.call_site = call_site;
      });
}

void Out::mark() {
  if (mark_pending_) return;
  mark_pending_ = true;
  mark_start_ = line_start_;
}

void Out::close_marks() {
  if (mark_pending_ && mark_start_ < text_.size()) {
    suppressed_.emplace_back(mark_start_, static_cast<std::uint32_t>(text_.size()));
  }
  mark_pending_ = false;
  std::sort(suppressed_.begin(), suppressed_.end());
}

void traced_expansion(Out& out, const Expansion& e, FileSpan call_site) {
  for (const ExpansionFragment& f : e.fragments) {
    out.expanded(std::string_view(e.text).substr(f.start, f.end - f.start), call_site, f.frames);
  }
}

// ---- white space ----

namespace {
// Decodes one scalar of valid-looking UTF-8; length 0 when malformed.
std::pair<char32_t, std::size_t> decode(std::string_view s, std::size_t i) {
  auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) return {b0, 1};
  std::size_t n = b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : b0 >= 0xC0 ? 2 : 0;
  if (n == 0 || i + n > s.size()) return {0, 0};
  char32_t c = b0 & (0x7F >> n);
  for (std::size_t k = 1; k < n; ++k) {
    auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) return {0, 0};
    c = (c << 6) | (b & 0x3F);
  }
  return {c, n};
}

bool ascii_white(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
}  // namespace

std::size_t leading_white_bytes(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      if (!ascii_white(b)) break;
      ++i;
      continue;
    }
    auto [c, n] = decode(text, i);
    if (n == 0 || !quor_base::unicode::is_white_space(c)) break;
    i += n;
  }
  return i;
}

std::size_t trailing_white_bytes(std::string_view text) {
  std::size_t e = text.size();
  while (e > 0) {
    auto b = static_cast<unsigned char>(text[e - 1]);
    if (b < 0x80) {
      if (!ascii_white(b)) break;
      --e;
      continue;
    }
    std::size_t s = e - 1;
    while (s > 0 && (static_cast<unsigned char>(text[s]) & 0xC0) == 0x80 && e - s < 4) --s;
    auto [c, n] = decode(text, s);
    if (n != e - s || !quor_base::unicode::is_white_space(c)) break;
    e = s;
  }
  return text.size() - e;
}

std::string_view trim_white(std::string_view text) {
  std::size_t a = leading_white_bytes(text);
  if (a == text.size()) return text.substr(a, 0);
  std::size_t b = trailing_white_bytes(text);
  return text.substr(a, text.size() - a - b);
}

// ---- mapped texts ----

namespace {
MappedRegion clip(const MappedRegion& r, std::uint64_t rs, std::uint64_t re) {
  MappedRegion c = r;
  std::uint64_t s = std::max(rs, r.start);
  std::uint64_t e = std::min(re, r.end);
  if (r.linear) {
    c.src_start = r.src_start + static_cast<std::uint32_t>(s - r.start);
    c.src_end = r.src_start + static_cast<std::uint32_t>(e - r.start);
  }
  c.start = s;
  c.end = e;
  return c;
}

// First region whose end lies after `start`.
std::size_t first_after(const std::vector<MappedRegion>& rs, std::uint64_t start) {
  auto it = std::partition_point(rs.begin(), rs.end(),
                                 [&](const MappedRegion& r) { return r.end <= start; });
  return static_cast<std::size_t>(it - rs.begin());
}
}  // namespace

void MappedText::add_region(const MappedRegion& r) {
  if (!regions.empty()) {
    MappedRegion& l = regions.back();
    if (r.linear && l.linear && !l.from_arg && !r.from_arg && l.file == r.file && l.end == r.start &&
        l.src_end == r.src_start) {
      l.end = r.end;
      l.src_end = r.src_end;
      return;
    }
  }
  regions.push_back(r);
}

MappedText MappedText::slice(std::uint64_t start, std::uint64_t end) const {
  return slice_view(view(), start, end);
}

MappedText slice_view(MappedView v, std::uint64_t start, std::uint64_t end) {
  MappedText out;
  start = std::min<std::uint64_t>(start, v.text.size());
  end = std::clamp<std::uint64_t>(end, start, v.text.size());
  out.text = v.text.substr(start, end - start);
  if (v.regions == nullptr) return out;
  const std::vector<MappedRegion>& regions = *v.regions;
  for (std::size_t i = first_after(regions, start); i < regions.size(); ++i) {
    const MappedRegion& r = regions[i];
    if (r.start >= end) break;
    MappedRegion c = clip(r, start, end);
    c.start -= start;
    c.end -= start;
    out.regions.push_back(c);
  }
  return out;
}

MappedText MappedText::trimmed() const {
  std::size_t a = leading_white_bytes(text);
  if (a == text.size()) return {};
  std::size_t b = trailing_white_bytes(text);
  if (a == 0 && b == 0) return *this;
  return slice(a, text.size() - b);
}

std::optional<SourceRange> MappedView::source_span(std::uint64_t start, std::uint64_t end) const {
  if (regions == nullptr) return std::nullopt;
  const auto& rs = *regions;
  std::size_t i = first_after(rs, start);
  if (i == rs.size() || rs[i].start >= end) return std::nullopt;
  MappedRegion c = clip(rs[i], start, end);
  SourceRange out{c.file, c.src_start, c.src_end};
  for (std::size_t k = i + 1; k < rs.size() && rs[k].start < end; ++k) {
    if (rs[k].file != out.file) continue;
    MappedRegion d = clip(rs[k], start, end);
    out.start = std::min(out.start, d.src_start);
    out.end = std::max(out.end, d.src_end);
  }
  return out;
}

std::optional<FileSpan> MappedText::call_site_span(std::uint64_t start, std::uint64_t end) const {
  return call_site_span_view(view(), start, end);
}

std::optional<FileSpan> call_site_span_view(MappedView v, std::uint64_t start, std::uint64_t end) {
  if (v.regions == nullptr) return std::nullopt;
  const std::vector<MappedRegion>& regions = *v.regions;
  std::size_t i = first_after(regions, start);
  if (i == regions.size() || regions[i].start >= end) return std::nullopt;
  MappedRegion c = clip(regions[i], start, end);
  FileSpan out{c.file, c.src_start, c.src_end};
  bool origin = regions[i].from_arg;
  for (std::size_t k = i + 1; k < regions.size() && regions[k].start < end; ++k) {
    if (regions[k].file != out.file || regions[k].from_arg != origin) continue;
    MappedRegion d = clip(regions[k], start, end);
    out.start = std::min(out.start, d.src_start);
    out.end = std::max(out.end, d.src_end);
  }
  return out;
}

// ---- expansions ----

void Expansion::push(std::string_view chunk, const ExpansionTrace& frames) {
  if (chunk.empty()) return;
  auto old = static_cast<std::uint32_t>(text.size());
  text.append(chunk);
  auto now = static_cast<std::uint32_t>(text.size());
  if (!fragments.empty() && fragments.back().end == old && fragments.back().frames == frames) {
    fragments.back().end = now;
    return;
  }
  fragments.push_back({frames, old, now});
}

void Expansion::append(const Expansion& other) {
  for (const ExpansionFragment& f : other.fragments) {
    push(std::string_view(other.text).substr(f.start, f.end - f.start), f.frames);
  }
}

Expansion Expansion::with_frame(Expansion e, const ExpansionFrame& frame) {
  std::vector<ExpansionFragment> merged;
  for (ExpansionFragment& f : e.fragments) {
    f.frames.push_back(frame);
    if (!merged.empty() && merged.back().end == f.start && merged.back().frames == f.frames) {
      merged.back().end = f.end;
    } else {
      merged.push_back(std::move(f));
    }
  }
  e.fragments = std::move(merged);
  return e;
}

}  // namespace quor_rtl_compiler::preproc
