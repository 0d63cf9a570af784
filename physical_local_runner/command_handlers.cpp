#include "physical_local_runner/command_handlers.hpp"

#include "base/err/error.hpp"
#include "base/io/io.hpp"
#include "physical_local_runner/bounded_io.hpp"
#include "physical_local_runner/cli_capabilities.hpp"

namespace quor_physical_local_runner {

namespace {

using E = PhysicalLocalRunnerError;

// The four categories of a family stand in the error table in the order
// exit 5, 3, 4, 2.
enum class FamilyOffset : std::uint8_t { Exit5, InvalidContract, Limit, Internal };

E family_category(const CommandHandlerRow& row, FamilyOffset offset) {
  return static_cast<E>(static_cast<std::uint8_t>(row.family) + static_cast<std::uint8_t>(offset));
}

bool general_group(HandlerGroup g) { return g == HandlerGroup::Product || g == HandlerGroup::PlacementCheck; }

std::uint64_t published_limit(const CommandHandlerRow& row) {
  const CliCommandRow* cap = find_cli_command(row.word);
  if (cap == nullptr) quor_base::internal_fault("every handler row has its command capability");
  return cap->max_input_bytes;
}

}  // namespace

const CommandHandlerRow* find_command_handler(std::string_view word) {
  for (const CommandHandlerRow& row : command_handlers()) {
    if (row.word == word) return &row;
  }
  return nullptr;
}

E handler_failure_category(const CommandHandlerRow& row, HandlerFailure failure) {
  if (general_group(row.group)) return failure == HandlerFailure::Unreadable ? E::InvalidJson : E::InvalidJob;
  switch (failure) {
    case HandlerFailure::Unreadable:
    case HandlerFailure::InvalidContract:
    case HandlerFailure::ArithmeticOverflow:  // an overflow is bad input, not an internal fault
      return family_category(row, FamilyOffset::InvalidContract);
    case HandlerFailure::LimitExceeded: return family_category(row, FamilyOffset::Limit);
    case HandlerFailure::BaselineUnroutable:
    case HandlerFailure::RouteMismatch: return family_category(row, FamilyOffset::Exit5);
    case HandlerFailure::NonCanonicalMaterialization:
    case HandlerFailure::Serialization:
    case HandlerFailure::Failed: return family_category(row, FamilyOffset::Internal);
  }
  return family_category(row, FamilyOffset::Internal);
}

std::expected<void, E> run_product_handler(const CommandHandlerRow& row, quor_base::ByteView input,
                                           std::string& output) {
  if (row.compute == nullptr) quor_base::internal_fault("a product handler runs only with its computation");
  switch (row.group) {
    case HandlerGroup::Product: {
      if (auto ok = check_bounded(input, published_limit(row)); !ok) return std::unexpected(ok.error());
      auto doc = row.compute(input);
      if (!doc) return std::unexpected(handler_failure_category(row, doc.error()));
      output.append(doc->bytes);
      output.push_back('\n');
      return {};
    }
    case HandlerGroup::ProductRoute: {
      // No blank test: blank input fails as an unreadable record.
      if (input.size() > kProductRouteInputLimit) return std::unexpected(family_category(row, FamilyOffset::Limit));
      auto doc = row.compute(input);
      if (!doc) return std::unexpected(handler_failure_category(row, doc.error()));
      output.append(doc->bytes);
      output.push_back('\n');
      if (!doc->verdict) return std::unexpected(family_category(row, FamilyOffset::Exit5));
      return {};
    }
    case HandlerGroup::Verdict:
    case HandlerGroup::Metrics:
    case HandlerGroup::PlacementCheck: break;
  }
  quor_base::internal_fault("a direct command runs only on the command line");
}

std::expected<void, E> run_direct_command(const CommandHandlerRow& row, int in, int out) {
  if (row.compute == nullptr) quor_base::internal_fault("a direct command runs only with its computation");
  const std::uint64_t limit = published_limit(row);
  if (row.group == HandlerGroup::PlacementCheck) {
    auto input = read_bounded(in, limit);
    if (!input) return std::unexpected(input.error());
    auto doc = row.compute(*input);
    if (!doc) return std::unexpected(handler_failure_category(row, doc.error()));
    return write_json_line(out, doc->bytes);
  }
  if (row.group != HandlerGroup::Verdict && row.group != HandlerGroup::Metrics) {
    quor_base::internal_fault("product commands run through the dispatcher");
  }
  // Read to the end, at most one byte past the limit; empty input gets no
  // test of its own and fails as an unreadable record.
  auto input = quor_base::io::read_fd_bounded(in, limit);
  if (!input) {
    return std::unexpected(family_category(
        row, input.error().fault == quor_base::io::ReadFault::TooLarge ? FamilyOffset::Limit : FamilyOffset::Internal));
  }
  auto doc = row.compute(*input);
  if (!doc) return std::unexpected(handler_failure_category(row, doc.error()));
  if (!quor_base::io::write_all(out, doc->bytes) || !quor_base::io::write_all(out, "\n")) {
    return std::unexpected(family_category(row, FamilyOffset::Internal));
  }
  if (row.group == HandlerGroup::Verdict && !doc->verdict) {
    return std::unexpected(family_category(row, FamilyOffset::Exit5));
  }
  return {};
}

}  // namespace quor_physical_local_runner
