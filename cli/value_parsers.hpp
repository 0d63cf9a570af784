#pragma once
// The custom value parsers of quor's options: each yields its value under
// its own type tag, or rejects the word with a fixed reason text.
#include <string_view>

#include "cli/command_tree/value.hpp"

namespace quor_cli {

namespace tags {
extern const command_tree::TypeTag kLowercaseSha256, kEntryId, kReviewedPlanSha256, kCompletionPrefix,
    kSvLibraryFilter, kSvLibraryStableId, kReplacementIdentifier, kTopIdentifier, kDefine, kToolList, kTargetList,
    kIsaValue, kRunId, kSubmissionId, kRoderoFolderPath, kRoderoResultPath;
}

using CheckResult = std::expected<command_tree::Value, std::string>;

CheckResult parse_lowercase_sha256(std::string_view s);
CheckResult parse_entry_id(std::string_view s);
CheckResult parse_reviewed_plan_sha256(std::string_view s);
CheckResult parse_tolerance_pct(std::string_view s);  // f64
CheckResult parse_completion_prefix(std::string_view s);
CheckResult parse_sv_library_limit(std::string_view s);  // u64
CheckResult parse_sv_library_filter(std::string_view s);
CheckResult parse_sv_library_stable_id(std::string_view s);
CheckResult parse_replacement_identifier(std::string_view s);
CheckResult parse_top_identifier(std::string_view s);
CheckResult parse_define(std::string_view s);
CheckResult parse_tool_list(std::string_view s);
CheckResult parse_target_list(std::string_view s);
CheckResult parse_isa_value(std::string_view s);
CheckResult parse_run_id(std::string_view s);
CheckResult parse_submission_id(std::string_view s);
CheckResult parse_rodero_folder_path(std::string_view s);
CheckResult parse_rodero_result_path(std::string_view s);

// Shared checks.
bool is_sv_simple_identifier(std::string_view s);
std::expected<std::string, std::string> check_top_identifier(std::string_view s);
std::expected<std::string, std::string> check_comma_subset(std::string_view s, std::span<const std::string_view> allowed,
                                                           std::string_view label);
// Segment count of a valid server-workspace path, or its message.
std::expected<std::size_t, std::string> parse_rodero_server_path(std::string_view s);

// Ready-made parsers for declarations.
command_tree::ValueParser sha256_parser();
command_tree::ValueParser entry_id_parser();
command_tree::ValueParser plan_sha256_parser();
command_tree::ValueParser tolerance_parser();
command_tree::ValueParser completion_prefix_parser();
command_tree::ValueParser sv_library_limit_parser();
command_tree::ValueParser sv_library_filter_parser();
command_tree::ValueParser sv_library_stable_id_parser();
command_tree::ValueParser replacement_parser();
command_tree::ValueParser top_parser();
command_tree::ValueParser define_parser();
command_tree::ValueParser tool_list_parser();
command_tree::ValueParser target_list_parser();
command_tree::ValueParser isa_value_parser();
command_tree::ValueParser run_id_parser();
command_tree::ValueParser submission_id_parser();
command_tree::ValueParser folder_path_parser();
command_tree::ValueParser result_path_parser();

}  // namespace quor_cli
