#include "physical_local_runner/readback_summary.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <limits>
#include <vector>

#include "base/fs/fs.hpp"
#include "base/num/checked.hpp"
#include "physical_local_runner/bounded_io.hpp"

namespace quor_physical_local_runner {

namespace {

using E = PhysicalLocalRunnerError;

// The path's components as a path library sees them: repeated and trailing
// separators vanish, a "." only counts in front, a leading "/" is one.
std::vector<std::string_view> path_components(std::string_view path) {
  std::vector<std::string_view> parts;
  if (path.starts_with('/')) parts.push_back("/");
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    std::string_view seg = path.substr(start, end - start);
    if (!seg.empty() && !(seg == "." && (start != 0))) parts.push_back(seg);
    start = end + 1;
  }
  return parts;
}

std::expected<std::uint32_t, E> count32(std::uint64_t n) {
  auto narrow = quor_base::num::narrow<std::uint32_t>(n);
  if (!narrow) return std::unexpected(E::ReadbackIdentityMismatch);
  return *narrow;
}

}  // namespace

std::expected<PhysicalLocalReadbackSummaryV0, E> summary_from_readback(OutputSetSummarySource source) {
  if (source.manifest.outputs.empty()) return std::unexpected(E::ReadbackIdentityMismatch);
  PhysicalLocalReadbackSummaryV0 s;
  s.layout_sha256 = std::move(source.manifest.outputs.front().sha256);
  auto stages = count32(source.stage_evidence_count);
  if (!stages) return std::unexpected(stages.error());
  auto capabilities = count32(source.declared_capability_count);
  if (!capabilities) return std::unexpected(capabilities.error());
  auto instances = count32(source.instance_count);
  if (!instances) return std::unexpected(instances.error());
  s.schema = std::string(kReadbackSummarySchema);
  s.job_sha256 = std::move(source.job_sha256);
  s.set_sha256 = std::move(source.set_sha256);
  s.run_kind = std::move(source.run_kind);
  s.layout_producer_id = std::move(source.layout_producer_id);
  s.layout_producer_version = std::move(source.layout_producer_version);
  s.numeric_policy_id = std::move(source.manifest.numeric_policy_id);
  s.geometry_sha256 = std::move(source.geometry_sha256);
  s.connectivity_sha256 = std::move(source.connectivity_sha256);
  s.stage_count = *stages;
  s.capability_count = *capabilities;
  s.instance_count = *instances;
  return s;
}

std::expected<quor_base::Bytes, E> read_physical_artifact_result(quor_base::ByteView source, int in) {
  const std::vector<std::string_view> parts = path_components(source);
  if (parts.size() == 1 && parts[0] == "-") return read_bounded(in, kStoredResultLimit);

  const std::string path(source);
  struct stat before {};
  if (::lstat(path.c_str(), &before) != 0) return std::unexpected(E::InputIo);
  if (!S_ISREG(before.st_mode) || static_cast<std::uint64_t>(before.st_size) > kStoredResultLimit) {
    return std::unexpected(E::InvalidJob);
  }
  int raw = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (raw < 0) return std::unexpected(E::InputIo);
  quor_base::fs::UniqueFd fd(raw);
  struct stat opened {};
  if (::fstat(fd.get(), &opened) != 0) return std::unexpected(E::InputIo);
  if (!S_ISREG(opened.st_mode) || opened.st_size != before.st_size) return std::unexpected(E::InvalidJob);
  return read_bounded(fd.get(), kStoredResultLimit);
}

}  // namespace quor_physical_local_runner
