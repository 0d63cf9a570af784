#include "physical_local_runner/command_handlers.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "physical_local_runner/cli_capabilities.hpp"
#include "physical_local_runner/operation/dispatcher.hpp"
#include "physical_local_runner/tests/fd_fixture.hpp"

namespace pr = quor_physical_local_runner;
using E = pr::PhysicalLocalRunnerError;
using pr::HandlerDocument;
using pr::HandlerFailure;
using pr::HandlerGroup;
using pr::testing::MemoryFile;

namespace {

// Stand-in computations: the input's first byte picks the outcome.
std::expected<HandlerDocument, HandlerFailure> scripted(quor_base::ByteView in) {
  if (in.starts_with("unroutable")) return HandlerDocument{R"({"routed":false})", false};
  if (in.starts_with("overflow")) return std::unexpected(HandlerFailure::ArithmeticOverflow);
  if (in.starts_with("limit")) return std::unexpected(HandlerFailure::LimitExceeded);
  if (in.starts_with("baseline")) return std::unexpected(HandlerFailure::BaselineUnroutable);
  if (in.starts_with("mismatch")) return std::unexpected(HandlerFailure::RouteMismatch);
  if (in.starts_with("noncanonical")) return std::unexpected(HandlerFailure::NonCanonicalMaterialization);
  if (in.starts_with("{")) return HandlerDocument{R"({"routed":true})", true};
  return std::unexpected(HandlerFailure::Unreadable);
}

constexpr pr::CommandHandlerRow kProduct{"pdn-stripe-plan", HandlerGroup::Product, E::Usage, nullptr, &scripted};
constexpr pr::CommandHandlerRow kRoute{"two-pin-obstacle-route", HandlerGroup::ProductRoute,
                                       E::TwoPinObstacleRouteUnroutable, nullptr, &scripted};
constexpr pr::CommandHandlerRow kVerdict{"multi-net-obstacle-route-verify", HandlerGroup::Verdict,
                                         E::MultiNetObstacleRouteVerifyMismatch, nullptr, &scripted};
constexpr pr::CommandHandlerRow kManhattan{"two-pin-manhattan-route-verify", HandlerGroup::Verdict,
                                           E::TwoPinManhattanRouteVerifyMismatch, nullptr, &scripted};
constexpr pr::CommandHandlerRow kMetrics{"multi-net-route-metrics", HandlerGroup::Metrics,
                                         E::MultiNetRouteMetricsRouteMismatch, nullptr, &scripted};
constexpr pr::CommandHandlerRow kPipeline{"placement-pipeline-analyze", HandlerGroup::PlacementCheck, E::Usage,
                                          nullptr, &scripted};

}  // namespace

TEST(CommandRegistry, HasOneRowPerCommandWordWithItsCapability) {
  std::set<std::string_view> words;
  std::size_t product = 0;
  for (const pr::CommandHandlerRow& row : pr::command_handlers()) {
    SCOPED_TRACE(std::string(row.word));
    EXPECT_TRUE(words.insert(row.word).second);
    EXPECT_NE(pr::find_cli_command(row.word), nullptr);
    const bool is_product = row.group == HandlerGroup::Product || row.group == HandlerGroup::ProductRoute;
    if (is_product) ++product;
    // Exactly the product commands carry an execution-semantics statement.
    EXPECT_EQ(pr::operation::command_product_semantics(row.word).has_value(), is_product);
    if (row.group == HandlerGroup::ProductRoute) {
      EXPECT_EQ(pr::exit_code(row.family), 5);
      EXPECT_EQ(pr::exit_code(static_cast<E>(static_cast<int>(row.family) + 3)), 2);
    }
  }
  EXPECT_EQ(words.size(), 34u);
  EXPECT_EQ(product, 21u);
  EXPECT_EQ(pr::find_command_handler("execute"), nullptr);
}

TEST(CommandHandlers, MapComputationFailuresByGroup) {
  struct Case {
    const char* name;
    const pr::CommandHandlerRow* row;
    HandlerFailure failure;
    E expected;
  };
  const std::vector<Case> cases = {
      {"general: unreadable record", &kProduct, HandlerFailure::Unreadable, E::InvalidJson},
      {"general: any algorithm failure", &kProduct, HandlerFailure::LimitExceeded, E::InvalidJob},
      {"route: unreadable record", &kRoute, HandlerFailure::Unreadable, E::TwoPinObstacleRouteInvalidContract},
      {"route: overflow is bad input", &kRoute, HandlerFailure::ArithmeticOverflow,
       E::TwoPinObstacleRouteInvalidContract},
      {"route: limit", &kRoute, HandlerFailure::LimitExceeded, E::TwoPinObstacleRouteLimit},
      {"route: baseline", &kRoute, HandlerFailure::BaselineUnroutable, E::TwoPinObstacleRouteUnroutable},
      {"route: non-canonical", &kRoute, HandlerFailure::NonCanonicalMaterialization, E::TwoPinObstacleRouteInternal},
      {"route: serialisation", &kRoute, HandlerFailure::Serialization, E::TwoPinObstacleRouteInternal},
      {"manhattan: serialisation", &kManhattan, HandlerFailure::Serialization,
       E::TwoPinManhattanRouteVerifyInternalIo},
      {"metrics: route mismatch", &kMetrics, HandlerFailure::RouteMismatch, E::MultiNetRouteMetricsRouteMismatch},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(pr::handler_failure_category(*c.row, c.failure), c.expected);
  }
}

