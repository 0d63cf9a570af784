#pragma once
// Engine programs that may only run from the file beside quor: the file is
// tested, for seven programs authenticated against the installed signed
// release, and sealed into an in-memory snapshot, which is what runs.
#include <array>
#include <expected>
#include <string_view>

#include "cli/runner/launch_types.hpp"

namespace quor_cli::runner {

inline constexpr std::array<std::string_view, 7> kAuthenticatedEnginePrograms = {
    "quor-cx",         "quor-xls",         "quor-compute",       "quor-rtl-cuda",
    "quor-qj-runner", "quor-packed-cuda", "quor-ide-workspace",
};
inline constexpr const char* kAllowUnsignedVariable = "QUOR_ALLOW_UNSIGNED_LOCAL_ENGINES";

bool is_authenticated_engine_program(std::string_view program);

// Only a missing entry counts as absent; any other failure to read its
// status counts as present.
bool release_tree_present(const Bytes& path);

std::expected<ResolvedEngine, LaunchFailure> resolve_required_sibling(const EngineHost& host, std::string_view program);

}  // namespace quor_cli::runner
