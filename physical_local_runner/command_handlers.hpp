#pragma once
// Handlers of the 21 typed product commands and the 13 direct verification
// and analysis commands, and the shells that run them.
//
// A command's computation is one function of the uniform shape
//
//     std::expected<HandlerDocument, HandlerFailure> compute(quor_base::ByteView input);
//
// It receives the input bytes (already bounded by the shell), reads its typed
// input record strictly (read_handler_input<T> does it and reports
// Unreadable), runs the algorithm, encodes the document with its
// canonical_json_bytes (no trailing LF) and returns it with its verdict. The
// shell of the command's group does all reading limits, the mapping of
// failures to runner categories, the line feed and the printing. Where the
// rows live and how to add one: command_handler_table.cpp.
#include <array>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "base/bytes.hpp"
#include "base/json/json.hpp"
#include "physical_local_runner/runner_error.hpp"

namespace quor_physical_local_runner {

// How a command reads its input and reports its failures.
enum class HandlerGroup : std::uint8_t {
  // Product commands on the general job-input categories: the input under
  // the command's bound (input_too_large, empty_input), an unreadable record
  // is invalid_json, every other failure invalid_job.
  Product,
  // Product route commands on their own four categories: at most 131072
  // bytes (else _limit), no blank test, an unreadable record is
  // _invalid_contract; a false verdict (the success flag) ends with the
  // exit-5 category after the document was finished.
  ProductRoute,
  // Direct verifiers on their own four categories, read like ProductRoute
  // under their published bound; the document is always printed, and a false
  // verdict then ends with the mismatch category.
  Verdict,
  // The direct metrics command: like Verdict, but a route mismatch is a
  // failure of the computation and prints nothing.
  Metrics,
  // The two direct placement pipeline commands, on the general categories
  // like Product.
  PlacementCheck,
};

// Why a computation produced no document. The shells map each kind by group.
enum class HandlerFailure : std::uint8_t {
  Unreadable,                   // the bytes are not the command's typed input record
  InvalidContract,
  LimitExceeded,
  BaselineUnroutable,           // improvement commands: the baseline route is unroutable
  RouteMismatch,                // metrics: the claim is not an exact successful route
  ArithmeticOverflow,
  NonCanonicalMaterialization,
  Serialization,
  Failed,                       // any other failure; the general groups drop the kind anyway
};

// A finished document: its canonical bytes without a line feed, and its
// verdict (the success flag of a route, the verdict of a verification; true
// where the document has none).
struct HandlerDocument {
  std::string bytes;
  bool verdict = true;
};

using HandlerCompute = std::expected<HandlerDocument, HandlerFailure> (*)(quor_base::ByteView input);
// Reads a product command's typed input record strictly and writes it again
// compactly, members in declaration order.
using InputRewrite = std::expected<std::string, quor_json::ReadError> (*)(quor_base::ByteView input);

struct CommandHandlerRow {
  std::string_view word;
  HandlerGroup group;
  // The exit-5 category of the command's own four (unroutable, mismatch or
  // route mismatch; the other three follow it in the error table). Usage for
  // the general groups.
  PhysicalLocalRunnerError family;
  // Product commands: the typed input record, or nullptr while it is not
  // built (the command then answers "not available in this build yet").
  InputRewrite rewrite_input;
  // The computation, or nullptr while it is not built (product commands then
  // fail in the dispatcher as not exposed, direct commands are not
  // available).
  HandlerCompute compute;
};

// Group B reads at most this many bytes, whatever the command.
inline constexpr std::uint64_t kProductRouteInputLimit = 131072;

// The registry, in the order of the command table of the CLI capabilities.
[[nodiscard]] std::span<const CommandHandlerRow> command_handlers();
// The row of `word`, or nullptr.
[[nodiscard]] const CommandHandlerRow* find_command_handler(std::string_view word);

// Reads the typed input record of a computation strictly; any failure is
// Unreadable.
template <class Input>
std::expected<Input, HandlerFailure> read_handler_input(quor_base::ByteView input) {
  auto record = quor_json::read<Input>(input);
  if (!record) return std::unexpected(HandlerFailure::Unreadable);
  return std::move(*record);
}

// An InputRewrite for a record type.
template <class Input>
std::expected<std::string, quor_json::ReadError> rewrite_handler_input(quor_base::ByteView input) {
  auto record = quor_json::read<Input>(input);
  if (!record) return std::unexpected(std::move(record.error()));
  return quor_json::to_compact(*record);
}

// The runner category a failure of the row's computation becomes.
[[nodiscard]] PhysicalLocalRunnerError handler_failure_category(const CommandHandlerRow& row, HandlerFailure failure);

// The in-process handler of a product command (the dispatcher calls it):
// reads `input` under the command's bound, runs the computation and appends
// the document and one LF to `output`. On the unroutable outcome of a route
// command the finished document stays in `output` beside the error; on every
// other failure `output` is untouched.
[[nodiscard]] std::expected<void, PhysicalLocalRunnerError> run_product_handler(const CommandHandlerRow& row,
                                                                                quor_base::ByteView input,
                                                                                std::string& output);

// A direct command on standard input and output. The document of a
// verification is printed before a mismatch is reported.
[[nodiscard]] std::expected<void, PhysicalLocalRunnerError> run_direct_command(const CommandHandlerRow& row, int in,
                                                                               int out);

// The producer record the synthetic placement handlers pass to their
// algorithms, and the version text the optimisers receive.
inline constexpr std::string_view kProducerId = "quor_physical_local_runner";
inline constexpr std::string_view kProducerVersion = "0.1.0";
inline constexpr std::string_view kProducerAlgorithmVersion = "0";
inline constexpr std::string_view kOptimizerRunnerVersion = "0.1.0";
namespace algorithm_id {
inline constexpr std::string_view kPdnStripePlan = "bounded_alternating_core_stripes";
inline constexpr std::string_view kPlacementSeedGrid = "bounded_center_out_grid_placement_seed";
inline constexpr std::string_view kPlacementLegalize = "bounded_minimum_displacement_grid_legalization";
inline constexpr std::string_view kPlacementPipeline = "seed_grid_then_seed_target_legalization";
inline constexpr std::string_view kSingleClockTree = "bounded_nearest_pair_manhattan_clock_tree";
}  // namespace algorithm_id

}  // namespace quor_physical_local_runner
