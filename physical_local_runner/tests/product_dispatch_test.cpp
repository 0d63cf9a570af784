#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "physical_local_runner/command_handlers.hpp"
#include "physical_local_runner/operation/dispatcher.hpp"
#include "physical_local_runner/single_clock_tree_input.hpp"
#include "physical_local_runner/tests/fd_fixture.hpp"

namespace pr = quor_physical_local_runner;
namespace op = quor_physical_local_runner::operation;
using E = pr::PhysicalLocalRunnerError;
using pr::HandlerDocument;
using pr::HandlerFailure;
using pr::HandlerGroup;
using pr::testing::MemoryFile;

namespace {

// A stand-in for a typed input record whose members are not in key order.
struct GridInput {
  std::uint64_t zeta = 0;
  std::uint64_t alpha = 0;
};

// Prints a document with unsorted keys and a non-ASCII string.
std::expected<HandlerDocument, HandlerFailure> unsorted(quor_base::ByteView in) {
  if (in.find("999") != std::string_view::npos) return std::unexpected(HandlerFailure::LimitExceeded);
  return HandlerDocument{R"({"schema":"s","b":[{"z":1,"a":2}],"a":"é"})", true};
}
std::expected<HandlerDocument, HandlerFailure> not_json(quor_base::ByteView) {
  return HandlerDocument{"{\"a\":1} trailing", true};
}
std::expected<HandlerDocument, HandlerFailure> unroutable(quor_base::ByteView) {
  return HandlerDocument{R"({"routed":false,"net":"n1"})", false};
}

constexpr std::array<pr::CommandHandlerRow, 4> kRows{{
    {"placement-seed-grid", HandlerGroup::Product, E::Usage, &pr::rewrite_handler_input<GridInput>, &unsorted},
    {"placement-pipeline-manifest", HandlerGroup::Product, E::Usage, &pr::rewrite_handler_input<GridInput>,
     &unsorted},
    {"placement-pipeline-run", HandlerGroup::Product, E::Usage, &pr::rewrite_handler_input<GridInput>, &unsorted},
    {"two-pin-obstacle-route", HandlerGroup::ProductRoute, E::TwoPinObstacleRouteUnroutable,
     &pr::rewrite_handler_input<GridInput>, &unroutable},
}};

op::PhysicalCommandRequestV1 request(std::string word, std::string input) {
  return op::physical_command_request_v1({std::move(word), std::move(input)});
}

E failure_of(const std::expected<op::CommandDispatch, op::PhysicalOperationError>& r) {
  return op::into_runner_error(r.error());
}

}  // namespace

template <>
struct quor_json::Describe<GridInput> {
  static constexpr auto json =
      record<GridInput>("GridInput", field<&GridInput::zeta>("zeta"), field<&GridInput::alpha>("alpha"));
};

TEST(ProductDispatch, RequestIdentityFollowsTheRecordNotItsKeyOrder) {
  auto a = pr::rewrite_handler_input<GridInput>(R"({"alpha":2,"zeta":1})");
  auto b = pr::rewrite_handler_input<GridInput>(" {\"zeta\":1,\n\"alpha\":2} ");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(*a, R"({"zeta":1,"alpha":2})");
  auto ra = op::execute_command_v1_inner(request("placement-seed-grid", *a), kRows);
  auto rb = op::execute_command_v1_inner(request("placement-seed-grid", *b), kRows);
  ASSERT_TRUE(ra && rb);
  EXPECT_EQ(ra->result.provenance.request_sha256,
            op::sha256_hex(R"({"schema":"tessavirn.physical.command-request.v1","version":1,)"
                           R"("request":{"command":"placement-seed-grid","input":{"zeta":1,"alpha":2}}})"));
  EXPECT_EQ(ra->result.provenance.request_sha256, rb->result.provenance.request_sha256);
  EXPECT_EQ(op::result_canonical_bytes(ra->result), op::result_canonical_bytes(rb->result));
}

TEST(ProductDispatch, OneInputUnderThreeCommandsGivesThreeOperations) {
  const std::string input = R"({"zeta":1,"alpha":2})";
  std::set<std::string> operation_ids, schemas, requests, input_schemas;
  for (const char* word : {"placement-seed-grid", "placement-pipeline-manifest", "placement-pipeline-run"}) {
    SCOPED_TRACE(word);
    auto r = op::execute_command_v1_inner(request(word, input), kRows);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->result.operation_id, std::string("tessavirn.physical.cli.") + word + ".v1");
    EXPECT_EQ(r->result.provenance.operation_id, r->result.operation_id);
    operation_ids.insert(r->result.operation_id);
    schemas.insert(r->result.artifact.artifact_schema);
    requests.insert(r->result.provenance.request_sha256);
    input_schemas.insert(r->result.input_schema);
  }
  EXPECT_EQ(operation_ids.size(), 3u);
  EXPECT_EQ(schemas.size(), 3u);
  EXPECT_EQ(requests.size(), 3u);
  EXPECT_EQ(input_schemas, std::set<std::string>{"tessavirn.physical.cli.placement-seed-grid.input.v0"});
}

