#pragma once
// The source map: every byte of source text a run reads and every byte of
// preprocessed text it produces, with the identities (files, units) and the
// spans that the later stages speak in. A span of a unit lowers back to a file
// span, the macro expansion trace and the include chain that produced it.
#include <cstdint>
#include <deque>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/err/error.hpp"

namespace quor_rtl_compiler::source {

using FileId = std::uint32_t;
using UnitId = std::uint32_t;

// A byte range of a unit's preprocessed text, end exclusive.
struct PSpan {
  UnitId unit = 0;
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  friend bool operator==(const PSpan&, const PSpan&) = default;
};

// A byte range of one source file, end exclusive.
struct FileSpan {
  FileId file = 0;
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  friend bool operator==(const FileSpan&, const FileSpan&) = default;
};

struct ExpansionFrame {
  std::string macro_name;
  FileSpan call_site;
  std::optional<FileSpan> def_site;
  friend bool operator==(const ExpansionFrame&, const ExpansionFrame&) = default;
};

// Innermost macro first.
using ExpansionTrace = std::vector<ExpansionFrame>;

enum class SegmentKind : std::uint8_t { Verbatim, Synthetic, Expanded };

// One stretch of a unit's text and where it came from. Only the fields of its
// kind are meaningful: file/file_start/file_end for Verbatim, frames/call_site
// for Expanded.
struct ExpansionSpan {
  SegmentKind kind = SegmentKind::Synthetic;
  std::uint32_t unit_start = 0;
  std::uint32_t unit_end = 0;
  FileId file = 0;
  std::uint32_t file_start = 0;
  std::uint32_t file_end = 0;
  ExpansionTrace frames;
  FileSpan call_site;
  friend bool operator==(const ExpansionSpan&, const ExpansionSpan&) = default;
};

struct IncludeRecord {
  FileId includer = 0;
  FileId included = 0;
  FileSpan directive;          // backtick through the end of the file name
  std::uint32_t unit_start = 0;
  std::uint32_t unit_end = 0;
  friend bool operator==(const IncludeRecord&, const IncludeRecord&) = default;
};

struct IncludeSite {
  FileSpan directive;
  FileId included = 0;
  friend bool operator==(const IncludeSite&, const IncludeSite&) = default;
};

struct LineCol {
  std::uint32_t line = 1;
  std::uint32_t col = 1;
  friend bool operator==(const LineCol&, const LineCol&) = default;
};

struct SourceFile {
  std::string path;   // as given, bytes, never normalised
  std::string text;
  std::vector<std::uint32_t> line_starts;
  FileId id = 0;
  bool has_text = false;
  // Characters before every kCharMarkBytes boundary, so that a column costs
  // a bounded count even on a file that is one long line.
  std::vector<std::uint32_t> char_marks;

  static constexpr std::size_t kCharMarkShift = 12;
  // 0, then the offset after every line feed byte.
  static std::vector<std::uint32_t> compute_line_starts(std::string_view text);
  static std::vector<std::uint32_t> compute_char_marks(std::string_view text);
  void set_text(std::string new_text);
  // 1-based line and column; columns count Unicode scalar values.
  LineCol line_col(std::uint32_t offset) const;
};

struct Unit {
  std::string text;
  std::vector<ExpansionSpan> segments;
  std::vector<PSpan> suppressed;
  std::vector<FileId> files;
  std::vector<IncludeRecord> includes;
  UnitId id = 0;
  FileId root_file = 0;
  bool provenance = false;
  // The suppressed regions are sorted and disjoint (as the preprocessor makes
  // them), so the overlap test can bisect.
  bool suppressed_disjoint = true;
};

struct Lowered {
  FileSpan span;
  std::optional<ExpansionTrace> trace;
};

// Offsets are 32-bit, so no file or unit text may exceed this.
inline constexpr std::uint64_t kMaxTextBytes = 0xFFFFFFFFu;

class SourceMap {
 public:
  FileId add_file(std::string path, std::string text);
  FileId upsert_file(std::string path, std::string text);
  void replace_file_text(FileId id, std::string text);
  std::optional<FileId> find_by_logical_path(std::string_view path) const;
  // A file with text whose path equals `path` component-wise.
  std::optional<FileId> find_by_path(std::string_view path) const;

  UnitId reserve_unit(FileId root);
  void replace_unit(UnitId id, FileId root, std::string text, std::vector<ExpansionSpan> segments,
                    std::vector<PSpan> suppressed, std::vector<FileId> files,
                    std::vector<IncludeRecord> includes, bool provenance);

  std::string_view pspan_text(PSpan span) const;
  FileSpan lower(PSpan span) const { return lower_traced(span).span; }
  Lowered lower_traced(PSpan span) const;
  std::vector<IncludeSite> include_chain_at(PSpan span) const;
  bool is_suppressed(PSpan span) const;

  const SourceFile& file(FileId id) const;
  const Unit& unit(UnitId id) const;
  const std::deque<SourceFile>& files() const { return files_; }
  const std::deque<Unit>& units() const { return units_; }

 private:
  void index_file(const SourceFile& f);

  // Deques: a file's text stays put while the preprocessor scans it and adds
  // the files it includes.
  std::deque<SourceFile> files_;
  std::deque<Unit> units_;
  // Path lookups by canonical component key, lowest id first: paths never
  // change and files never lose their text, so the indexes only grow.
  std::unordered_map<std::string, FileId> by_path_;          // every file
  std::unordered_map<std::string, FileId> by_path_text_;     // files with text
  std::unordered_map<std::string, FileId> by_logical_text_;  // files with text
};

// Component-wise equality: repeated and trailing separators do not count, a
// "." counts only at the start of a relative path; no file system access.
bool paths_equal(std::string_view a, std::string_view b);
// A text equal for two paths exactly when paths_equal holds.
std::string path_key(std::string_view path);

// The operating system's canonical path when it exists, else the absolute
// path with its longest existing ancestor canonicalised.
std::expected<std::string, quor_base::OsError> normalize_path(std::string_view path);
std::string lexically_normalize_absolute(std::string_view path);
// Lexical normalisation that refuses a ".." with no normal component before it.
std::optional<std::string> normalize_logical_path(std::string_view path);

}  // namespace quor_rtl_compiler::source
