#pragma once
// Every file or standard-input read of quor-rtl: a fixed byte limit, never
// more than one byte past it, files checked by their open descriptor, and
// one message naming the input by its label and showing the path.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace quor_rtl {

inline constexpr std::uint64_t kMaxProductRequestBytes = 67108864;
inline constexpr std::uint64_t kMaxSimulationRequestBytes = 272629760;
inline constexpr std::uint64_t kMaxArtifactResultBytes = 67108864;
inline constexpr std::uint64_t kMaxTargetAnalysisStdinBytes = 16777216;

inline constexpr std::string_view kLabelSource = "SystemVerilog source";
inline constexpr std::string_view kLabelNetlist = "logic netlist";
inline constexpr std::string_view kLabelLiberty = "Liberty";
inline constexpr std::string_view kLabelSimulationRequest = "RTL simulation request";
inline constexpr std::string_view kLabelOperationResult = "RTL operation result";

using ReadOutcome = std::expected<std::string, std::string>;

// The path as a debug string literal, in double quotes.
std::string shown_path(std::string_view path);

ReadOutcome read_bounded_regular_file(const std::string& path, std::string_view label, std::uint64_t limit);
// `budget` is what is left of the bundle limit; the messages name the whole
// bundle limit.
ReadOutcome read_bounded_utf8_regular_file(const std::string& path, std::string_view label,
                                           std::uint64_t per_file_limit, std::uint64_t budget);
// "-" is standard input (empty input comes back empty); a path must not be a
// symbolic link.
ReadOutcome read_simulation_request(const std::string& arg, int in_fd);
ReadOutcome read_artifact_result(const std::string& arg, int in_fd);
// The operation command's standard input: empty input is refused.
ReadOutcome read_product_request(int in_fd);
// The source bundle of target analysis: empty input is refused.
ReadOutcome read_target_analysis_bundle(int in_fd);

}  // namespace quor_rtl
