// The target-analysis command: the two fixed documents, and admission or
// structural preflight of a request built from options over a source bundle
// read from standard input.
#include <array>
#include <optional>

#include "base/json/json.hpp"
#include "rtl_engine/bin/quor_rtl/bounded_input.hpp"
#include "rtl_engine/bin/quor_rtl/handlers.hpp"
#include "rtl_engine/target_analysis/admission.hpp"
#include "rtl_engine/target_analysis/preflight.hpp"

namespace quor_rtl {
namespace {

namespace ta = quor_rtl_engine::target_analysis;

std::unexpected<std::string> fail(std::string message) { return std::unexpected(std::move(message)); }

// The compiler's in-memory bundle entry, with its coverage and hierarchy
// documents, is not part of this build; preflight still admits and plans
// the compiler input first, so every refusal of the request or bundle reads
// as it always does.
constexpr std::string_view kNoStructuralPreflight =
    "structural target-analysis preflight is not available in this build";

enum Opt : std::size_t {
  Module,
  Top,
  Targets,
  PrimaryTarget,
  Tools,
  ReportDetail,
  Profile,
  CpuSlots,
  MemoryBytes,
  MaxWallTimeMs,
  DeadlineUnixMs,
  kOptCount,
};
constexpr std::array<std::string_view, kOptCount> kOptNames{
    "--module", "--top",       "--targets",      "--primary-target",   "--tools",           "--report-detail",
    "--profile", "--cpu-slots", "--memory-bytes", "--max-wall-time-ms", "--deadline-unix-ms"};

// An optional "+" and at least one decimal digit, within 64 bits.
std::optional<std::uint64_t> unsigned_decimal(std::string_view s) {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    if (__builtin_mul_overflow(v, 10u, &v) || __builtin_add_overflow(v, static_cast<unsigned>(c - '0'), &v)) {
      return std::nullopt;
    }
  }
  return v;
}

std::vector<std::string_view> split_commas(std::string_view s) {
  std::vector<std::string_view> items;
  std::size_t start = 0;
  while (true) {
    std::size_t end = s.find(',', start);
    if (end == std::string_view::npos) {
      items.push_back(s.substr(start));
      return items;
    }
    items.push_back(s.substr(start, end - start));
    start = end + 1;
  }
}

constexpr std::string_view kEmptyItem = "comma-separated target/tool lists must not contain empty items";

template <class E, class Parse>
std::expected<std::vector<E>, std::string> parse_list(std::string_view value, Parse parse) {
  auto items = split_commas(value);
  for (auto item : items) {
    if (item.empty()) return fail(std::string(kEmptyItem));
  }
  std::vector<E> out;
  out.reserve(items.size());
  for (auto item : items) {
    auto id = parse(item);
    if (!id) return fail(id.error().display());
    out.push_back(*id);
  }
  return out;
}

using Values = std::array<std::optional<std::string>, kOptCount>;

std::expected<std::uint64_t, std::string> required_number(const Values& v, Opt o) {
  const std::string name(kOptNames[o]);
  if (!v[o]) return fail(name + " is required");
  auto n = unsigned_decimal(*v[o]);
  if (!n) return fail(name + " requires an unsigned integer");
  return *n;
}

std::expected<std::string, std::string> required_text(Values& v, Opt o) {
  if (!v[o]) return fail(std::string(kOptNames[o]) + " is required");
  return std::move(*v[o]);
}

}  // namespace

