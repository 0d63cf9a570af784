#include "qj/qj_io/lef_def/inventory.hpp"

namespace qj_io::lef_def {

LineResult<void> InspectionBuilder::check_total(std::uint64_t parsed, std::uint64_t opaque, const Token& token) {
  // Both counts are bounded by a million each, so the sum cannot wrap.
  if (parsed + opaque > kMaxStatements) return std::unexpected(located(token, "statement count exceeds 1000000"));
  return {};
}

LineResult<void> InspectionBuilder::parsed(const Token& token) {
  auto n = bounded_add(parsed_, 1, kMaxStatements, "parsed statement count", token);
  if (!n) return std::unexpected(std::move(n.error()));
  parsed_ = *n;
  return check_total(parsed_, opaque_, token);
}

LineResult<void> InspectionBuilder::opaque(const Token& token, std::string_view code, std::string message) {
  auto n = bounded_add(opaque_, 1, kMaxStatements, "opaque statement count", token);
  if (!n) return std::unexpected(std::move(n.error()));
  opaque_ = *n;
  auto total = check_total(parsed_, opaque_, token);
  if (!total) return total;
  warning(token, code, std::move(message));
  return {};
}

void InspectionBuilder::warning(const Token& token, std::string_view code, std::string message) {
  // Every call is tied to a counted statement or a counted route point, so
  // the total stays far below the 64-bit range.
  ++issued_;
  if (kept_.size() < kMaxKeptDiagnostics)
    kept_.push_back(SemanticSubsetDiagnostic{std::string(code), std::move(message), token.line, token.column});
}

FinishedDiagnostics InspectionBuilder::finish_diagnostics() && {
  FinishedDiagnostics f;
  f.parsed_statement_count = parsed_;
  f.opaque_statement_count = opaque_;
  f.opaque_diagnostic_count = issued_;
  if (issued_ > kept_.size()) {
    const std::uint64_t dropped = issued_ - kept_.size();
    kept_.push_back(SemanticSubsetDiagnostic{
        "unsupported_diagnostics_truncated",
        std::to_string(dropped) + " additional unsupported-construct diagnostics were omitted from the bounded receipt",
        1, 1});
  }
  f.diagnostics = std::move(kept_);
  return f;
}

InventoryProperties common_properties(std::string_view subset) {
  return InventoryProperties{
      {"drc_authority", "false"},
      {"export_supported", "false"},
      {"input_encoding", "ascii"},
      {"read_only", "true"},
      {"semantic_authority", "partial_bounded"},
      {"subset", std::string(subset)},
      {"vendor_authority", "false"},
      {"write_supported", "false"},
  };
}

}  // namespace qj_io::lef_def