TEST(ProductDispatch, TheArtifactIsTheKeySortedPayload) {
  auto r = op::execute_command_v1_inner(request("placement-seed-grid", R"({"zeta":1,"alpha":2})"), kRows);
  ASSERT_TRUE(r);
  // The handler's own bytes travel unchanged; the identity covers the sorted form.
  EXPECT_EQ(r->output, "{\"schema\":\"s\",\"b\":[{\"z\":1,\"a\":2}],\"a\":\"é\"}\n");
  const std::string sorted = R"({"a":"é","b":[{"a":2,"z":1}],"schema":"s"})";
  const op::PhysicalCommandArtifactV1& a = r->result.artifact;
  EXPECT_EQ(a.size_bytes, sorted.size());
  EXPECT_EQ(a.content_sha256, op::sha256_hex(sorted));
  EXPECT_NE(a.content_sha256, op::sha256_hex(r->output.substr(0, r->output.size() - 1)));
  EXPECT_EQ(a.artifact_id, "physical-command:placement-seed-grid:" + a.content_sha256);
  EXPECT_EQ(a.artifact_schema, "physical-synthetic-placement-seed-grid.v0");
  EXPECT_EQ(a.media_type, "application/json");
  EXPECT_EQ(a.execution_semantics,
            "Bounded synthetic seed-grid construction; this is not optimizing placement.");
  const std::string bytes = op::result_canonical_bytes(r->result);
  EXPECT_NE(bytes.find(R"("payload":{"a":"é","b":[{"a":2,"z":1}],"schema":"s"}},"provenance":{)"
                       R"("contractVersion":1,"engine":"physical","engineVersion":"0.1.0",)"
                       R"("implementation":"quor_physical_local_runner::operation::execute_command_v1",)"),
            std::string::npos);
  EXPECT_TRUE(bytes.ends_with(R"("deterministic":true,"workspaceReadUsed":false,"networkUsed":false,)"
                              R"("externalProcessUsed":false,"optimizationAuthority":false,"signoffAuthority":false}})"));
  // Two dispatches of one request are byte-identical.
  auto again = op::execute_command_v1_inner(request("placement-seed-grid", R"({"zeta":1,"alpha":2})"), kRows);
  EXPECT_EQ(op::result_canonical_bytes(again->result), bytes);
}

TEST(ProductDispatch, RefusesRequestsOutsideTheContract) {
  const std::string input = R"({"zeta":1,"alpha":2})";
  auto wrong_schema = request("placement-seed-grid", input);
  wrong_schema.schema = "tessavirn.physical.command-request.V1";
  auto r = op::execute_command_v1_inner(wrong_schema, kRows);
  ASSERT_TRUE(std::holds_alternative<op::SchemaMismatch>(r.error()));
  EXPECT_EQ(failure_of(r), E::InvalidJob);

  auto wrong_version = request("placement-seed-grid", input);
  wrong_version.version = 2;
  r = op::execute_command_v1_inner(wrong_version, kRows);
  ASSERT_TRUE(std::holds_alternative<op::UnsupportedVersion>(r.error()));
  EXPECT_EQ(std::get<op::UnsupportedVersion>(r.error()).found, 2u);

  struct Case {
    const char* name;
    std::string word;
    std::string input;
    std::string_view text;
  };
  const std::vector<Case> cases = {
      {"no capability", "execute", input, op::contract::kCapabilityMissing},
      {"direct command", "two-pin-obstacle-route-verify", input, op::contract::kNotExposed},
      {"no handler", "pdn-stripe-plan", input, op::contract::kNotExposed},
      {"input over the bound", "placement-seed-grid", R"({"zeta":1,"alpha":)" + std::string(65536, '1') + "}",
       op::contract::kInputTooLarge},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    r = op::execute_command_v1_inner(request(c.word, c.input), kRows);
    ASSERT_FALSE(r);
    ASSERT_TRUE(std::holds_alternative<op::Contract>(r.error()));
    EXPECT_EQ(std::get<op::Contract>(r.error()).text, c.text);
    EXPECT_EQ(failure_of(r), E::InvalidJob);
  }
}