TEST(CommandHandlers, GeneralHandlersReadUnderThePublishedBound) {
  std::string out;
  std::string at_limit = "{" + std::string(65535 - 1, ' ') + "}";
  ASSERT_EQ(at_limit.size(), 65536u);
  ASSERT_TRUE(pr::run_product_handler(kProduct, at_limit, out));
  EXPECT_EQ(out, "{\"routed\":true}\n");
  out.clear();
  EXPECT_EQ(pr::run_product_handler(kProduct, at_limit + " ", out).error(), E::InputTooLarge);
  EXPECT_EQ(pr::run_product_handler(kProduct, " \t\n\f\r", out).error(), E::EmptyInput);
  EXPECT_EQ(pr::run_product_handler(kProduct, "\v", out).error(), E::InvalidJson);
  EXPECT_EQ(pr::run_product_handler(kProduct, "limit", out).error(), E::InvalidJob);
  EXPECT_EQ(out, "");
}

TEST(CommandHandlers, RouteHandlersUseTheirOwnCategories) {
  std::string out;
  EXPECT_EQ(pr::run_product_handler(kRoute, "  \n", out).error(), E::TwoPinObstacleRouteInvalidContract);
  EXPECT_EQ(pr::run_product_handler(kRoute, std::string(131073, '{'), out).error(), E::TwoPinObstacleRouteLimit);
  EXPECT_EQ(out, "");
  ASSERT_TRUE(pr::run_product_handler(kRoute, std::string(131072, '{'), out));
  EXPECT_EQ(out, "{\"routed\":true}\n");
  out.clear();
  // An unroutable answer keeps its finished document beside the category.
  EXPECT_EQ(pr::run_product_handler(kRoute, "unroutable", out).error(), E::TwoPinObstacleRouteUnroutable);
  EXPECT_EQ(out, "{\"routed\":false}\n");
}

TEST(DirectCommands, VerdictsPrintTheirDocumentEvenOnAMismatch) {
  struct Case {
    const char* name;
    const pr::CommandHandlerRow* row;
    std::string input;
    std::string printed;
    std::optional<E> error;
  };
  const std::vector<Case> cases = {
      {"claim holds", &kVerdict, "{}", "{\"routed\":true}\n", std::nullopt},
      {"claim fails", &kVerdict, "unroutable", "{\"routed\":false}\n", E::MultiNetObstacleRouteVerifyMismatch},
      {"empty input is unreadable", &kVerdict, "", "", E::MultiNetObstacleRouteVerifyInvalidContract},
      {"one byte over the bound", &kVerdict, std::string(131073, '{'), "", E::MultiNetObstacleRouteVerifyLimit},
      {"manhattan bound", &kManhattan, std::string(524288, '{'), "{\"routed\":true}\n", std::nullopt},
      {"manhattan over its bound", &kManhattan, std::string(524289, '{'), "",
       E::TwoPinManhattanRouteVerifySizeLimit},
      {"metrics mismatch prints nothing", &kMetrics, "mismatch", "", E::MultiNetRouteMetricsRouteMismatch},
      {"pipeline blank input", &kPipeline, "\n\n", "", E::EmptyInput},
      {"pipeline unreadable", &kPipeline, "x", "", E::InvalidJson},
      {"pipeline analysis", &kPipeline, "{}", "{\"routed\":true}\n", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFile in(c.input), out;
    auto r = pr::run_direct_command(*c.row, in.fd(), out.fd());
    EXPECT_EQ(out.contents(), c.printed);
    if (c.error) {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error(), *c.error);
    } else {
      EXPECT_TRUE(r);
    }
  }
}

TEST(DirectCommands, AWriteFailureIsTheFamilysInternalCategory) {
  MemoryFile in("{}");
  int pipes[2];
  ASSERT_EQ(::pipe(pipes), 0);
  ::close(pipes[0]);
  EXPECT_EQ(pr::run_direct_command(kVerdict, in.fd(), pipes[1]).error(), E::MultiNetObstacleRouteVerifyInternal);
  ::close(pipes[1]);
}
