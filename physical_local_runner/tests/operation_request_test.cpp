#include "physical_local_runner/operation/operation_request.hpp"
#include "physical_local_runner/operation/command_documents.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pr = quor_physical_local_runner;
namespace op = quor_physical_local_runner::operation;
using E = pr::PhysicalLocalRunnerError;

namespace {

const std::string kJob(64, 'a');
const std::string kSet(64, 'b');

pr::PhysicalLocalReadbackSummaryV0 summary() {
  pr::OutputSetSummarySource s;
  s.job_sha256 = kJob;
  s.set_sha256 = kSet;
  s.manifest.numeric_policy_id = "physical-fixed-floorplan-exact.v0";
  s.manifest.outputs.push_back({"physical-layout-ir", "layout_ir", "layout-ir-0", std::string(64, 'c'), 10,
                                "layout-ir.json"});
  s.run_kind = "fixed_floorplan.v0";
  s.layout_producer_id = "p";
  s.layout_producer_version = "1";
  s.geometry_sha256 = std::string(64, 'd');
  s.connectivity_sha256 = std::string(64, 'e');
  s.stage_evidence_count = 3;
  s.declared_capability_count = 2;
  s.instance_count = 10;
  return pr::summary_from_readback(std::move(s)).value();
}

struct Calls {
  int readback = 0;
  int list = 0;
};

op::OperationBackends backends(Calls& calls, std::optional<E> fail = std::nullopt) {
  op::OperationBackends b;
  b.readback_summary = [&calls, fail](const quor_base::Bytes&, std::string_view, std::string_view)
      -> std::expected<pr::PhysicalLocalReadbackSummaryV0, E> {
    ++calls.readback;
    if (fail) return std::unexpected(*fail);
    return summary();
  };
  b.committed_identity_list = [&calls, fail](const quor_base::Bytes&)
      -> std::expected<op::CommittedIdentityListDocument, E> {
    ++calls.list;
    if (fail) return std::unexpected(*fail);
    return op::CommittedIdentityListDocument{
        R"({"schema":"tessavirn.physical.local-committed-identity-list.v0","identities":[]})"};
  };
  return b;
}

}  // namespace

TEST(OperationRequest, WritesItsCanonicalBytes) {
  EXPECT_EQ(op::operation_request_canonical_bytes(op::committed_identity_list_request_v1()),
            R"({"schema":"tessavirn.physical.operation-request.v1","version":1,)"
            R"("operationId":"tessavirn.physical.committed-identity-list.v1","request":{}})");
  EXPECT_EQ(op::operation_request_canonical_bytes(op::output_set_readback_request_v1(kJob, kSet)),
            R"({"schema":"tessavirn.physical.operation-request.v1","version":1,)"
            R"("operationId":"tessavirn.physical.output-set-readback.v1","request":{"jobSha256":")" +
                kJob + R"(","setSha256":")" + kSet + R"("}})");
}

TEST(OperationRequest, ReadbackCarriesTheSummaryWithItsIdentity) {
  Calls calls;
  auto r = op::execute_operation_v1("/w", op::output_set_readback_request_v1(kJob, kSet), backends(calls));
  ASSERT_TRUE(r);
  const std::string bytes = op::operation_payload_bytes(r->artifact.payload);
  EXPECT_EQ(bytes, R"({"schema":"tessavirn.physical.local-readback-summary.v0","job_sha256":")" + kJob +
                       R"(","set_sha256":")" + kSet +
                       R"(","run_kind":"fixed_floorplan.v0","layout_producer_id":"p","layout_producer_version":"1",)"
                       R"("numeric_policy_id":"physical-fixed-floorplan-exact.v0","layout_sha256":")" +
                       std::string(64, 'c') + R"(","geometry_sha256":")" + std::string(64, 'd') +
                       R"(","connectivity_sha256":")" + std::string(64, 'e') +
                       R"(","stage_count":3,"capability_count":2,"instance_count":10})");
  EXPECT_EQ(r->artifact.content_sha256, op::sha256_hex(bytes));
  EXPECT_EQ(r->artifact.size_bytes, bytes.size());
  EXPECT_EQ(r->artifact.artifact_id, "physical-output-set-readback");
  EXPECT_EQ(r->artifact.artifact_schema, "tessavirn.physical.local-readback-summary.v0");
  EXPECT_EQ(r->provenance.implementation, "quor_physical_local_runner::operation::execute_operation_v1");
  EXPECT_EQ(r->provenance.request_sha256,
            op::sha256_hex(op::operation_request_canonical_bytes(op::output_set_readback_request_v1(kJob, kSet))));
  EXPECT_TRUE(r->provenance.workspace_read_used);
}

TEST(OperationRequest, TheListRequestHasOneConstantIdentity) {
  Calls calls;
  auto a = op::execute_operation_v1("/w", op::committed_identity_list_request_v1(), backends(calls));
  auto b = op::execute_operation_v1("/other", op::committed_identity_list_request_v1(), backends(calls));
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->provenance.request_sha256, b->provenance.request_sha256);
  EXPECT_EQ(a->artifact.artifact_id, "physical-committed-identities");
  EXPECT_EQ(op::operation_payload_bytes(a->artifact.payload),
            R"({"schema":"tessavirn.physical.local-committed-identity-list.v0","identities":[]})");
}

TEST(OperationRequest, RefusesBeforeTouchingTheWorkspace) {
  Calls calls;
  auto b = backends(calls);
  auto wrong_case = op::committed_identity_list_request_v1();
  wrong_case.schema = "tessavirn.physical.Operation-request.v1";
  auto version2 = op::output_set_readback_request_v1(kJob, kSet);
  version2.version = 2;
  auto readback_without_ids = op::committed_identity_list_request_v1();
  readback_without_ids.operation_id = op::PhysicalOperationIdV1::OutputSetReadback;
  auto list_with_ids = op::output_set_readback_request_v1(kJob, kSet);
  list_with_ids.operation_id = op::PhysicalOperationIdV1::CommittedIdentityList;

  auto r = op::execute_operation_v1("/w", wrong_case, b);
  EXPECT_TRUE(std::holds_alternative<op::SchemaMismatch>(r.error()));
  r = op::execute_operation_v1("/w", version2, b);
  EXPECT_TRUE(std::holds_alternative<op::UnsupportedVersion>(r.error()));
  for (const auto& req : {readback_without_ids, list_with_ids}) {
    r = op::execute_operation_v1("/w", req, b);
    ASSERT_TRUE(std::holds_alternative<op::Contract>(r.error()));
    EXPECT_EQ(std::get<op::Contract>(r.error()).text, "operationId does not match the request payload");
    EXPECT_EQ(op::into_runner_error(r.error()), E::InvalidJob);
  }
  EXPECT_EQ(calls.readback + calls.list, 0);
}

TEST(OperationRequest, OperationFailuresPassThrough) {
  Calls calls;
  auto r = op::execute_operation_v1("/w", op::output_set_readback_request_v1(kJob, kSet),
                                    backends(calls, E::ReadbackInexactFileSet));
  EXPECT_EQ(op::into_runner_error(r.error()), E::ReadbackInexactFileSet);
  r = op::execute_operation_v1("/w", op::committed_identity_list_request_v1(), backends(calls, E::CommittedIdentityIo));
  EXPECT_EQ(op::into_runner_error(r.error()), E::CommittedIdentityIo);
}
