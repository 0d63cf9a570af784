#pragma once
// The LEF text inventory: a state machine fed one lexed line at a time. It
// checks the block structure of the whole file strictly and counts what it
// understands; what it recognises but does not interpret is kept as opaque
// with a note.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "qj/qj_io/lef_def/inventory.hpp"
#include "qj/qj_io/lef_def/line.hpp"

namespace qj_io::lef_def {

inline constexpr std::uint64_t kMaxLefCount = 1000000;
inline constexpr std::uint64_t kMaxLefDatabaseUnits = 1000000;

enum class LefTerminator : std::uint8_t {
  Name,     // END followed by the block's name (letters compared without case)
  Keyword,  // END followed by a fixed keyword
  BareEnd,  // END alone
  EndExt,   // ENDEXT alone
};

struct LefBlock {
  LefTerminator terminator = LefTerminator::BareEnd;
  std::string name;             // the name of a Name terminator
  std::string_view keyword;     // the keyword of a Keyword terminator
  std::string_view label;       // "units", "layer", ..., "unsupported", "extension"
  std::uint64_t line = 0;
  std::uint64_t column = 0;
  bool is_opaque = false;
};

struct LefState {
  InspectionBuilder builder;
  std::vector<LefBlock> blocks;  // innermost last; at most four deep
  std::optional<std::string> version;
  std::optional<std::string> database_units;
  std::uint64_t technology_statement_count = 0;
  std::uint64_t layer_count = 0;
  std::uint64_t via_count = 0;
  std::uint64_t site_count = 0;
  std::uint64_t macro_count = 0;
  std::uint64_t pin_count = 0;
  bool library_ended = false;

  // One lexed line of at least one token.
  LineResult<void> consume_line(std::span<const Token> tokens);
  // True when the line was a block terminator and is consumed.
  LineResult<bool> try_close(std::span<const Token> tokens);
  static LineResult<void> require_top_level(std::size_t open_blocks, const Token& token, std::string_view keyword);

 private:
  LineResult<void> header(std::span<const Token> tokens);
  LineResult<void> statements(std::span<const Token> tokens);
  LineResult<void> statement(std::span<const Token> tokens);
};

// The whole LEF road of the inventory: admission with the label "LEF", the
// line rule, the lexer, the state, the closing checks and the summary.
LineResult<SemanticSubsetInspection> inspect_lef_ascii(quor_base::ByteView bytes);

}  // namespace qj_io::lef_def
