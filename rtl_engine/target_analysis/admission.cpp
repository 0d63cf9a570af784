#include "rtl_engine/target_analysis/admission.hpp"

#include <set>
#include <unordered_set>

#include "base/hash/sha256.hpp"
#include "base/num/checked.hpp"

namespace quor_rtl_engine::target_analysis {
namespace {

using Error = TargetAnalysisDirectError;

constexpr std::string_view kIdentifierMessage = "module and top must be bounded SystemVerilog identifiers";
constexpr std::string_view kSelectionMessage = "target/tool selection is empty, duplicated, or inconsistent";
constexpr std::string_view kProfileMessage = "profile id must be bounded safe ASCII";
constexpr std::string_view kScalarMessage = "resource or deadline scalar is outside the supported bound";
constexpr std::string_view kSchemaMessage = "source bundle schema is unsupported";
constexpr std::string_view kCardinalityMessage = "source/root/include/define/top cardinality is invalid";
constexpr std::string_view kSourceMessage = "source path or source byte bound is invalid";
constexpr std::string_view kBoundedFieldMessage = "source bundle contains an invalid bounded field";

bool ascii_letter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool ascii_digit(unsigned char c) { return c >= '0' && c <= '9'; }

// A SystemVerilog simple identifier of at most 256 bytes; the same rule
// names defines.
bool bounded_identifier(std::string_view s) {
  if (s.empty() || s.size() > kMaxIdentifierBytes) return false;
  auto first = static_cast<unsigned char>(s[0]);
  if (!ascii_letter(first) && first != '_') return false;
  for (std::size_t i = 1; i < s.size(); ++i) {
    auto c = static_cast<unsigned char>(s[i]);
    if (!ascii_letter(c) && !ascii_digit(c) && c != '_' && c != '$') return false;
  }
  return true;
}

bool safe_profile_id(std::string_view s) {
  if (s.empty() || s.size() > kMaxProfileIdBytes) return false;
  for (char ch : s) {
    auto c = static_cast<unsigned char>(ch);
    if (!ascii_letter(c) && !ascii_digit(c) && c != '.' && c != '_' && c != ':' && c != '-') return false;
  }
  return true;
}

// U+0000-U+001F and U+007F as single bytes, U+0080-U+009F as C2 80-9F.
bool has_control_character(std::string_view s) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x20 || c == 0x7F) return true;
    if (c == 0xC2 && i + 1 < s.size()) {
      auto n = static_cast<unsigned char>(s[i + 1]);
      if (n >= 0x80 && n <= 0x9F) return true;
    }
  }
  return false;
}

template <class E>
bool unique_ids(const std::vector<E>& ids) {
  std::set<E> seen;
  for (E id : ids) {
    if (!seen.insert(id).second) return false;
  }
  return true;
}

std::expected<void, Error> check_request(const TargetAnalysisDirectRequestV1& r) {
  if (r.schema != kRequestSchema) return std::unexpected(Error::invalid_request("request schema is unsupported"));
  if (!bounded_identifier(r.module) || !bounded_identifier(r.top)) {
    return std::unexpected(Error::invalid_request(kIdentifierMessage));
  }
  bool primary_listed = false;
  for (auto t : r.targets) primary_listed = primary_listed || t == r.primary_target;
  if (r.targets.empty() || r.targets.size() > kMaxTargets || !unique_ids(r.targets) || !primary_listed ||
      r.tools.empty() || r.tools.size() > kMaxTools || !all_unique(r.tools)) {
    return std::unexpected(Error::invalid_request(kSelectionMessage));
  }
  if (!safe_profile_id(r.toolchain_profile_id)) return std::unexpected(Error::invalid_request(kProfileMessage));
  const auto& res = r.resources;
  if (res.cpu_slots < kMinCpuSlots || res.cpu_slots > kMaxCpuSlots || res.memory_bytes < kMinMemoryBytes ||
      res.memory_bytes > kMaxMemoryBytes || res.max_wall_time_ms < kMinWallTimeMs ||
      res.max_wall_time_ms > kMaxWallTimeMs || r.deadline_unix_ms == 0) {
    return std::unexpected(Error::invalid_request(kScalarMessage));
  }
  return {};
}

std::expected<void, Error> check_bundle(const TargetAnalysisSourceBundleV1& b, std::string_view top) {
  if (b.schema != kSourceBundleSchema) return std::unexpected(Error::invalid_bundle(kSchemaMessage));
  if (b.sources.empty() || b.sources.size() > kMaxSources || b.roots.empty() || b.roots.size() > kMaxRoots ||
      b.include_dirs.size() > kMaxIncludeDirs || b.defines.size() > kMaxDefines || !b.tops ||
      b.tops->size() != 1 || (*b.tops)[0] != top) {
    return std::unexpected(Error::invalid_bundle(kCardinalityMessage));
  }
  // Membership only; never iterated.
  std::unordered_set<std::string_view> paths;
  paths.reserve(b.sources.size());
  std::uint64_t total = 0;
  for (const auto& s : b.sources) {
    if (!logical_path(s.path) || !paths.insert(s.path).second || s.text.size() > kMaxSourceTextBytes) {
      return std::unexpected(Error::invalid_bundle(kSourceMessage));
    }
    auto sum = quor_base::num::add<std::uint64_t>(total, s.text.size());
    if (!sum) return std::unexpected(Error{Error::Kind::StdinTooLarge, {}});
    total = *sum;
  }
  if (total > kMaxBundleTextBytes) return std::unexpected(Error::invalid_bundle(kBoundedFieldMessage));
  for (const auto& root : b.roots) {
    if (!logical_path(root)) return std::unexpected(Error::invalid_bundle(kBoundedFieldMessage));
  }
  for (const auto& dir : b.include_dirs) {
    if (!logical_path(dir)) return std::unexpected(Error::invalid_bundle(kBoundedFieldMessage));
  }
  for (const auto& d : b.defines) {
    if (!bounded_identifier(d.name) || (d.value && d.value->size() > kMaxDefineValueBytes)) {
      return std::unexpected(Error::invalid_bundle(kBoundedFieldMessage));
    }
  }
  return {};
}

