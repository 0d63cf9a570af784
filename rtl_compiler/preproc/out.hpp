#pragma once
// The preprocessed text of a unit as it is built, with the origin of every
// byte (segments) and the lines later stages must not report in; and the
// texts with source regions that let macro bodies and arguments be traced
// back to the files they were written in.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rtl_compiler/source.hpp"

namespace quor_rtl_compiler::preproc {

using source::ExpansionFrame;
using source::ExpansionSpan;
using source::ExpansionTrace;
using source::FileId;
using source::FileSpan;

class Out {
 public:
  void verbatim(FileId file, std::string_view file_text, std::uint32_t start, std::uint32_t end);
  void synthetic();
  void synthetic_lines(std::size_t count);
  void expanded(std::string_view text, FileSpan call_site, const ExpansionTrace& frames);
  // Opens a suppression mark on the current unit line, unless one is open.
  void mark();
  // Closes an open mark at the text end and sorts the suppressed ranges.
  void close_marks();

  const std::string& text() const { return text_; }
  std::size_t size() const { return text_.size(); }
  std::vector<ExpansionSpan>& segments() { return segments_; }
  std::vector<std::pair<std::uint32_t, std::uint32_t>>& suppressed() { return suppressed_; }
  std::string take_text() { return std::move(text_); }
  bool include_failed = false;

 private:
  // False (and nothing appended) when the text would outgrow 32-bit offsets.
  bool fits(std::size_t more) const;
  void after_push(std::uint32_t old_len, std::string_view appended);
  // Appends `chunk` to the text. `extend(last, old_len)` grows the last
  // segment's own fields and says whether the chunk carries on from it;
  // otherwise a new segment, filled by `fill`, covers the chunk.
  template <class Extend, class Fill>
  void append_segment(std::string_view chunk, Extend extend, Fill fill);

  std::string text_;
  std::vector<ExpansionSpan> segments_;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> suppressed_;
  bool mark_pending_ = false;
  std::uint32_t mark_start_ = 0;
  std::uint32_t line_start_ = 0;
};

struct MappedRegion {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  FileId file = 0;
  std::uint32_t src_start = 0;
  std::uint32_t src_end = 0;
  bool linear = false;     // text offset i stands for src_start + (i - start)
  bool from_arg = false;   // came in through an actual macro argument
  friend bool operator==(const MappedRegion&, const MappedRegion&) = default;
};

struct SourceRange {
  FileId file = 0;
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  friend bool operator==(const SourceRange&, const SourceRange&) = default;
};

// Borrowed text with its regions (ordered by start, not overlapping).
struct MappedView {
  std::string_view text;
  const std::vector<MappedRegion>* regions = nullptr;

  std::optional<SourceRange> source_span(std::uint64_t start, std::uint64_t end) const;
};

struct MappedText {
  std::string text;
  std::vector<MappedRegion> regions;

  MappedView view() const { return {text, &regions}; }
  MappedText slice(std::uint64_t start, std::uint64_t end) const;
  MappedText trimmed() const;
  std::optional<FileSpan> call_site_span(std::uint64_t start, std::uint64_t end) const;
  // Appends a region, extending the last one when it continues it exactly.
  void add_region(const MappedRegion& r);
};

// The same operations over a borrowed view.
MappedText slice_view(MappedView v, std::uint64_t start, std::uint64_t end);
std::optional<FileSpan> call_site_span_view(MappedView v, std::uint64_t start, std::uint64_t end);

struct ExpansionFragment {
  ExpansionTrace frames;
  std::uint32_t start = 0;
  std::uint32_t end = 0;
};

struct Expansion {
  std::string text;
  std::vector<ExpansionFragment> fragments;

  void push(std::string_view chunk, const ExpansionTrace& frames);
  void append(const Expansion& other);
  // Adds the frame at the end of every fragment's list (innermost first).
  static Expansion with_frame(Expansion e, const ExpansionFrame& frame);
};

void traced_expansion(Out& out, const Expansion& e, FileSpan call_site);

// Unicode White_Space at either end of UTF-8 text.
std::size_t leading_white_bytes(std::string_view text);
std::size_t trailing_white_bytes(std::string_view text);
std::string_view trim_white(std::string_view text);

}  // namespace quor_rtl_compiler::preproc