TEST(ProductDispatch, HandlerFailuresKeepTheirCategory) {
  auto r = op::execute_command_v1_inner(request("placement-seed-grid", R"({"zeta":999,"alpha":2})"), kRows);
  EXPECT_EQ(failure_of(r), E::InvalidJob);
  r = op::execute_command_v1_inner(request("two-pin-obstacle-route", R"({"zeta":1,"alpha":2})"), kRows);
  ASSERT_FALSE(r);
  EXPECT_EQ(failure_of(r), E::TwoPinObstacleRouteUnroutable);
  EXPECT_EQ(std::get<op::Runner>(r.error()).document, "{\"routed\":false,\"net\":\"n1\"}\n");
  const pr::CommandHandlerRow bad{"placement-seed-grid", HandlerGroup::Product, E::Usage,
                                  &pr::rewrite_handler_input<GridInput>, &not_json};
  r = op::execute_command_v1_inner(request("placement-seed-grid", R"({"zeta":1,"alpha":2})"),
                                   std::span<const pr::CommandHandlerRow>(&bad, 1));
  ASSERT_TRUE(std::holds_alternative<op::Json>(r.error()));
  EXPECT_EQ(failure_of(r), E::OutputIo);
}

TEST(ProductCommandLine, PrintsTheHandlersBytesOrNothing) {
  struct Case {
    const char* name;
    const pr::CommandHandlerRow* row;
    std::string input;
    std::string printed;
    std::optional<E> error;
  };
  const std::string pretty = "{\"zeta\": 1,\n" + std::string(65536, ' ') + "\"alpha\": 2}";
  ASSERT_GT(pretty.size(), 65536u);
  const std::vector<Case> cases = {
      {"document", &kRows[0], R"({"alpha":2,"zeta":1})", "{\"schema\":\"s\",\"b\":[{\"z\":1,\"a\":2}],\"a\":\"é\"}\n",
       std::nullopt},
      {"blank", &kRows[0], " \n", "", E::EmptyInput},
      {"extra key", &kRows[0], R"({"alpha":2,"zeta":1,"schema":"x"})", "", E::InvalidJson},
      {"pretty input over the bound", &kRows[0], pretty, "", E::InputTooLarge},
      {"handler failure", &kRows[0], R"({"alpha":2,"zeta":999})", "", E::InvalidJob},
      {"unroutable answer is printed", &kRows[3], R"({"alpha":2,"zeta":1})", "{\"routed\":false,\"net\":\"n1\"}\n",
       E::TwoPinObstacleRouteUnroutable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFile in(c.input), out;
    auto r = op::run_product_command_cli(*c.row, in.fd(), out.fd());
    EXPECT_EQ(out.contents(), c.printed);
    if (c.error) {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error(), *c.error);
    } else {
      EXPECT_TRUE(r);
    }
  }
}

TEST(SingleClockTreeInput, ReadsBothFormsStrictly) {
  const auto object = quor_json::read<pr::PhysicalSingleClockTreeCliInputV0>(
      R"({"sinks":[{"point":{"x":3,"y":-4},"terminal_id":"k"}],"source":{"terminal_id":"s","point":{"x":0,"y":1}},"clock_id":"clk"})");
  const auto array = quor_json::read<pr::PhysicalSingleClockTreeCliInputV0>(
      R"(["clk",["s",[0,1]],[["k",{"x":3,"y":-4}]]])");
  ASSERT_TRUE(object && array);
  EXPECT_EQ(*object, *array);
  EXPECT_EQ(quor_json::to_compact(*object),
            R"({"clock_id":"clk","source":{"terminal_id":"s","point":{"x":0,"y":1}},)"
            R"("sinks":[{"terminal_id":"k","point":{"x":3,"y":-4}}]})");
  EXPECT_TRUE(quor_json::read<pr::PhysicalSingleClockTreeCliInputV0>(
      R"({"clock_id":"c","source":["s",[0,0]],"sinks":[]})"));
  struct Case {
    const char* text;
    const char* message;
  };
  const std::vector<Case> refused = {
      {R"({"clock_id":"c","source":["s",[0,0]],"sinks":[],"schema":"x"})",
       "unknown field `schema`, expected one of `clock_id`, `source`, `sinks` at line 1 column 56"},
      {R"(["c",["s",[0,0]]])", "invalid length 2, expected struct PhysicalSingleClockTreeCliInputV0 with 3 elements "
                               "at line 1 column 17"},
      {R"("c")", "invalid type: string \"c\", expected struct PhysicalSingleClockTreeCliInputV0 at line 1 column 3"},
      {R"({"clock_id":"c","source":{"terminal_id":"s","point":[0,0],"layer":1},"sinks":[]})",
       "unknown field `layer`, expected `terminal_id` or `point` at line 1 column 65"},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.text);
    auto r = quor_json::read<pr::PhysicalSingleClockTreeCliInputV0>(c.text);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().describe(), c.message);
  }
}
