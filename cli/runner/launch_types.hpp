#pragma once
// What one engine run is: the invocation a command builds, how the child's
// standard input is fed, and the program as the launcher found it.
#include <chrono>
#include <expected>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/bytes.hpp"
#include "base/fs/fs.hpp"
#include "base/hash/sha256.hpp"
#include "cli/release/trusted_file.hpp"

namespace quor_cli::runner {

using quor_base::Bytes;

struct CaptureLimits {
  std::uint64_t stdout_limit = 0;
  std::uint64_t stderr_limit = 0;
};

struct LocalEngineInvocation {
  std::optional<CaptureLimits> capture_limits;
  std::string domain;
  std::string operation;
  std::string program;
  std::vector<std::string> arguments;
  std::optional<std::string> engine_operation;
  std::optional<std::string> project;
  bool allow_no_operation = false;
};

// Request sizes are inclusive at both ends.
inline constexpr std::uint64_t kRequestMaxBytes = 16384;
inline constexpr std::uint64_t kDeadlineRequestMaxBytes = 8192;

struct LocalEngineIo {
  struct Inherit {};
  struct Null {};
  struct Request {
    Bytes bytes;
  };
  struct BoundedRequest {
    Bytes bytes;
    std::uint64_t bound = 0;
  };
  struct DeadlineRequest {
    Bytes bytes;
    std::chrono::steady_clock::time_point deadline;
  };
  std::variant<Inherit, Null, Request, BoundedRequest, DeadlineRequest> mode;
};

// Path helpers of the launcher, shared with the release checks.
using release::join_path;
using release::parent_path;
inline bool same_path_components(std::string_view a, std::string_view b) { return release::same_components(a, b); }

// The identity that proves a file is still the one that was checked.
using quor_cli::release::FileIdentity;
bool identity_matches(const FileIdentity& identity, const quor_base::fs::FileStat& status);

// The sealed in-memory copy of a required sibling, and the sibling itself
// kept open for the re-checks.
struct SealedSnapshot {
  quor_base::hash::Digest digest{};
  FileIdentity identity;
  quor_base::fs::UniqueFd sibling;
  quor_base::fs::UniqueFd snapshot;
};

inline constexpr std::string_view kResolutionPath = "path";
inline constexpr std::string_view kResolutionSibling = "sibling";

struct ResolvedEngine {
  Bytes path;
  std::string resolution;
  std::string executable;
  std::optional<SealedSnapshot> sealed;
};

inline constexpr std::string_view kStatusCompleted = "completed";
inline constexpr std::string_view kStatusFailed = "failed";
inline constexpr std::string_view kStatusUnavailable = "unavailable";

// A resolution step's refusal.
struct LaunchFailure {
  std::string status;
  std::string message;
  int exit_code = 126;
};

}  // namespace quor_cli::runner

namespace quor_cli::runner {

// Where the running quor lies: engines are looked up beside it, and an
// installed release is found above it. Read afresh for every run.
struct EngineHost {
  std::expected<Bytes, int> executable;  // the target of /proc/self/exe, or the errno of reading it

  static EngineHost current();
  static EngineHost at(Bytes executable) { return EngineHost{std::move(executable)}; }
};

}  // namespace quor_cli::runner
