#pragma once
// What the LEF and DEF text inventories share: the statement counter with
// its bounded diagnostics, the summary they return and the fixed property
// set. A file can never make a builder count past one million statements,
// and at most 1024 notes are kept, closed by one note that says how many
// were dropped.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "qj/qj_io/lef_def/line.hpp"

namespace qj_io::lef_def {

inline constexpr std::uint64_t kMaxStatements = 1000000;
inline constexpr std::size_t kMaxKeptDiagnostics = 1024;

struct SemanticSubsetDiagnostic {
  std::string code;
  std::string message;
  std::uint64_t line = 0;
  std::uint64_t column = 0;
  friend bool operator==(const SemanticSubsetDiagnostic&, const SemanticSubsetDiagnostic&) = default;
};

using InventoryCounts = std::map<std::string, std::uint64_t>;
using InventoryProperties = std::map<std::string, std::string>;

struct SemanticSubsetInspection {
  std::string summary_kind;
  std::optional<std::string> name;
  InventoryCounts counts;
  InventoryProperties properties;
  std::vector<SemanticSubsetDiagnostic> diagnostics;  // at most 1025: the kept notes and the truncation note
  friend bool operator==(const SemanticSubsetInspection&, const SemanticSubsetInspection&) = default;
};

struct FinishedDiagnostics {
  std::uint64_t parsed_statement_count = 0;
  std::uint64_t opaque_statement_count = 0;
  std::uint64_t opaque_diagnostic_count = 0;  // issued, also those not kept; never the truncation note
  std::vector<SemanticSubsetDiagnostic> diagnostics;
};

class InspectionBuilder {
 public:
  // One understood statement.
  LineResult<void> parsed(const Token& token);
  // One statement recognised but not interpreted, with its note.
  LineResult<void> opaque(const Token& token, std::string_view code, std::string message);
  // One note without a statement.
  void warning(const Token& token, std::string_view code, std::string message);
  static LineResult<void> check_total(std::uint64_t parsed, std::uint64_t opaque, const Token& token);
  FinishedDiagnostics finish_diagnostics() &&;

  std::uint64_t parsed_statement_count() const { return parsed_; }
  std::uint64_t opaque_statement_count() const { return opaque_; }
  std::uint64_t opaque_diagnostic_count() const { return issued_; }

 private:
  std::vector<SemanticSubsetDiagnostic> kept_;
  std::uint64_t parsed_ = 0;
  std::uint64_t opaque_ = 0;
  std::uint64_t issued_ = 0;
};

inline constexpr std::string_view kLefInventorySubset = "lef_common_ascii_v1";
inline constexpr std::string_view kDefInventorySubset = "def_common_ascii_v1";

// The eight fixed facts of an inventory, for "lef_common_ascii_v1" or
// "def_common_ascii_v1".
InventoryProperties common_properties(std::string_view subset);

}  // namespace qj_io::lef_def