std::expected<ta::TargetAnalysisDirectRequestV1, std::string> parse_target_analysis_request(
    const std::vector<std::string>& args) {
  Values v;
  bool cell_decomposition = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--cell-decomposition") {
      if (cell_decomposition) return fail("--cell-decomposition may be specified only once");
      cell_decomposition = true;
      continue;
    }
    std::size_t o = 0;
    while (o < kOptCount && kOptNames[o] != a) ++o;
    if (o == kOptCount) return fail("unknown target-analysis option `" + a + "`");
    if (i + 1 >= args.size()) return fail(a + " requires a value");
    // The value is taken first: a repeat is noticed once its value is in hand.
    const std::string& value = args[++i];
    if (v[o]) return fail(a + " may be specified only once");
    v[o] = value;
  }

  ta::TargetAnalysisDirectRequestV1 r;
  r.schema = std::string(ta::kRequestSchema);
  if (!v[Targets]) return fail("--targets is required");
  auto targets = parse_list<ta::TargetAnalysisTargetIdV1>(*v[Targets], ta::parse_target_id);
  if (!targets) return fail(std::move(targets.error()));
  r.targets = std::move(*targets);
  if (!v[Tools]) return fail("--tools is required");
  auto tools = parse_list<ta::TargetAnalysisToolIdV1>(*v[Tools], ta::parse_tool_id);
  if (!tools) return fail(std::move(tools.error()));
  r.tools = std::move(*tools);
  auto cpu_slots = required_number(v, CpuSlots);
  if (!cpu_slots) return fail(std::move(cpu_slots.error()));
  auto module = required_text(v, Module);
  if (!module) return fail(std::move(module.error()));
  r.module = std::move(*module);
  auto top = required_text(v, Top);
  if (!top) return fail(std::move(top.error()));
  r.top = std::move(*top);
  if (!v[PrimaryTarget]) return fail("--primary-target is required");
  auto primary = ta::parse_target_id(*v[PrimaryTarget]);
  if (!primary) return fail(primary.error().display());
  r.primary_target = *primary;
  if (!v[ReportDetail]) return fail("--report-detail is required");
  auto level = ta::parse_report_detail(*v[ReportDetail]);
  if (!level) return fail(level.error().display());
  r.report_detail_level = *level;
  auto profile = required_text(v, Profile);
  if (!profile) return fail(std::move(profile.error()));
  r.toolchain_profile_id = std::move(*profile);
  if (*cpu_slots > 0xFFFFFFFFull) return fail("--cpu-slots exceeds u32");
  r.resources.cpu_slots = static_cast<std::uint32_t>(*cpu_slots);
  auto memory = required_number(v, MemoryBytes);
  if (!memory) return fail(std::move(memory.error()));
  r.resources.memory_bytes = *memory;
  auto wall = required_number(v, MaxWallTimeMs);
  if (!wall) return fail(std::move(wall.error()));
  r.resources.max_wall_time_ms = *wall;
  auto deadline = required_number(v, DeadlineUnixMs);
  if (!deadline) return fail(std::move(deadline.error()));
  r.deadline_unix_ms = *deadline;
  r.cell_decomposition = cell_decomposition;
  return r;
}

Outcome run_target_analysis(const std::vector<std::string>& args, int in_fd) {
  if (args.empty()) return fail("target-analysis requires capabilities, readiness, admit, or preflight");
  const std::string& word = args[0];
  if (word == "readiness") {
    if (args.size() > 1) return fail("target-analysis readiness accepts no arguments");
    return quor_json::to_indented(ta::target_analysis_execution_readiness_v1());
  }
  if (word == "capabilities") {
    if (args.size() > 1) return fail("target-analysis capabilities accepts no arguments");
    return quor_json::to_indented(ta::target_analysis_capabilities_v1());
  }
  if (word != "admit" && word != "preflight") return fail("unknown target-analysis command `" + word + "`");
  auto request = parse_target_analysis_request(std::vector<std::string>(args.begin() + 1, args.end()));
  if (!request) return fail(std::move(request.error()));
  auto bytes = read_target_analysis_bundle(in_fd);
  if (!bytes) return fail(std::move(bytes.error()));
  if (word == "preflight") {
    auto plan = ta::plan_structural_preflight(std::move(*request), *bytes);
    if (!plan) return fail(plan.error().display());
    return fail(std::string(kNoStructuralPreflight));
  }
  auto admission = ta::admit_target_analysis_direct_v1(std::move(*request), *bytes);
  if (!admission) return fail(admission.error().display());
  return quor_json::to_indented(*admission);
}

}  // namespace quor_rtl
