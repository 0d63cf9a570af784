#include "physical_local_runner/optimize_placement.hpp"

#include <algorithm>
#include <limits>
#include <unordered_set>

#include "base/det/det.hpp"
#include "base/num/checked.hpp"
#include "base/text/text.hpp"
#include "physical_local_runner/two_pin_manhattan_route.hpp"

namespace quor_physical_local_runner {

namespace {

namespace ea = quor_eda_artifacts;
using Error = PhysicalOptimizePlacementError;

constexpr std::string_view kBudgetExhausted = "candidate_evaluation_budget_exhausted";
constexpr std::string_view kLocalOptimum = "lexicographic_local_optimum";
constexpr std::string_view kEngine = "physical";
constexpr std::string_view kImplementation = "quor_physical_local_runner";

// 1..=128 bytes of ASCII letters, digits and "-./:_".
bool is_placement_identifier(std::string_view id) {
  return quor_base::text::is_contract_identifier(id, 128, "-./:_");
}

// |a - b| of two signed 64-bit values; always fits in 64 unsigned bits.
std::uint64_t distance(std::int64_t a, std::int64_t b) {
  auto ua = static_cast<std::uint64_t>(a);
  auto ub = static_cast<std::uint64_t>(b);
  return a >= b ? ua - ub : ub - ua;
}

// start + steps * unit, in signed 64 bits.
std::expected<std::int64_t, Error> offset(std::int64_t start, std::uint64_t steps, std::uint64_t unit) {
  auto product = quor_base::num::mul(steps, unit);
  if (!product) return std::unexpected(Error::ArithmeticOverflow);
  std::int64_t value = 0;  // the builtin adds the mixed operands exactly
  if (__builtin_add_overflow(start, *product, &value)) return std::unexpected(Error::ArithmeticOverflow);
  return value;
}

std::expected<DbuPointV0, Error> origin_of(const PhysicalOptimizePlacementInputV1& input, const WorkingPlacement& p) {
  auto x = offset(input.core.x_min, p.site_column, input.site_width_dbu);
  if (!x) return std::unexpected(x.error());
  auto y = offset(input.core.y_min, p.site_row, input.row_height_dbu);
  if (!y) return std::unexpected(y.error());
  return DbuPointV0{*x, *y};
}

std::expected<std::uint64_t, Error> manhattan(const DbuPointV0& a, const DbuPointV0& b) {
  auto sum = quor_base::num::add(distance(a.x, b.x), distance(a.y, b.y));
  if (!sum) return std::unexpected(Error::ArithmeticOverflow);
  return *sum;
}

// The placement of `id` in a list ascending by id, or nullptr.
const WorkingPlacement* find_placement(const std::vector<WorkingPlacement>& placements, std::string_view id) {
  auto it = std::lower_bound(placements.begin(), placements.end(), id,
                             [](const WorkingPlacement& p, std::string_view key) { return p.instance_id < key; });
  if (it == placements.end() || it->instance_id != id) return nullptr;
  return &*it;
}

template <class Producer>
Producer placer_producer(std::string_view version, std::string_view algorithm_id, std::string_view algorithm_version) {
  return Producer{std::string(kOptimizePlacementProducerId), std::string(version), std::string(algorithm_id),
                  std::string(algorithm_version)};
}

struct GridSize {
  std::uint32_t columns = 0;
  std::uint32_t rows = 0;
};

// Every admission check, in its order, on the normalised input.
std::expected<GridSize, Error> check_input(const PhysicalOptimizePlacementInputV1& input) {
  if (input.technology) return std::unexpected(Error::TechnologyNotSupported);
  if (!input.constraints.empty()) return std::unexpected(Error::ConstraintsNotSupported);
  const DbuRectV0& core = input.core;
  if (!(core.x_max > core.x_min && core.y_max > core.y_min) || input.site_width_dbu == 0 ||
      input.row_height_dbu == 0) {
    return std::unexpected(Error::InvalidCoreGrid);
  }
  const std::uint64_t width = static_cast<std::uint64_t>(core.x_max) - static_cast<std::uint64_t>(core.x_min);
  const std::uint64_t height = static_cast<std::uint64_t>(core.y_max) - static_cast<std::uint64_t>(core.y_min);
  if (width % input.site_width_dbu != 0 || height % input.row_height_dbu != 0) {
    return std::unexpected(Error::InvalidCoreGrid);
  }
  const std::uint64_t columns = width / input.site_width_dbu;
  const std::uint64_t rows = height / input.row_height_dbu;
  auto sites = quor_base::num::mul(columns, rows);
  if (!sites) return std::unexpected(Error::ArithmeticOverflow);
  if (*sites > kOptimizePlacementMaxSites) return std::unexpected(Error::GridSiteCountOutOfRange);
  if (input.cells.empty() || input.cells.size() > kOptimizePlacementMaxCells) {
    return std::unexpected(Error::CellCountOutOfRange);
  }
  if (input.nets.empty() || input.nets.size() > kOptimizePlacementMaxNets) {
    return std::unexpected(Error::NetCountOutOfRange);
  }
  if (input.max_candidate_evaluations < 1 || input.max_candidate_evaluations > kOptimizePlacementMaxEvaluations) {
    return std::unexpected(Error::CandidateBudgetOutOfRange);
  }
  // Presence only: the sets' order never reaches the output.
  std::unordered_set<std::string_view> cell_ids;
  cell_ids.reserve(input.cells.size());
  std::uint64_t total_width = 0;
  for (const auto& cell : input.cells) {
    if (!is_placement_identifier(cell.instance_id)) return std::unexpected(Error::InvalidIdentifier);
    if (!cell_ids.insert(cell.instance_id).second) return std::unexpected(Error::DuplicateCellId);
    if (cell.kind == PhysicalOptimizePlacementCellKindV1::Macro) return std::unexpected(Error::UnsupportedCellKind);
    if (cell.height_rows != 1) return std::unexpected(Error::UnsupportedCellHeight);
    if (cell.width_sites < 1 || cell.width_sites > kOptimizePlacementMaxCellWidth || cell.width_sites > columns) {
      return std::unexpected(Error::CellWidthOutOfRange);
    }
    auto sum = quor_base::num::add<std::uint64_t>(total_width, cell.width_sites);
    if (!sum) return std::unexpected(Error::ArithmeticOverflow);
    total_width = *sum;
  }
  if (total_width > *sites) return std::unexpected(Error::InsufficientSiteCapacity);
  std::unordered_set<std::string_view> net_ids;
  net_ids.reserve(input.nets.size());
  for (const auto& net : input.nets) {
    if (!is_placement_identifier(net.net_id)) return std::unexpected(Error::InvalidIdentifier);
    if (!net_ids.insert(net.net_id).second) return std::unexpected(Error::DuplicateNetId);
    if (net.cell_ids[0] == net.cell_ids[1] || !cell_ids.contains(net.cell_ids[0]) ||
        !cell_ids.contains(net.cell_ids[1])) {
      return std::unexpected(Error::InvalidNetEndpoints);
    }
  }
  auto narrow_columns = quor_base::num::narrow<std::uint32_t>(columns);
  auto narrow_rows = quor_base::num::narrow<std::uint32_t>(rows);
  if (!narrow_columns || !narrow_rows) return std::unexpected(Error::ArithmeticOverflow);
  return GridSize{*narrow_columns, *narrow_rows};
}

void normalize(PhysicalOptimizePlacementInputV1& input) {
  std::stable_sort(input.cells.begin(), input.cells.end(),
                   [](const auto& a, const auto& b) { return a.instance_id < b.instance_id; });
  for (auto& net : input.nets) {
    if (net.cell_ids[1] < net.cell_ids[0]) std::swap(net.cell_ids[0], net.cell_ids[1]);
  }
  std::stable_sort(input.nets.begin(), input.nets.end(),
                   [](const auto& a, const auto& b) { return a.net_id < b.net_id; });
}

// The best candidate of a pass.
struct Candidate {
  PhysicalOptimizePlacementMetricsV1 objective;
  std::uint64_t hash = 0;
  std::size_t cell = 0;
  std::uint32_t row = 0;
  std::uint32_t column = 0;
};

bool candidate_less(const Candidate& a, const Candidate& b, const std::vector<WorkingPlacement>& working) {
  if (objective_less(a.objective, b.objective)) return true;
  if (objective_less(b.objective, a.objective)) return false;
  if (a.hash != b.hash) return a.hash < b.hash;
  const std::string& ida = working[a.cell].instance_id;
  const std::string& idb = working[b.cell].instance_id;
  if (ida != idb) return ida < idb;
  if (a.row != b.row) return a.row < b.row;
  return a.column < b.column;
}

}  // namespace

bool objective_less(const PhysicalOptimizePlacementMetricsV1& a, const PhysicalOptimizePlacementMetricsV1& b) {
  auto key = [](const PhysicalOptimizePlacementMetricsV1& m) {
    return std::tuple(m.legality_violation_count, m.overlap_site_count, m.total_hpwl_dbu,
                      m.total_displacement_manhattan_dbu, m.maximum_row_density_ppm);
  };
  return key(a) < key(b);
}

quor_json::Result<PhysicalOptimizePlacementInputV1> PhysicalOptimizePlacementInputV1::read_json(
    quor_base::ByteView bytes) {
  return quor_json::read<PhysicalOptimizePlacementInputV1>(bytes);
}

namespace optimize_placement {

std::uint64_t candidate_tie_hash(std::uint64_t seed, std::string_view instance_id, std::uint32_t column,
                                 std::uint32_t row) {
  quor_base::det::LeBytes key;
  key.raw(instance_id).u32(column).u32(row);
  return quor_base::det::fnv1a64_seeded(key.bytes(), seed);
}

std::expected<PhysicalOptimizePlacementMetricsV1, Error> metrics(const PhysicalOptimizePlacementInputV1& input,
                                                                 const std::vector<WorkingPlacement>& current,
                                                                 const std::vector<WorkingPlacement>& initial,
                                                                 std::uint32_t columns, std::uint32_t rows) {
  PhysicalOptimizePlacementMetricsV1 m;
  // Occupancy and legality: one counter per site, one width sum per row.
  std::vector<std::uint16_t> occupancy(static_cast<std::size_t>(columns) * rows, 0);
  std::vector<std::uint64_t> row_width(rows, 0);
  for (const WorkingPlacement& p : current) {
    const bool inside =
        p.site_row < rows && p.width_sites <= columns && p.site_column <= columns - p.width_sites;
    if (!inside) {
      if (m.legality_violation_count == std::numeric_limits<std::uint32_t>::max()) {
        return std::unexpected(Error::ArithmeticOverflow);
      }
      ++m.legality_violation_count;
      continue;
    }
    auto sum = quor_base::num::add<std::uint64_t>(row_width[p.site_row], p.width_sites);
    if (!sum) return std::unexpected(Error::ArithmeticOverflow);
    row_width[p.site_row] = *sum;
    const std::size_t base = static_cast<std::size_t>(p.site_row) * columns + p.site_column;
    for (std::size_t s = base; s < base + p.width_sites; ++s) {
      if (occupancy[s] == std::numeric_limits<std::uint16_t>::max()) return std::unexpected(Error::ArithmeticOverflow);
      ++occupancy[s];
    }
  }
  std::uint64_t overlap = 0;
  for (std::uint16_t c : occupancy) overlap += c >= 2 ? 1 : 0;

  // Wirelength: the route primitive's total over the nets, derived and
  // re-derived from its own requested input.
  PhysicalTwoPinManhattanRouteInputV0 route_input;
  route_input.grid_bounds = input.core;
  route_input.nets.reserve(input.nets.size());
  for (const auto& net : input.nets) {
    const WorkingPlacement* a = find_placement(current, net.cell_ids[0]);
    const WorkingPlacement* b = find_placement(current, net.cell_ids[1]);
    if (a == nullptr || b == nullptr) return std::unexpected(Error::InvalidNetEndpoints);
    auto source = origin_of(input, *a);
    if (!source) return std::unexpected(source.error());
    auto sink = origin_of(input, *b);
    if (!sink) return std::unexpected(sink.error());
    route_input.nets.push_back({net.net_id, *source, *sink});
  }
  auto route = PhysicalTwoPinManhattanRouteV0::materialize(std::move(route_input));
  if (!route || !route->validate()) return std::unexpected(Error::HpwlRouteFailed);
  m.total_hpwl_dbu = route->total_manhattan_length_dbu;

  // Displacement from the initial placement, paired by position.
  const std::size_t pairs = std::min(current.size(), initial.size());
  for (std::size_t i = 0; i < pairs; ++i) {
    auto now = origin_of(input, current[i]);
    if (!now) return std::unexpected(now.error());
    auto before = origin_of(input, initial[i]);
    if (!before) return std::unexpected(before.error());
    auto d = manhattan(*now, *before);
    if (!d) return std::unexpected(d.error());
    auto total = quor_base::num::add(m.total_displacement_manhattan_dbu, *d);
    if (!total) return std::unexpected(Error::ArithmeticOverflow);
    m.total_displacement_manhattan_dbu = *total;
  }

  // Density of the fullest row, in parts per million of a row's sites.
  std::uint64_t fullest = 0;
  for (std::uint64_t w : row_width) fullest = std::max(fullest, w);
  auto scaled = quor_base::num::mul<std::uint64_t>(fullest, 1000000);
  if (!scaled || columns == 0) return std::unexpected(Error::ArithmeticOverflow);
  auto density = quor_base::num::narrow<std::uint32_t>(*scaled / columns);
  auto overlap32 = quor_base::num::narrow<std::uint32_t>(overlap);
  if (!density || !overlap32) return std::unexpected(Error::ArithmeticOverflow);
  m.maximum_row_density_ppm = *density;
  m.overlap_site_count = *overlap32;
  return m;
}

std::expected<ea::PhysicalSyntheticPlacementLegalizationV0, Error> legalize(
    const ea::PhysicalSyntheticPlacementSeedGridInputV0& grid,
    std::vector<ea::PhysicalSyntheticPlacementLegalizationTargetV0> targets, std::string_view engine_version) {
  auto doc = ea::PhysicalSyntheticPlacementLegalizationV0::derive(
      {grid, std::move(targets)},
      placer_producer<ea::PhysicalPlacementLegalizationProducerV0>(
          engine_version, ea::kPlacementLegalizationAlgorithmId, ea::kPlacementLegalizationAlgorithmVersion));
  if (!doc) return std::unexpected(Error::LegalizationFailed);
  return std::move(*doc);
}

}  // namespace optimize_placement

std::expected<PhysicalOptimizePlacementV1, Error> PhysicalOptimizePlacementV1::derive(
    PhysicalOptimizePlacementInputV1 input, std::string_view engine_version) {
  using optimize_placement::metrics;
  normalize(input);
  auto grid = check_input(input);
  if (!grid) return std::unexpected(grid.error());
  const std::uint32_t columns = grid->columns;
  const std::uint32_t rows = grid->rows;
  const std::string requested_input_sha256 = quor_json::content_sha256(input);

  // Seed placement, then its legalization: the search starts there.
  ea::PhysicalSyntheticPlacementSeedGridInputV0 seed_input;
  seed_input.core = input.core;
  seed_input.site_width_dbu = input.site_width_dbu;
  seed_input.row_height_dbu = input.row_height_dbu;
  seed_input.instances.reserve(input.cells.size());
  for (const auto& cell : input.cells) {
    seed_input.instances.push_back({cell.instance_id, cell.width_sites, cell.height_rows});
  }
  const ea::PhysicalSyntheticPlacementSeedGridInputV0 grid_copy = seed_input;
  auto seed = ea::PhysicalSyntheticPlacementSeedGridV0::derive(
      std::move(seed_input), placer_producer<ea::PhysicalPlacementSeedGridProducerV0>(
                                 engine_version, ea::kPlacementSeedGridAlgorithmId,
                                 ea::kPlacementSeedGridAlgorithmVersion));
  if (!seed) return std::unexpected(Error::SeedGridFailed);
  std::vector<ea::PhysicalSyntheticPlacementLegalizationTargetV0> seed_targets;
  seed_targets.reserve(seed->placements.size());
  for (const auto& p : seed->placements) seed_targets.push_back({p.instance_id, {p.bounds.x_min, p.bounds.y_min}});
  auto initial_legalization = optimize_placement::legalize(grid_copy, std::move(seed_targets), engine_version);
  if (!initial_legalization) return std::unexpected(initial_legalization.error());

  auto width_of = [&](std::string_view id) -> std::optional<std::uint32_t> {
    auto it = std::lower_bound(input.cells.begin(), input.cells.end(), id,
                               [](const auto& c, std::string_view key) { return c.instance_id < key; });
    if (it == input.cells.end() || it->instance_id != id) return std::nullopt;
    return it->width_sites;
  };
  std::vector<WorkingPlacement> working;
  working.reserve(initial_legalization->placements.size());
  for (const auto& p : initial_legalization->placements) {
    auto width = width_of(p.instance_id);
    if (!width) return std::unexpected(Error::LegalizationFailed);
    working.push_back({p.instance_id, *width, p.site_column, p.site_row});
  }
  std::stable_sort(working.begin(), working.end(),
                   [](const auto& a, const auto& b) { return a.instance_id < b.instance_id; });
  const std::vector<WorkingPlacement> initial = working;
  auto initial_metrics = metrics(input, working, initial, columns, rows);
  if (!initial_metrics) return std::unexpected(initial_metrics.error());

  // Best-improvement local search: each pass evaluates every other position
  // of every cell against the objective at the pass's start and applies the
  // single best move; a cell's present position costs no evaluation.
  PhysicalOptimizePlacementMetricsV1 current = *initial_metrics;
  const std::uint32_t budget = input.max_candidate_evaluations;
  std::uint32_t evaluations = 0;
  std::uint32_t accepted = 0;
  for (;;) {
    std::optional<Candidate> best;
    for (std::size_t c = 0; c < working.size() && evaluations < budget; ++c) {
      WorkingPlacement& cell = working[c];
      const std::uint32_t home_column = cell.site_column;
      const std::uint32_t home_row = cell.site_row;
      for (std::uint32_t r = 0; r < rows && evaluations < budget; ++r) {
        for (std::uint32_t x = 0; x + cell.width_sites <= columns; ++x) {
          if (evaluations >= budget) break;
          if (x == home_column && r == home_row) continue;
          cell.site_column = x;
          cell.site_row = r;
          auto m = metrics(input, working, initial, columns, rows);
          ++evaluations;
          cell.site_column = home_column;
          cell.site_row = home_row;
          if (!m) return std::unexpected(m.error());
          if (!objective_less(*m, current)) continue;
          Candidate candidate{*m, optimize_placement::candidate_tie_hash(input.deterministic_seed, cell.instance_id, x, r),
                              c, r, x};
          if (!best || candidate_less(candidate, *best, working)) best = candidate;
        }
      }
    }
    if (!best) break;
    working[best->cell].site_column = best->column;
    working[best->cell].site_row = best->row;
    current = best->objective;
    ++accepted;
    if (evaluations >= budget) break;
  }

  // The final legalization must confirm the searched placement unchanged.
  std::vector<ea::PhysicalSyntheticPlacementLegalizationTargetV0> final_targets;
  final_targets.reserve(working.size());
  for (const WorkingPlacement& p : working) {
    auto origin = origin_of(input, p);
    if (!origin) return std::unexpected(origin.error());
    final_targets.push_back({p.instance_id, *origin});
  }
  auto final_legalization = optimize_placement::legalize(grid_copy, std::move(final_targets), engine_version);
  if (!final_legalization) return std::unexpected(final_legalization.error());
  if (final_legalization->placements.size() != working.size()) return std::unexpected(Error::LegalizationFailed);
  for (std::size_t i = 0; i < working.size(); ++i) {
    const auto& legal = final_legalization->placements[i];
    if (legal.instance_id != working[i].instance_id || legal.site_column != working[i].site_column ||
        legal.site_row != working[i].site_row) {
      return std::unexpected(Error::LegalizationFailed);
    }
  }
  auto final_metrics = metrics(input, working, initial, columns, rows);
  if (!final_metrics) return std::unexpected(final_metrics.error());

  PhysicalOptimizePlacementV1 doc;
  doc.placements.reserve(working.size());
  for (std::size_t i = 0; i < working.size(); ++i) {
    auto before = origin_of(input, initial[i]);
    if (!before) return std::unexpected(before.error());
    auto after = origin_of(input, working[i]);
    if (!after) return std::unexpected(after.error());
    auto x_max = offset(after->x, working[i].width_sites, input.site_width_dbu);
    if (!x_max) return std::unexpected(x_max.error());
    auto y_max = offset(after->y, 1, input.row_height_dbu);
    if (!y_max) return std::unexpected(y_max.error());
    auto moved = manhattan(*after, *before);
    if (!moved) return std::unexpected(moved.error());
    doc.placements.push_back({working[i].instance_id, *before, *after, {after->x, after->y, *x_max, *y_max}, *moved});
  }

  auto seed_sha = seed->content_sha256();
  auto initial_sha = initial_legalization->content_sha256();
  auto final_sha = final_legalization->content_sha256();
  if (!seed_sha || !initial_sha || !final_sha) return std::unexpected(Error::Serialization);

  doc.schema = kOptimizePlacementSchema;
  doc.algorithm_id = kOptimizePlacementAlgorithmId;
  doc.algorithm_version = kOptimizePlacementAlgorithmVersion;
  doc.scope = kOptimizePlacementScope;
  doc.objective_order = {"legality_violation_count", "overlap_site_count", "total_hpwl_dbu",
                         "total_displacement_manhattan_dbu", "maximum_row_density_ppm"};
  doc.authority = {};
  doc.requested_input_sha256 = requested_input_sha256;
  doc.input = std::move(input);
  doc.initial_metrics = *initial_metrics;
  doc.final_metrics = *final_metrics;
  doc.candidate_evaluations = evaluations;
  doc.accepted_moves = accepted;
  doc.termination_reason = evaluations < budget ? kLocalOptimum : kBudgetExhausted;
  auto& p = doc.provenance;
  p.engine = kEngine;
  p.engine_version = engine_version;
  p.implementation = kImplementation;
  p.deterministic = true;
  p.network_used = false;
  p.external_process_used = false;
  p.seed_grid_schema = seed->schema;
  p.seed_grid_content_sha256 = std::move(*seed_sha);
  p.legalizer_schema = initial_legalization->schema;
  p.initial_legalization_content_sha256 = std::move(*initial_sha);
  p.final_legalization_content_sha256 = std::move(*final_sha);
  p.hpwl_route_primitive_schema = kTwoPinManhattanRouteSchema;
  p.hpwl_terminal_model = kOptimizePlacementTerminalModel;
  return doc;
}

std::expected<std::string, Error> PhysicalOptimizePlacementV1::canonical_json_bytes() const {
  return quor_json::to_compact(*this);
}

std::expected<HandlerDocument, HandlerFailure> run_optimize_placement_cli(quor_base::ByteView input) {
  auto request = read_handler_input<PhysicalOptimizePlacementInputV1>(input);
  if (!request) return std::unexpected(request.error());
  auto doc = PhysicalOptimizePlacementV1::derive(std::move(*request), kOptimizerRunnerVersion);
  if (!doc) return std::unexpected(HandlerFailure::Failed);
  auto bytes = doc->canonical_json_bytes();
  if (!bytes) return std::unexpected(HandlerFailure::Failed);
  return HandlerDocument{std::move(*bytes), true};
}

}  // namespace quor_physical_local_runner