std::vector<std::string> texts(const auto& views) { return {views.begin(), views.end()}; }

}  // namespace

bool logical_path(std::string_view path) {
  if (path.empty() || path.size() > kMaxLogicalPathBytes || path.front() == '/') return false;
  if (path.find('\\') != std::string_view::npos || has_control_character(path)) return false;
  std::size_t start = 0;
  while (true) {
    std::size_t end = path.find('/', start);
    std::string_view component = path.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (component.empty() || component == "." || component == "..") return false;
    if (end == std::string_view::npos) return true;
    start = end + 1;
  }
}

bool all_unique(const std::vector<TargetAnalysisToolIdV1>& tools) { return unique_ids(tools); }

std::string sha256_hex(quor_base::ByteView bytes) { return quor_base::hash::sha256_hex(bytes); }

std::string fixed_stage_contract_json() { return quor_json::to_compact(texts(kFixedStages)); }

TargetAnalysisResult<TargetAnalysisDirectAdmissionV1> admit_target_analysis_direct_v1(
    TargetAnalysisDirectRequestV1 request, quor_base::ByteView bundle_bytes) {
  if (bundle_bytes.size() > kMaxStdinBytes) return std::unexpected(Error{Error::Kind::StdinTooLarge, {}});
  if (auto ok = check_request(request); !ok) return std::unexpected(ok.error());
  auto bundle = TargetAnalysisSourceBundleV1::read_json(bundle_bytes);
  if (!bundle) return std::unexpected(Error{Error::Kind::MalformedSourceBundle, bundle.error().describe()});
  if (auto ok = check_bundle(*bundle, request.top); !ok) return std::unexpected(ok.error());

  TargetAnalysisDirectAdmissionV1 a;
  a.schema = std::string(kAdmissionSchema);
  a.request_sha256 = sha256_hex(quor_json::to_compact(request));
  a.profile_selection_sha256 = sha256_hex(quor_json::to_compact(
      TargetAnalysisProfileSelectionV1{std::string(kProfileSelectionSchema), request.toolchain_profile_id}));
  a.source_bundle_sha256 = sha256_hex(bundle_bytes);
  a.toolchain_profile_id = std::move(request.toolchain_profile_id);
  a.module = std::move(request.module);
  a.top = std::move(request.top);
  a.targets = std::move(request.targets);
  a.primary_target = request.primary_target;
  a.tools = std::move(request.tools);
  a.report_detail_level = request.report_detail_level;
  a.cell_decomposition = request.cell_decomposition;
  a.resources = request.resources;
  a.deadline_unix_ms = request.deadline_unix_ms;
  a.execution_readiness_reasons = texts(kExecutionReadinessReasons);
  return a;
}

TargetAnalysisExecutionReadinessV1 target_analysis_execution_readiness_v1() {
  TargetAnalysisExecutionReadinessV1 r;
  r.schema = std::string(kReadinessSchema);
  r.operation_id = "target-analysis";
  r.blockers = texts(kReadinessBlockers);
  r.attestation_digests.fixed_stage_contract_sha256 = sha256_hex(fixed_stage_contract_json());
  return r;
}

TargetAnalysisDirectCapabilityV1 target_analysis_capabilities_v1() {
  TargetAnalysisDirectCapabilityV1 c;
  c.schema = std::string(kCapabilitySchema);
  c.commands = {"capabilities", "readiness", "admit", "preflight"};
  c.stdin_schema = std::string(kSourceBundleSchema);
  for (std::size_t i = 0; i < quor_base::EnumTable<TargetAnalysisTargetIdV1>::rows.size(); ++i) {
    c.targets.push_back(static_cast<TargetAnalysisTargetIdV1>(i));
  }
  for (std::size_t i = 0; i < quor_base::EnumTable<TargetAnalysisToolIdV1>::rows.size(); ++i) {
    c.tools.push_back(static_cast<TargetAnalysisToolIdV1>(i));
  }
  for (std::size_t i = 0; i < quor_base::EnumTable<TargetAnalysisReportDetailV1>::rows.size(); ++i) {
    c.report_detail_levels.push_back(static_cast<TargetAnalysisReportDetailV1>(i));
  }
  c.execution_readiness_reasons = texts(kExecutionReadinessReasons);
  return c;
}

}  // namespace quor_rtl_engine::target_analysis
