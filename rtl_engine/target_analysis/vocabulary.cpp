#include "rtl_engine/target_analysis/vocabulary.hpp"

namespace quor_rtl_engine::target_analysis {
namespace {

template <class E>
std::optional<E> lookup(std::string_view text) {
  const auto& rows = quor_base::EnumTable<E>::rows;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].name == text) return static_cast<E>(i);
  }
  return std::nullopt;
}

}  // namespace

std::string TargetAnalysisDirectError::display() const {
  std::string text(quor_base::enum_message(kind));
  // Only the two invalid-input kinds show their reason; the others carry
  // a cause for diagnosis that users never see.
  if (kind == Kind::InvalidRequest || kind == Kind::InvalidSourceBundle) text += detail;
  return text;
}

TargetAnalysisResult<TargetAnalysisTargetIdV1> parse_target_id(std::string_view text) {
  if (auto id = lookup<TargetAnalysisTargetIdV1>(text)) return *id;
  return std::unexpected(TargetAnalysisDirectError::invalid_request("target id is not allowlisted"));
}

TargetAnalysisResult<TargetAnalysisToolIdV1> parse_tool_id(std::string_view text) {
  if (auto id = lookup<TargetAnalysisToolIdV1>(text)) return *id;
  return std::unexpected(TargetAnalysisDirectError::invalid_request("tool id is not allowlisted"));
}

TargetAnalysisResult<TargetAnalysisReportDetailV1> parse_report_detail(std::string_view text) {
  if (auto level = lookup<TargetAnalysisReportDetailV1>(text)) return *level;
  return std::unexpected(
      TargetAnalysisDirectError::invalid_request("report detail must be brief, standard, or detailed"));
}

std::string_view target_id_text(TargetAnalysisTargetIdV1 id) { return quor_base::enum_name(id); }
std::string_view tool_id_text(TargetAnalysisToolIdV1 id) { return quor_base::enum_name(id); }
std::string_view report_detail_text(TargetAnalysisReportDetailV1 level) { return quor_base::enum_name(level); }

}  // namespace quor_rtl_engine::target_analysis
