#include "rtl_engine/mapping/direct_cell_map.hpp"

#include <array>
#include <variant>

#include "base/hash/sha256.hpp"

namespace quor_rtl_engine::mapping {

namespace {

namespace ea = quor_eda_artifacts;

constexpr std::size_t kDirectKinds = 7;
constexpr std::size_t kAsyncKinds = 4;

// The asynchronous kind of a flip-flop with a constant reset value: clear
// kinds load zero, preset kinds load one.
std::optional<AsyncResetCellKind> async_kind_of(const ea::logic_cell::DffPosedgeAsyncReset& dff) {
  const bool high = dff.reset_polarity == ea::AsyncResetPolarity::ActiveHigh;
  if (std::holds_alternative<ea::LogicZero>(dff.reset_value)) {
    return high ? AsyncResetCellKind::DffPosedgeAsyncClearActiveHigh : AsyncResetCellKind::DffPosedgeAsyncClearActiveLow;
  }
  if (std::holds_alternative<ea::LogicOne>(dff.reset_value)) {
    return high ? AsyncResetCellKind::DffPosedgeAsyncPresetActiveHigh
                : AsyncResetCellKind::DffPosedgeAsyncPresetActiveLow;
  }
  return std::nullopt;
}

// The first candidate of the kind, replaced only by one that orders strictly
// before it; on a sorted catalogue this is the first of the kind.
template <class Candidate, class Kind, class Compare>
const Candidate* least_candidate(const std::vector<Candidate>& list, Kind kind, Compare compare) {
  const Candidate* best = nullptr;
  for (const Candidate& c : list) {
    if (static_cast<std::uint8_t>(c.kind) != static_cast<std::uint8_t>(kind)) continue;
    if (best == nullptr || compare(c, *best) < 0) best = &c;
  }
  return best;
}

template <class Candidate>
std::expected<void, DirectCellMapError> append_choice(DirectCellKind kind, std::uint64_t count,
                                                      const Candidate& candidate, LibertyArea& total,
                                                      std::vector<LibertyCellChoice>& choices) {
  auto mapped = candidate.area.checked_mul_count(count);
  if (!mapped) return std::unexpected(mapped.error());
  auto sum = LibertyArea::checked_add(total, *mapped);
  if (!sum) return std::unexpected(sum.error());
  total = *sum;
  choices.push_back({kind, count, candidate.library_cell, candidate.output_pin, candidate.pin_bindings,
                     candidate.area, *mapped});
  return {};
}

}  // namespace

std::expected<DirectCellMapReport, DirectCellMapError> build_direct_cell_map_report(
    const quor_eda_artifacts::LogicNetlist& netlist, const NetlistDigests& digests, const LibertyCatalog& catalog) {
  if (netlist.cells.size() > kMaxMappedCells) {
    return std::unexpected(DirectCellMapError::resource_limit(kLimitMappedCellCount));
  }

  // Counts indexed by kind code, so walking them is walking the kinds in order.
  std::array<std::uint64_t, kDirectKinds> direct_counts{};
  std::array<std::uint64_t, kAsyncKinds> async_counts{};
  for (const ea::LogicCell& cell : netlist.cells) {
    if (const auto* dff = std::get_if<ea::logic_cell::DffPosedgeAsyncReset>(&cell.kind)) {
      auto kind = async_kind_of(*dff);
      if (!kind) {
        // Validation rejects this; say so in its words rather than guess a kind.
        ea::LogicNetlistError e;
        e.kind = ea::LogicNetlistErrorKind::AsyncDffResetValueNotConstant;
        e.id = cell.id;
        e.bit = dff->reset_value;
        return std::unexpected(DirectCellMapError::invalid_netlist(e.message()));
      }
      ++async_counts[static_cast<std::size_t>(*kind)];
    } else {
      ++direct_counts[cell.kind.index()];
    }
  }

  LibertyArea total{};
  std::vector<LibertyCellChoice> choices;
  for (std::size_t k = 0; k < kDirectKinds; ++k) {
    if (direct_counts[k] == 0) continue;
    const auto kind = static_cast<DirectCellKind>(k);
    const auto* best = least_candidate(catalog.candidates, kind, compare_candidates);
    if (best == nullptr) return std::unexpected(DirectCellMapError::missing_direct_cell(quor_base::enum_name(kind)));
    if (auto r = append_choice(kind, direct_counts[k], *best, total, choices); !r) return std::unexpected(r.error());
  }
  for (std::size_t k = 0; k < kAsyncKinds; ++k) {
    if (async_counts[k] == 0) continue;
    const auto kind = static_cast<AsyncResetCellKind>(k);
    const auto* best = least_candidate(catalog.async_reset_candidates, kind, compare_async_reset_candidates);
    if (best == nullptr) return std::unexpected(DirectCellMapError::missing_direct_cell(quor_base::enum_name(kind)));
    if (auto r = append_choice(DirectCellKind::DffPosedge, async_counts[k], *best, total, choices); !r) {
      return std::unexpected(r.error());
    }
  }

  const bool v2 = netlist.schema == quor_eda_artifacts::kLogicNetlistSchemaV2;
  DirectCellMapReport report;
  report.schema = std::string(v2 ? kReportSchemaV1 : kReportSchemaV0);
  report.implementation_id = std::string(v2 ? kImplementationIdV1 : kImplementationIdV0);
  report.policy = std::string(kMappingPolicy);
  report.area_unit = std::string(kAreaUnit);
  report.top = netlist.top;
  report.netlist_schema = netlist.schema;
  report.netlist_artifact_sha256 = digests.artifact_sha256;
  report.logic_netlist_content_sha256 = digests.content_sha256;
  report.liberty_sha256 = catalog.liberty_sha256;
  report.library_name = catalog.library_name;
  report.mapped_cell_count = netlist.cells.size();
  report.total_area = total;
  report.choices = std::move(choices);
  return report;
}

std::expected<quor_eda_artifacts::LogicNetlist, DirectCellMapError> parse_logic_netlist_bytes_for_direct_mapping(
    quor_base::ByteView netlist_bytes) {
  if (netlist_bytes.size() > kMaxNetlistBytes) return std::unexpected(DirectCellMapError::netlist_too_large());
  auto netlist = ea::LogicNetlist::read_json(netlist_bytes);
  if (!netlist) return std::unexpected(DirectCellMapError::invalid_netlist_json(netlist.error().describe()));
  if (auto valid = netlist->validate(); !valid) {
    return std::unexpected(DirectCellMapError::invalid_netlist(valid.error().message()));
  }
  return std::move(*netlist);
}

std::expected<DirectCellMapReport, DirectCellMapError> map_logic_netlist_with_catalog_bytes(
    quor_base::ByteView netlist_bytes, const LibertyCatalog& catalog) {
  auto netlist = parse_logic_netlist_bytes_for_direct_mapping(netlist_bytes);
  if (!netlist) return std::unexpected(netlist.error());
  // The cell bound is checked before the digest walk over the netlist.
  if (netlist->cells.size() > kMaxMappedCells) {
    return std::unexpected(DirectCellMapError::resource_limit(kLimitMappedCellCount));
  }
  const NetlistDigests digests{sha256_hex(netlist_bytes), netlist->content_sha256()};
  return build_direct_cell_map_report(*netlist, digests, catalog);
}

std::expected<DirectCellMapReport, DirectCellMapError> map_logic_netlist_bytes(quor_base::ByteView netlist_bytes,
                                                                               quor_base::ByteView liberty_bytes) {
  if (netlist_bytes.size() > kMaxNetlistBytes) return std::unexpected(DirectCellMapError::netlist_too_large());
  if (liberty_bytes.size() > kMaxLibertyBytes) return std::unexpected(DirectCellMapError::liberty_too_large());
  auto catalog = parse_liberty_catalog(liberty_bytes);
  if (!catalog) return std::unexpected(catalog.error());
  return map_logic_netlist_with_catalog_bytes(netlist_bytes, *catalog);
}

}  // namespace quor_rtl_engine::mapping
