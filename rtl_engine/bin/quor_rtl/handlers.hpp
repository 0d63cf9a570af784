#pragma once
// The command handlers, called once the argument grammar has accepted a
// command. Each returns the output text or the first failure's message.
#include <optional>
#include <string>
#include <vector>

#include "rtl_engine/bin/quor_rtl/cli.hpp"
#include "rtl_engine/target_analysis/vocabulary.hpp"

namespace quor_rtl {

inline constexpr std::size_t kMaxSynthSources = 4096;
inline constexpr std::uint64_t kMaxSynthSourceBytes = 67108864;
inline constexpr std::uint64_t kMaxSynthBundleBytes = 268435456;
inline constexpr std::uint64_t kMaxNetlistFileBytes = 16777216;
inline constexpr std::uint64_t kMaxLibertyFileBytes = 67108864;

struct SourcePair {
  std::string logical_path;
  std::string disk_path;
};

enum class SynthOutput : std::uint8_t { Compact, Pretty, NetlistOnly };

Outcome run_synth(std::string top, SynthOutput output, std::vector<SourcePair> pairs);
Outcome run_analysis(const std::vector<std::string>& paths);
Outcome run_product_operation(const std::string& word, int in_fd);
Outcome run_simulate(const std::string& word, const std::string& request, int in_fd);
Outcome run_simulate_v2(const std::string& word, const std::optional<std::string>& request, int in_fd);
Outcome run_map(const std::string& netlist_path, const std::string& liberty_path, bool pretty);
Outcome run_artifact(const std::string& word, const std::string& workspace, bool schematic,
                     const std::vector<std::string>& positional, int in_fd);
Outcome run_target_analysis(const std::vector<std::string>& args, int in_fd);
// The options of target-analysis admit and preflight; bounds are admission's.
std::expected<quor_rtl_engine::target_analysis::TargetAnalysisDirectRequestV1, std::string>
parse_target_analysis_request(const std::vector<std::string>& args);

}  // namespace quor_rtl
