// The semantic verifier against a small hand-built output set: the exact
// receipt of the valid set, then one mutation at a time with the exact kind
// (and, through the program, the exact error line and exit code).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <tuple>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/hash/sha256.hpp"
#include "base/json/json.hpp"
#include "base/testing/testing.hpp"
#include "eda_artifacts/logic_netlist.hpp"
#include "physical_local_runner/routed_layout_ir_semantic_verify/logic_netlist_verify.hpp"
#include "physical_local_runner/routed_layout_ir_semantic_verify/semantic_verify.hpp"

namespace sv = quor_physical_local_runner::semantic_verify;
using sv::VerifyError;

namespace {

std::string hex(char c) { return std::string(64, c); }

const std::string kJob = std::string(63, 'a') + "1";

struct Documents {
  sv::SemanticProjectionV0 projection;
  sv::SemanticLayoutIrV0 layout;
  sv::SemanticEvidenceV0 evidence;
  sv::SemanticRunEnvelopeV0 run;
  sv::SemanticOutputSetManifestV0 manifest;
};

sv::SemanticMaterializationAuthorityV0 authority() {
  sv::SemanticMaterializationAuthorityV0 a;
  a.local_owned_runner = a.single_layer_centerline_projection = a.routed_layout_ir_materialization =
      a.immutable_local_publication = true;
  return a;
}

sv::SemanticProjectionV0 base_projection() {
  sv::SemanticProjectionV0 p;
  p.schema = sv::kProjectionSchema;
  p.producer = {std::string(sv::kMaterializationProducerId), "0.1.0", std::string(sv::kProjectionAlgorithm), "0"};
  p.deterministic_seed = 7;
  p.route_tree_sha256 = hex('3');
  p.route_demand_track_graph_sha256 = hex('2');
  p.route_congestion_summary_sha256 = hex('4');
  p.route_congestion_screening_certificate_sha256 = hex('5');
  sv::edge::Wire w;
  w.source_edge_ordinal = 0;
  w.parent_node_ordinal = 0;
  w.child_node_ordinal = 1;
  w.layer_id = "m1";
  w.layer_ordinal = 0;
  w.track_ordinal = 3;
  w.start = {150, 150};
  w.end = {350, 150};
  w.length_dbu = 200;
  p.nets = {{0, {w}}};
  return p;
}

sv::SemanticLayoutIrV0 base_layout() {
  using namespace sv;
  SemanticLayoutIrV0 l;
  l.schema = "layout-ir-0";
  l.producer = {"quor_layout", "0.1.0"};
  l.dbu_per_micron = 1000;
  l.input_logic = {"logic-netlist-0", "top", hex('9'), 2, 2};
  l.declared_capabilities = {"integer_dbu_2d", "manhattan_routes", "placed_instances"};
  l.die = {0, 0, 1000, 1000};
  l.core = {100, 100, 900, 900};
  l.rows = {{"r1", "core", {100, 100, 900, 200}, 100, 8}};
  l.blockages = {{"b1", SemanticBlockageKindV0::Routing, {500, 500, 600, 600}},
                 {"io/t0", SemanticBlockageKindV0::Placement, {100, 300, 110, 310}}};
  l.io_terminals = {{"t0", "a", 0, 0, SemanticIoTerminalEdgeV0::Left, {100, 300, 110, 310}, std::nullopt}};
  l.routing_layers = {{"m1", 0, SemanticRoutingDirectionV0::Horizontal, 10, 10}};
  l.instances = {
      {0, "BUF", {100, 100, 200, 200}, SemanticInstanceOrientationV0::North, SemanticInstanceStatusV0::Legalized},
      {1, "BUF", {300, 100, 400, 200}, SemanticInstanceOrientationV0::North, SemanticInstanceStatusV0::Legalized}};
  l.nets = {{0,
             SemanticLayoutNetRoleV0::Signal,
             {endpoint::TopPort{"a", 0}, endpoint::InstancePin{0, SemanticLogicPinV0::A}},
             {{"m1", {150, 150}, {350, 150}, 10}}},
            {1,
             SemanticLayoutNetRoleV0::Signal,
             {endpoint::InstancePin{0, SemanticLogicPinV0::Output}, endpoint::InstancePin{1, SemanticLogicPinV0::A}},
             {}}};
  return l;
}

// Fills every dependent identity, in dependency order.
struct Built {
  std::string projection, layout, evidence, run, manifest;
  std::string set_sha;
};

Built seal(Documents& d) {
  using namespace sv;
  Built b;
  b.projection = quor_json::to_compact(d.projection);
  const auto projection_sha = sv::sha256_hex(b.projection);
  auto& l = d.layout;
  if (l.stage_evidence.empty()) {
    SemanticStageEvidenceV0 floorplan{SemanticPhysicalStageV0::Floorplan,
                                      SemanticStageStatusV0::Completed,
                                      "quor_floorplan",
                                      "rect",
                                      "0",
                                      l.input_logic.content_sha256,
                                      hex('b'),
                                      std::nullopt,
                                      1,
                                      {1, 0, 1024}};
    SemanticStageEvidenceV0 placement = floorplan;
    placement.stage = SemanticPhysicalStageV0::Placement;
    placement.input_sha256 = hex('b');
    placement.output_sha256 = hex('c');
    SemanticStageEvidenceV0 routing = floorplan;
    routing.stage = SemanticPhysicalStageV0::Routing;
    routing.producer_id = kMaterializationProducerId;
    routing.algorithm_id = kRoutingStageAlgorithm;
    routing.input_sha256 = hex('c');
    routing.output_sha256 = projection_sha;
    routing.deterministic_seed = 7;
    routing.granted = {1, 0, 1048576};
    l.stage_evidence = {floorplan, placement, routing};
  } else {
    l.stage_evidence.back().output_sha256 = projection_sha;
  }
  l.geometry_sha256 = *computed_geometry_sha256(l);
  l.connectivity_sha256 = *computed_connectivity_sha256(l);
  b.layout = quor_json::to_compact(l);

  auto& e = d.evidence;
  e.schema = kEvidenceSchema;
  e.numeric_policy_id = kNumericPolicy;
  e.inputs.clear();
  const char shas[] = {'1', '6', '2', '3', '4', '5'};
  for (std::size_t i = 0; i < 6; ++i) {
    const auto& row = kMaterializationInputs[i];
    e.inputs.push_back({std::string(row.artifact_id), std::string(row.role), std::string(row.artifact_schema),
                        hex(shas[i])});
  }
  e.materialization_input_sha256 = *materialization_input_sha256(e.inputs);
  e.route_centerline_projection_sha256 = projection_sha;
  e.base_layout_ir_sha256 = hex('1');
  e.output_layout_ir_sha256 = sv::sha256_hex(b.layout);
  e.output_geometry_sha256 = l.geometry_sha256;
  e.output_connectivity_sha256 = l.connectivity_sha256;
  e.routed_net_count = 1;
  e.wire_count = 1;
  e.via_count = 0;
  e.distinct_layer_count = 1;
  e.output_segment_count = 1;
  e.total_wire_length_dbu = 200;
  e.segment_blockage_work = 2;
  e.producer = {"physical-local-runner-0.1.0-source-unqualified",
                "physical-routed-layout-ir-materialization-0.1.0-source-unqualified", std::string(kNumericPolicy)};
  e.authority = authority();
  b.evidence = quor_json::to_compact(e);

  auto& r = d.run;
  r.schema = kRunEnvelopeSchema;
  r.run_kind = kRunKind;
  r.job_id = "job-1";
  r.job_sha256 = kJob;
  r.operation_contract_id = kOperationContract;
  r.deterministic_seed = 7;
  r.requested_resources = {1, 0, 1048576};
  r.producer = e.producer;
  r.inputs = e.inputs;
  const std::string out_shas[] = {projection_sha, e.output_layout_ir_sha256, sv::sha256_hex(b.evidence)};
  r.outputs.clear();
  for (std::size_t i = 0; i < 3; ++i) {
    const auto& row = kManifestOutputs[i];
    r.outputs.push_back(
        {std::string(row.artifact_id), std::string(row.role), std::string(row.artifact_schema), out_shas[i]});
  }
  r.authority = authority();
  b.run = quor_json::to_compact(r);

  auto& m = d.manifest;
  m.schema = kManifestSchema;
  m.job_sha256 = kJob;
  m.operation_contract_id = kOperationContract;
  m.numeric_policy_id = kNumericPolicy;
  m.runner_version = "0.1.0-source-unqualified";
  const std::string* files[] = {&b.projection, &b.layout, &b.evidence, &b.run};
  m.outputs.clear();
  for (std::size_t i = 0; i < 4; ++i) {
    const auto& row = kManifestOutputs[i];
    m.outputs.push_back({std::string(row.artifact_id), std::string(row.role), std::string(row.artifact_schema),
                         sv::sha256_hex(*files[i]), files[i]->size(), std::string(row.file_name)});
  }
  b.manifest = quor_json::to_compact(m);
  b.set_sha = sv::sha256_hex(b.manifest);
  return b;
}

Documents base_documents() { return Documents{base_projection(), base_layout(), {}, {}, {}}; }

// A workspace holding one committed set, written as the commit leaves it.
struct SetOnDisk {
  quor_testing::TempWorkspace ws;
  std::string set_sha;
  std::string set_dir;

  explicit SetOnDisk(const Built& b, const std::string& set_name = "") {
    set_sha = b.set_sha;
    set_dir = ws.path() + "/outputs/" + kJob + "/" + (set_name.empty() ? set_sha : set_name);
    std::filesystem::create_directories(set_dir);
    put(sv::kPinnedFiles[0].name, b.projection);
    put(sv::kPinnedFiles[1].name, b.layout);
    put(sv::kPinnedFiles[2].name, b.evidence);
    put(sv::kPinnedFiles[3].name, b.run);
    put(sv::kPinnedFiles[4].name, b.manifest);
    ::chmod(set_dir.c_str(), 0700);
  }
  std::string path(std::string_view name) const { return set_dir + "/" + std::string(name); }
  void put(std::string_view name, const std::string& bytes) const {
    const auto p = path(name);
    ::unlink(p.c_str());
    int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::fchmod(fd, 0600);
    ::close(fd);
  }
  sv::Verified<sv::PhysicalRoutedLayoutIrSemanticVerifyReceiptV0> verify() const {
    return sv::verify_physical_routed_layout_ir_semantics_pinned_root(ws.path(), kJob, set_sha);
  }
};

VerifyError kind_of(const Built& b) {
  SetOnDisk set(b);
  auto r = set.verify();
  EXPECT_FALSE(r) << "verified unexpectedly";
  return r ? VerifyError::UnsupportedPlatform : r.error();
}

}  // namespace

TEST(RoutedLayoutIrSemanticVerify, AValidSetPrintsItsExactReceiptThroughTheRunner) {
  auto docs = base_documents();
  const auto built = seal(docs);
  SetOnDisk set(built);
  auto receipt = set.verify();
  ASSERT_TRUE(receipt) << static_cast<int>(receipt.error());

  const auto& l = docs.layout;
  const auto& e = docs.evidence;
  const auto& m = docs.manifest;
  std::string outputs;
  for (std::size_t i = 0; i < 4; ++i) {
    const auto& o = m.outputs[i];
    if (i) outputs += ",";
    outputs += R"({"file_name":")" + o.file_name + R"(","artifact_id":")" + o.artifact_id + R"(","role":")" +
               o.role + R"(","artifact_schema":")" + o.artifact_schema + R"(","size_bytes":)" +
               std::to_string(o.size_bytes) + R"(,"sha256":")" + o.sha256 + "\"}";
  }
  std::string inputs;
  for (std::size_t i = 0; i < 6; ++i) {
    const auto& in = e.inputs[i];
    if (i) inputs += ",";
    inputs += R"({"artifact_id":")" + in.artifact_id + R"(","role":")" + in.role + R"(","artifact_schema":")" +
              in.artifact_schema + R"(","sha256":")" + in.sha256 + "\"}";
  }
  const std::string expected =
      R"({"schema":"tessavirn.physical.local-routed-layout-ir-semantic-verification.v0","job_sha256":")" + kJob +
      R"(","set_sha256":")" + built.set_sha + R"(","manifest":{"file_name":".tessavirn-output-set.json","size_bytes":)" +
      std::to_string(built.manifest.size()) + R"(,"sha256":")" + built.set_sha + R"("},"outputs":[)" + outputs +
      R"(],"inputs":[)" + inputs + R"(],"materialization_input_sha256":")" + e.materialization_input_sha256 +
      R"(","input_logic":{"schema":"logic-netlist-0","top":"top","content_sha256":")" + hex('9') +
      R"(","net_count":2,"cell_count":2},"dbu_per_micron":1000,"die":{"x_min":0,"y_min":0,"x_max":1000,"y_max":1000},)"
      R"("core":{"x_min":100,"y_min":100,"x_max":900,"y_max":900},"counts":{"rows":1,"blockages":2,)"
      R"("placement_blockages":1,"routing_blockages":1,"io_terminals":1,"routing_layers":1,"instances":2,"nets":2,)"
      R"("endpoints":4,"projected_nets":1,"projected_wires":1,"projected_vias":0,"routed_segments":1,)"
      R"("stage_evidence":3,"distinct_routed_layers":1,"segment_blockage_work":2},"total_wire_length_dbu":200,)"
      R"("geometry_sha256":")" + l.geometry_sha256 + R"(","connectivity_sha256":")" + l.connectivity_sha256 +
      R"(","authority":{"read_only_output_set_verification":true,"strict_layout_ir_semantics":true,)"
      R"("geometry_digest_recomputation":true,"connectivity_digest_recomputation":true,)"
      R"("exact_projection_segment_mapping":true,"source_logic_netlist_equivalence":false,)"
      R"("routed_layout_ir_materialization":false,"route_search":false,"route_optimization":false,)"
      R"("full_netlist_routing":false,"via_routing":false,"multilayer_routing":false,"detailed_routing":false,)"
      R"("def":false,"lef_pdk":false,"drc":false,"timing":false,"rc_signoff":false,"external_tool":false,)"
      R"("cloud":false,"product":false,"commercial":false,"foundry":false}})";
  EXPECT_EQ(quor_json::to_compact(*receipt), expected);

  quor_testing::RunOptions opts;
  opts.cwd = set.ws.path();
  auto run = quor_testing::run_program("quor-physical-runner",
                                       {"routed-layout-ir-semantic-verify", "--workspace-root", ".", "--job-sha256",
                                        kJob, "--set-sha256", built.set_sha},
                                       {}, opts);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, expected + "\n");
  EXPECT_EQ(run.err, "");

  // quor re-checks the receipt on its own and prints the runner's bytes
  // unchanged; a set the runner refuses is relayed with its line and status.
  auto through_quor = quor_testing::run_program("quor", {"physical", "routed-layout-ir-semantic-verify", "--project",
                                                         set.ws.path(), "--job-sha256", kJob, "--set-sha256",
                                                         built.set_sha});
  EXPECT_EQ(through_quor.status, 0) << through_quor.err;
  EXPECT_EQ(through_quor.out, run.out);
  EXPECT_EQ(through_quor.err, "");
  set.put(sv::kPinnedFiles[1].name, built.layout + " ");
  auto refused = quor_testing::run_program("quor-physical-runner",
                                           {"routed-layout-ir-semantic-verify", "--workspace-root", ".",
                                            "--job-sha256", kJob, "--set-sha256", built.set_sha},
                                           {}, opts);
  auto relayed = quor_testing::run_program("quor", {"physical", "routed-layout-ir-semantic-verify", "--project",
                                                    set.ws.path(), "--job-sha256", kJob, "--set-sha256",
                                                    built.set_sha});
  EXPECT_NE(refused.status, 0);
  EXPECT_EQ(relayed.status, refused.status);
  EXPECT_EQ(relayed.out, "");
  EXPECT_EQ(relayed.err, refused.err);
}

TEST(RoutedLayoutIrSemanticVerify, ATerminalWithAValidPadVerifies) {
  auto docs = base_documents();
  docs.layout.io_terminals[0].physical_pad =
      sv::SemanticIoPhysicalPadV0{"pad/t0", "PAD", {100, 300, 110, 310}, {"p", "m1", {100, 300, 110, 310}}};
  const auto built = seal(docs);
  EXPECT_NE(built.layout.find(R"("physical_pad":{"id":"pad/t0")"), std::string::npos);
  SetOnDisk set(built);
  auto r = set.verify();
  EXPECT_TRUE(r) << static_cast<int>(r.error());
}

// The terminal's absent pad is left out of the file and of both identity
// projections; a null in its place reads, but is not canonical.
TEST(RoutedLayoutIrSemanticVerify, AnAbsentPadIsOmittedAndANullPadIsNotCanonical) {
  auto docs = base_documents();
  seal(docs);
  const auto layout = quor_json::to_compact(docs.layout);
  EXPECT_EQ(layout.find("physical_pad"), std::string::npos);
  auto with_null = layout;
  const std::string bounds_end = R"("bounds":{"x_min":100,"y_min":300,"x_max":110,"y_max":310}})";
  const auto at = with_null.find(bounds_end, with_null.find("\"io_terminals\""));
  ASSERT_NE(at, std::string::npos);
  with_null.insert(at + bounds_end.size() - 1, R"(,"physical_pad":null)");
  EXPECT_EQ(sv::parse_exact_json<sv::SemanticLayoutIrV0>(with_null).error(), VerifyError::NonCanonicalJson);
  auto no_terminals = docs.layout;
  no_terminals.io_terminals.clear();
  const auto bytes = quor_json::to_compact(no_terminals);
  EXPECT_EQ(bytes.find("io_terminals"), std::string::npos);
  auto empty_list = bytes;
  empty_list.insert(empty_list.find(",\"routing_layers\""), R"(,"io_terminals":[])");
  EXPECT_EQ(sv::parse_exact_json<sv::SemanticLayoutIrV0>(empty_list).error(), VerifyError::NonCanonicalJson);
}

TEST(RoutedLayoutIrSemanticVerify, ReaderFormsAreReadButOnlyTheCanonicalOneIsExact) {
  struct Case {
    std::string text;
    VerifyError kind;
  };
  const std::string rect = R"({"x_min":0,"y_min":0,"x_max":1,"y_max":2})";
  const std::vector<Case> rects = {
      {R"({"y_min":0,"x_min":0,"x_max":1,"y_max":2})", VerifyError::NonCanonicalJson},
      {"[0,0,1,2]", VerifyError::NonCanonicalJson},
      {rect + "\n", VerifyError::NonCanonicalJson},
      {R"({"x_min":0,"y_min":0,"x_max":1})", VerifyError::InvalidArtifact},
      {R"({"x_min":0,"y_min":0,"x_max":1,"y_max":2,"z":0})", VerifyError::InvalidArtifact},
      {R"({"x_min":0,"x_min":0,"y_min":0,"x_max":1,"y_max":2})", VerifyError::InvalidArtifact},
      {R"({"x_min":0.0,"y_min":0,"x_max":1,"y_max":2})", VerifyError::InvalidArtifact},
      {"[0,0,1]", VerifyError::InvalidArtifact},
  };
  EXPECT_TRUE(sv::parse_exact_json<sv::SemanticDbuRectV0>(rect));
  for (const auto& c : rects) {
    EXPECT_EQ(sv::parse_exact_json<sv::SemanticDbuRectV0>(c.text).error(), c.kind) << c.text;
  }
  const std::vector<Case> layers = {
      {R"({"id":"m1","ordinal":0,"preferred_direction":{"vertical":null},"minimum_width_dbu":1,"minimum_spacing_dbu":1})",
       VerifyError::NonCanonicalJson},
      {R"({"id":"m1","ordinal":65536,"preferred_direction":"vertical","minimum_width_dbu":1,"minimum_spacing_dbu":1})",
       VerifyError::InvalidArtifact},
      {R"({"id":"m1","ordinal":0,"preferred_direction":"diagonal","minimum_width_dbu":1,"minimum_spacing_dbu":1})",
       VerifyError::InvalidArtifact},
  };
  for (const auto& c : layers) {
    EXPECT_EQ(sv::parse_exact_json<sv::SemanticRoutingLayerV0>(c.text).error(), c.kind) << c.text;
  }
  const std::string wire =
      R"({"kind":"wire","source_edge_ordinal":0,"parent_node_ordinal":0,"child_node_ordinal":1,"layer_id":"m1",)"
      R"("layer_ordinal":0,"track_ordinal":0,"start":{"x":0,"y":0},"end":{"x":1,"y":0},"length_dbu":1})";
  EXPECT_TRUE(sv::parse_exact_json<sv::SemanticProjectionEdgeV0>(wire));
  auto kind_last = wire;
  kind_last.erase(1, 14);
  kind_last.insert(kind_last.size() - 1, R"(,"kind":"wire")");
  EXPECT_EQ(sv::parse_exact_json<sv::SemanticProjectionEdgeV0>(kind_last).error(), VerifyError::NonCanonicalJson);
  auto arc = wire;
  arc.replace(9, 4, "arc");
  EXPECT_EQ(sv::parse_exact_json<sv::SemanticProjectionEdgeV0>(arc).error(), VerifyError::InvalidArtifact);
  auto with_at = wire;
  with_at.insert(with_at.size() - 1, R"(,"at":{"x":0,"y":0})");
  EXPECT_EQ(sv::parse_exact_json<sv::SemanticProjectionEdgeV0>(with_at).error(), VerifyError::InvalidArtifact);
  const std::string stage =
      R"({"stage":"floorplan","status":"requested","producer_id":"p","algorithm_id":"a","algorithm_version":"0",)"
      R"("input_sha256":"x","output_sha256":null,"deterministic_seed":0,"granted":{"cpu_threads":1,"gpu_devices":0,"memory_bytes":1}})";
  EXPECT_EQ(sv::parse_exact_json<sv::SemanticStageEvidenceV0>(stage).error(), VerifyError::NonCanonicalJson);
  std::string deep(128, '[');
  EXPECT_EQ(sv::parse_exact_json<sv::SemanticLayoutIrV0>(deep + std::string(128, ']')).error(),
            VerifyError::InvalidArtifact);
}

TEST(RoutedLayoutIrSemanticVerify, DocumentMutationsReportTheirKind) {
  struct Case {
    const char* name;
    std::function<void(Documents&)> mutate;
    VerifyError kind;
  };
  const std::vector<Case> cases = {
      {"dbu 0", [](Documents& d) { d.layout.dbu_per_micron = 0; }, VerifyError::InvalidArtifact},
      {"capabilities reordered",
       [](Documents& d) { std::swap(d.layout.declared_capabilities[0], d.layout.declared_capabilities[1]); },
       VerifyError::InvalidArtifact},
      {"17 capabilities", [](Documents& d) { d.layout.declared_capabilities.resize(17, "x"); },
       VerifyError::LimitExceeded},
      {"row site count", [](Documents& d) { d.layout.rows[0].site_count = 7; }, VerifyError::InvalidArtifact},
      {"instance off grid",
       [](Documents& d) {
         d.layout.instances[1].bounds.x_min += 1;
         d.layout.instances[1].bounds.x_max += 1;
       },
       VerifyError::InvalidArtifact},
      {"instances overlap",
       [](Documents& d) { d.layout.instances[1].bounds = {150, 100, 250, 200}; }, VerifyError::InvalidArtifact},
      {"one instance missing", [](Documents& d) { d.layout.instances.pop_back(); }, VerifyError::IdentityMismatch},
      {"endpoints out of order",
       [](Documents& d) { std::swap(d.layout.nets[1].endpoints[0], d.layout.nets[1].endpoints[1]); },
       VerifyError::NonCanonicalJson},
      {"diagonal segment", [](Documents& d) { d.layout.nets[0].routed_segments[0].end.y = 160; },
       VerifyError::InvalidArtifact},
      {"segment over routing blockage",
       [](Documents& d) {
         d.layout.blockages[0].bounds = {200, 140, 210, 146};
       },
       VerifyError::InvalidArtifact},
      {"terminal at a corner",
       [](Documents& d) {
         d.layout.io_terminals[0].bounds = {100, 100, 110, 110};
         d.layout.blockages[1].bounds = {100, 100, 110, 110};
       },
       VerifyError::InvalidArtifact},
      {"completed stage without cpu", [](Documents& d) {
         seal(d);
         d.layout.stage_evidence[0].granted.cpu_threads = 0;
       },
       VerifyError::InvalidArtifact},
      {"projection version", [](Documents& d) { d.projection.producer.version = "0.2.0"; },
       VerifyError::IdentityMismatch},
      {"edge ordinal", [](Documents& d) { std::get<sv::edge::Wire>(d.projection.nets[0].edges[0]).source_edge_ordinal = 1; },
       VerifyError::NonCanonicalJson},
      {"wire length",
       [](Documents& d) { std::get<sv::edge::Wire>(d.projection.nets[0].edges[0]).length_dbu = 201; },
       VerifyError::InvalidArtifact},
      {"wire against the layer's direction",
       [](Documents& d) {
         d.layout.routing_layers[0].preferred_direction = sv::SemanticRoutingDirectionV0::Vertical;
       },
       VerifyError::InvalidArtifact},
      {"layer ordinal past the layers",
       [](Documents& d) { std::get<sv::edge::Wire>(d.projection.nets[0].edges[0]).layer_ordinal = 1; },
       VerifyError::IdentityMismatch},
      {"segment wider than the layer minimum",
       [](Documents& d) { d.layout.nets[0].routed_segments[0].width_dbu = 12; }, VerifyError::IdentityMismatch},
      {"pad named after another reservation",
       [](Documents& d) {
         d.layout.io_terminals[0].physical_pad =
             sv::SemanticIoPhysicalPadV0{"pad/t1", "PAD", {100, 300, 110, 310}, {"p", "m1", {100, 300, 110, 310}}};
       },
       VerifyError::InvalidArtifact},
      {"pad pin narrower than the layer minimum",
       [](Documents& d) {
         d.layout.io_terminals[0].physical_pad =
             sv::SemanticIoPhysicalPadV0{"pad/t0", "PAD", {100, 300, 110, 310}, {"p", "m1", {100, 300, 109, 310}}};
       },
       VerifyError::InvalidArtifact},
      {"placement stage before floorplan",
       [](Documents& d) {
         seal(d);
         std::swap(d.layout.stage_evidence[0], d.layout.stage_evidence[1]);
       },
       VerifyError::NonCanonicalJson},
      {"second stage consumes the netlist again",
       [](Documents& d) {
         seal(d);
         d.layout.stage_evidence[1].input_sha256 = d.layout.input_logic.content_sha256;
       },
       VerifyError::InvalidArtifact},
      {"routed segments without a completed routing stage",
       [](Documents& d) {
         seal(d);
         d.layout.stage_evidence[2].status = sv::SemanticStageStatusV0::Requested;
         d.layout.stage_evidence[2].output_sha256.reset();
       },
       VerifyError::InvalidArtifact},
      {"net count differs from the binding", [](Documents& d) { d.layout.input_logic.net_count = 3; },
       VerifyError::IdentityMismatch},
  };
  for (const auto& c : cases) {
    auto docs = base_documents();
    c.mutate(docs);
    const auto built = seal(docs);
    EXPECT_EQ(kind_of(built), c.kind) << c.name;
  }
}

// Mutations applied after sealing: the identities no longer agree.
TEST(RoutedLayoutIrSemanticVerify, BrokenIdentitiesReportTheirKind) {
  struct Case {
    const char* name;
    std::function<void(Built&)> mutate;
    VerifyError kind;
  };
  const auto reseal_manifest = [](Built& b, std::size_t file, std::string bytes) {
    auto m = *quor_json::read<sv::SemanticOutputSetManifestV0>(b.manifest);
    m.outputs[file].sha256 = sv::sha256_hex(bytes);
    m.outputs[file].size_bytes = bytes.size();
    std::string* files[] = {&b.projection, &b.layout, &b.evidence, &b.run};
    *files[file] = std::move(bytes);
    b.manifest = quor_json::to_compact(m);
    b.set_sha = sv::sha256_hex(b.manifest);
  };
  const std::vector<Case> cases = {
      {"layout grown by a byte", [](Built& b) { b.layout += " "; }, VerifyError::SizeMismatch},
      {"layout changed in place", [](Built& b) { b.layout[b.layout.size() - 3] ^= 1; }, VerifyError::DigestMismatch},
      {"layout with a trailing newline", [&](Built& b) { reseal_manifest(b, 1, b.layout + "\n"); },
       VerifyError::NonCanonicalJson},
      {"evidence of another schema",
       [&](Built& b) {
         auto e = *quor_json::read<sv::SemanticEvidenceV0>(b.evidence);
         e.schema = "other";
         reseal_manifest(b, 2, quor_json::to_compact(e));
       },
       VerifyError::IdentityMismatch},
      {"run envelope in the evidence's place", [&](Built& b) { reseal_manifest(b, 2, b.run); },
       VerifyError::InvalidArtifact},
      {"manifest with a trailing newline",
       [](Built& b) {
         b.manifest += "\n";
         b.set_sha = sv::sha256_hex(b.manifest);
       },
       VerifyError::NonCanonicalJson},
      {"manifest runner version too short",
       [](Built& b) {
         auto m = *quor_json::read<sv::SemanticOutputSetManifestV0>(b.manifest);
         m.runner_version = "-source-unqualified";
         b.manifest = quor_json::to_compact(m);
         b.set_sha = sv::sha256_hex(b.manifest);
       },
       VerifyError::InvalidArtifact},
      {"layout entry over its limit",
       [](Built& b) {
         auto m = *quor_json::read<sv::SemanticOutputSetManifestV0>(b.manifest);
         m.outputs[1].size_bytes = 8388609;
         b.manifest = quor_json::to_compact(m);
         b.set_sha = sv::sha256_hex(b.manifest);
       },
       VerifyError::LimitExceeded},
      {"run memory above 512 MiB",
       [&](Built& b) {
         auto r = *quor_json::read<sv::SemanticRunEnvelopeV0>(b.run);
         r.requested_resources.memory_bytes = 536870913;
         reseal_manifest(b, 3, quor_json::to_compact(r));
       },
       VerifyError::InvalidArtifact},
      {"run claims route search",
       [&](Built& b) {
         auto r = *quor_json::read<sv::SemanticRunEnvelopeV0>(b.run);
         r.authority.route_search = true;
         reseal_manifest(b, 3, quor_json::to_compact(r));
       },
       VerifyError::IdentityMismatch},
      {"run of another job",
       [&](Built& b) {
         auto r = *quor_json::read<sv::SemanticRunEnvelopeV0>(b.run);
         r.job_sha256 = hex('f');
         reseal_manifest(b, 3, quor_json::to_compact(r));
       },
       VerifyError::IdentityMismatch},
      {"geometry digest of something else",
       [&](Built& b) {
         auto l = *quor_json::read<sv::SemanticLayoutIrV0>(b.layout);
         l.geometry_sha256 = hex('e');
         reseal_manifest(b, 1, quor_json::to_compact(l));
       },
       VerifyError::DigestMismatch},
  };
  for (const auto& c : cases) {
    auto docs = base_documents();
    auto built = seal(docs);
    c.mutate(built);
    EXPECT_EQ(kind_of(built), c.kind) << c.name;
  }
}

TEST(RoutedLayoutIrSemanticVerify, SetOnDiskMutationsPrintTheirErrorLine) {
  auto docs = base_documents();
  const auto built = seal(docs);
  struct Case {
    const char* name;
    std::function<void(SetOnDisk&)> mutate;
    int exit_code;
    const char* category;
    const char* message;
  };
  const std::string layout_name(sv::kPinnedFiles[1].name);
  const std::vector<Case> cases = {
      {"extra hidden file", [](SetOnDisk& s) { s.put(".extra", "x"); }, 25, "readback_inexact_file_set",
       "Physical output directory is not the exact published file set"},
      {"set directory 0750", [](SetOnDisk& s) { ::chmod(s.set_dir.c_str(), 0750); }, 25, "readback_inexact_file_set",
       "Physical output directory is not the exact published file set"},
      {"file 0640", [&](SetOnDisk& s) { ::chmod(s.path(layout_name).c_str(), 0640); }, 25, "readback_inexact_file_set",
       "Physical output directory is not the exact published file set"},
      {"second link",
       [&](SetOnDisk& s) { ::link(s.path(layout_name).c_str(), (s.ws.path() + "/second").c_str()); }, 25, "readback_inexact_file_set",
       "Physical output directory is not the exact published file set"},
      {"symbolic link",
       [&](SetOnDisk& s) {
         ::rename(s.path(layout_name).c_str(), (s.ws.path() + "/real").c_str());
         ASSERT_EQ(::symlink((s.ws.path() + "/real").c_str(), s.path(layout_name).c_str()), 0);
       },
       25, "readback_inexact_file_set", "Physical output directory is not the exact published file set"},
      {"missing file", [&](SetOnDisk& s) { ::unlink(s.path(layout_name).c_str()); }, 25, "readback_inexact_file_set",
       "Physical output directory is not the exact published file set"},
      {"empty layout", [&](SetOnDisk& s) { s.put(layout_name, ""); }, 26, "readback_too_large",
       "Physical output artifact exceeds its readback limit"},
      {"grown layout", [&](SetOnDisk& s) { s.put(layout_name, built.layout + " "); }, 29, "readback_size_mismatch",
       "Physical output artifact size does not match"},
      {"truncated layout", [&](SetOnDisk& s) { s.put(layout_name, built.layout.substr(1)); }, 29, "readback_size_mismatch",
       "Physical output artifact size does not match"},
  };
  for (const auto& c : cases) {
    SetOnDisk set(built);
    c.mutate(set);
    quor_testing::RunOptions opts;
    opts.cwd = set.ws.path();
    auto run = quor_testing::run_program("quor-physical-runner",
                                         {"routed-layout-ir-semantic-verify", "--workspace-root", ".", "--job-sha256",
                                          kJob, "--set-sha256", built.set_sha},
                                         {}, opts);
    EXPECT_EQ(run.status, c.exit_code) << c.name << ": " << run.err;
    EXPECT_EQ(run.err, std::string(R"({"schema":"tessavirn.localRunner.error.v1","category":")") + c.category +
                           R"(","message":")" + c.message + "\"}\n")
        << c.name;
    EXPECT_EQ(run.out, "") << c.name;
  }
}

TEST(RoutedLayoutIrSemanticVerify, ARenamedSetAndBadArgumentsFailBeforeAnyDocument) {
  auto docs = base_documents();
  const auto built = seal(docs);
  SetOnDisk renamed(built, hex('d'));
  EXPECT_EQ(sv::verify_physical_routed_layout_ir_semantics_pinned_root(renamed.ws.path(), kJob, hex('d')).error(),
            VerifyError::DigestMismatch);
  EXPECT_EQ(sv::verify_physical_routed_layout_ir_semantics("/abs", kJob, built.set_sha).error(),
            VerifyError::InvalidWorkspaceRoot);
  EXPECT_EQ(sv::verify_physical_routed_layout_ir_semantics(".", "ABC", built.set_sha).error(),
            VerifyError::InvalidSha256);
}

// A file changed after it was pinned is reported as changed, whatever the
// checks concluded from the bytes they read.
TEST(RoutedLayoutIrSemanticVerify, AFileGrownOrTruncatedAfterPinningIsAChange) {
  auto docs = base_documents();
  const auto built = seal(docs);
  for (const bool grow : {true, false}) {
    SetOnDisk set(built);
    auto dirs = sv::PinnedDirectories::open(set.ws.path(), kJob, built.set_sha);
    ASSERT_TRUE(dirs);
    auto files = sv::PinnedFiles::open(*dirs);
    ASSERT_TRUE(files);
    const auto p = set.path(sv::kPinnedFiles[1].name);
    if (grow) {
      int fd = ::open(p.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
      ASSERT_EQ(::write(fd, " ", 1), 1);
      ::close(fd);
    } else {
      ASSERT_EQ(::truncate(p.c_str(), 10), 0);
    }
    auto verified = sv::verify_pinned_output_set(*files, kJob, built.set_sha);
    ASSERT_FALSE(verified);
    EXPECT_EQ(verified.error(), VerifyError::ChangedDuringReadback);
    EXPECT_EQ(sv::finalize_pinned_output_set(set.ws.path(), kJob, built.set_sha, *dirs, *files).error(),
              VerifyError::ChangedDuringReadback);
  }
}

// The readers' own failures: each names what the record declares.
TEST(RoutedLayoutIrSemanticVerify, ReaderErrorsNameTheRecord) {
  struct Case {
    std::string text;
    std::string message;
  };
  const auto message = [](auto r) { return r ? std::string("read") : r.error().message; };
  const std::vector<Case> endpoints = {
      {R"({"kind":"instance_pin","logic_cell":0,"pin":"a","port_name":"p"})",
       "unknown field `port_name`, expected `logic_cell` or `pin`"},
      {R"({"logic_cell":0,"pin":"a"})", "missing field `kind`"},
      {R"({"kind":"port","port_name":"p","bit_index":0})",
       "unknown variant `port`, expected `top_port` or `instance_pin`"},
      {R"({"kind":"instance_pin","logic_cell":0,"pin":"A"})",
       "unknown variant `A`, expected one of `output`, `a`, `b`, `select`, `when_false`, `when_true`, `clock`, `d`, "
       "`reset`"},
  };
  for (const auto& c : endpoints) {
    EXPECT_EQ(message(quor_json::read<sv::SemanticLayoutEndpointV0>(c.text)), c.message) << c.text;
  }
  const std::vector<Case> budgets = {
      {R"({"cpu_threads":65535,"gpu_devices":255,"memory_bytes":0})", "read"},
      {R"({"cpu_threads":65536,"gpu_devices":0,"memory_bytes":0})", "invalid value: integer `65536`, expected u16"},
      {R"({"cpu_threads":1,"gpu_devices":256,"memory_bytes":0})", "invalid value: integer `256`, expected u8"},
      {R"({"cpu_threads":1,"cpu_threads":1,"gpu_devices":0,"memory_bytes":0})", "duplicate field `cpu_threads`"},
      {R"({"cpu_threads":1,"gpu_devices":0,"memory_bytes":-1})", "invalid value: integer `-1`, expected u64"},
  };
  for (const auto& c : budgets) {
    EXPECT_EQ(message(quor_json::read<sv::SemanticStageResourceBudgetV0>(c.text)), c.message) << c.text;
  }
  const std::vector<Case> producers = {
      {R"({"runner_build_id":"a","engine_build_id":"b","numeric_policy_id":"c","host":"h"})",
       "unknown field `host`, expected one of `runner_build_id`, `engine_build_id`, `numeric_policy_id`"},
      {R"(["a","b"])", "invalid length 2, expected struct SemanticRunProducerV0 with 3 elements"},
  };
  for (const auto& c : producers) {
    EXPECT_EQ(message(quor_json::read<sv::SemanticRunProducerV0>(c.text)), c.message) << c.text;
  }
  const std::vector<Case> entries = {
      {R"({"artifact_id":"a","role":"r","artifact_schema":"s","sha256":"x","size_bytes":18446744073709551615,"file_name":"f"})",
       "read"},
      {R"({"artifact_id":"a","role":"r","artifact_schema":"s","sha256":"x","size_bytes":"12","file_name":"f"})",
       "invalid type: string \"12\", expected u64"},
  };
  for (const auto& c : entries) {
    EXPECT_EQ(message(quor_json::read<sv::SemanticOutputManifestEntryV0>(c.text)), c.message) << c.text;
  }
}

// A set directory swapped for an identical copy after it was pinned reads
// the same bytes, but the re-check finds the new directory.
TEST(RoutedLayoutIrSemanticVerify, ASetReplacedByACopyIsAChange) {
  auto docs = base_documents();
  const auto built = seal(docs);
  SetOnDisk set(built);
  auto dirs = sv::PinnedDirectories::open(set.ws.path(), kJob, built.set_sha);
  ASSERT_TRUE(dirs);
  ASSERT_TRUE(sv::require_exact_files(*dirs));
  auto files = sv::PinnedFiles::open(*dirs);
  ASSERT_TRUE(files);
  ASSERT_EQ(::rename(set.set_dir.c_str(), (set.ws.path() + "/moved").c_str()), 0);
  ASSERT_EQ(::mkdir(set.set_dir.c_str(), 0700), 0);
  const std::string* bytes[] = {&built.projection, &built.layout, &built.evidence, &built.run, &built.manifest};
  for (std::size_t i = 0; i < 5; ++i) set.put(sv::kPinnedFiles[i].name, *bytes[i]);
  EXPECT_TRUE(sv::verify_pinned_output_set(*files, kJob, built.set_sha));
  EXPECT_EQ(sv::finalize_pinned_output_set(set.ws.path(), kJob, built.set_sha, *dirs, *files).error(),
            VerifyError::ChangedDuringReadback);
}

// ---- the logic netlist verifier over the same hand-built set ----

namespace {

namespace ea = quor_eda_artifacts;

// Two buffers in a chain driving the output port "a": net 0 from u0 (reading
// the constant one) into u1, net 1 from u1 out to the port.
ea::LogicNetlist chain_netlist() {
  ea::LogicNetlist n;
  n.schema = "logic-netlist-0";
  n.top = "top";
  n.input_sha256 = hex('8');
  n.ports = {{"a", ea::LogicPortDirection::Output, {ea::logic_net(1)}}};
  n.nets = {{0, std::nullopt}, {1, std::nullopt}};
  n.cells = {{0, "u0", 0, ea::logic_cell::Buf{ea::logic_one()}}, {1, "u1", 1, ea::logic_cell::Buf{ea::logic_net(0)}}};
  return n;
}

// The base set rebound to `netlist`: its identity and each net's endpoints.
Documents netlist_documents(const std::string& netlist) {
  using namespace sv;
  auto d = base_documents();
  d.layout.input_logic = {"logic-netlist-0", "top", quor_base::hash::sha256_hex(netlist), 2, 2};
  d.layout.nets[0].endpoints = {endpoint::InstancePin{0, SemanticLogicPinV0::Output},
                                endpoint::InstancePin{1, SemanticLogicPinV0::A}};
  d.layout.nets[1].endpoints = {endpoint::TopPort{"a", 0}, endpoint::InstancePin{1, SemanticLogicPinV0::Output}};
  d.layout.io_terminals[0].logic_net = 1;
  return d;
}

std::vector<std::string> logic_args(const std::string& set_sha) {
  return {"routed-layout-ir-logic-netlist-verify", "--workspace-root", ".", "--job-sha256", kJob, "--set-sha256",
          set_sha};
}

std::string error_line(const std::string& category, const std::string& message) {
  return R"({"schema":"tessavirn.localRunner.error.v1","category":")" + category + R"(","message":")" + message +
         "\"}\n";
}

}  // namespace

TEST(RoutedLayoutIrLogicNetlistVerify, AMatchingNetlistPrintsItsExactReceiptThroughRunnerAndQuor) {
  const std::string netlist = chain_netlist().write_json();
  auto docs = netlist_documents(netlist);
  const auto built = seal(docs);
  SetOnDisk set(built);
  auto semantic = set.verify();
  ASSERT_TRUE(semantic) << static_cast<int>(semantic.error());

  const std::string source = R"({"schema":"logic-netlist-0","top":"top","input_sha256":")" + hex('8') +
                             R"(","content_sha256":")" + quor_base::hash::sha256_hex(netlist) +
                             R"(","size_bytes":)" + std::to_string(netlist.size()) +
                             R"(,"port_count":1,"port_bit_count":1,"net_count":2,"cell_count":2})";
  // Every net's endpoints sorted: top ports first, then cells by id and pin.
  const std::string projection =
      R"({"schema":"tessavirn.physical.routed-layout-ir-source-endpoint-projection.v0","source_logic_netlist":)" +
      source +
      R"(,"nets":[{"logic_net":0,"endpoints":[{"kind":"instance_pin","logic_cell":0,"pin":"output"},)"
      R"({"kind":"instance_pin","logic_cell":1,"pin":"a"}]},{"logic_net":1,"endpoints":[)"
      R"({"kind":"top_port","port_name":"a","bit_index":0},{"kind":"instance_pin","logic_cell":1,"pin":"output"}]}]})";
  const std::string expected =
      R"({"schema":"tessavirn.physical.local-routed-layout-ir-logic-netlist-verification.v0","semantic_verification":)" +
      quor_json::to_compact(*semantic) + R"(,"source_logic_netlist":)" + source +
      R"(,"source_endpoint_count":4,"source_endpoint_projection_sha256":")" + quor_base::hash::sha256_hex(projection) +
      R"(","authority":{"read_only_output_set_verification":true,"strict_layout_ir_semantics":true,)"
      R"("geometry_digest_recomputation":true,"connectivity_digest_recomputation":true,)"
      R"("exact_projection_segment_mapping":true,"source_logic_netlist_equivalence":true,)"
      R"("routed_layout_ir_materialization":false,"route_search":false,"route_optimization":false,)"
      R"("full_netlist_routing":false,"via_routing":false,"multilayer_routing":false,"detailed_routing":false,)"
      R"("def":false,"lef_pdk":false,"drc":false,"timing":false,"rc_signoff":false,"external_tool":false,)"
      R"("cloud":false,"product":false,"commercial":false,"foundry":false}})" "\n";

  quor_testing::RunOptions opts;
  opts.cwd = set.ws.path();
  auto run = quor_testing::run_program("quor-physical-runner", logic_args(built.set_sha), netlist, opts);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, expected);
  EXPECT_EQ(run.err, "");

  // quor recomputes the endpoint projection on its own: equal bytes prove
  // both programs hash the same document.
  auto through_quor = quor_testing::run_program(
      "quor",
      {"physical", "routed-layout-ir-logic-netlist-verify", "--project", set.ws.path(), "--job-sha256", kJob,
       "--set-sha256", built.set_sha},
      netlist);
  EXPECT_EQ(through_quor.status, 0) << through_quor.err;
  EXPECT_EQ(through_quor.out, run.out);
  EXPECT_EQ(through_quor.err, "");

  // A refused netlist is relayed by quor with the runner's line and status.
  const std::string foreign = netlist.substr(0, netlist.size() - 1) + " }";
  auto refused = quor_testing::run_program("quor-physical-runner", logic_args(built.set_sha), foreign, opts);
  auto relayed = quor_testing::run_program(
      "quor",
      {"physical", "routed-layout-ir-logic-netlist-verify", "--project", set.ws.path(), "--job-sha256", kJob,
       "--set-sha256", built.set_sha},
      foreign);
  EXPECT_EQ(refused.status, 28) << refused.err;
  EXPECT_EQ(relayed.status, refused.status);
  EXPECT_EQ(relayed.out, "");
  EXPECT_EQ(relayed.err, refused.err);
}

TEST(RoutedLayoutIrLogicNetlistVerify, BadNetlistsPrintTheirErrorLine) {
  const std::string netlist = chain_netlist().write_json();
  auto docs = netlist_documents(netlist);
  const auto built = seal(docs);
  auto with = [](std::function<void(ea::LogicNetlist&)> f) {
    auto n = chain_netlist();
    f(n);
    return n.write_json();
  };
  const std::string limit = "routed_layout_ir_logic_netlist_source_limit",
                    invalid = "routed_layout_ir_logic_netlist_source_invalid_semantic",
                    noncanonical = "routed_layout_ir_logic_netlist_source_non_canonical",
                    mismatch = "routed_layout_ir_logic_netlist_source_mismatch";
  const std::string limit_msg = "source LogicNetlist limit exceeded",
                    invalid_msg = "source LogicNetlist semantics are invalid",
                    noncanonical_msg = "source LogicNetlist is not canonical JSON",
                    mismatch_msg = "source LogicNetlist binding or logical endpoints do not match";
  struct Case {
    const char* name;
    std::string input;
    int exit_code;
    std::string category, message;
  };
  std::string padded = netlist;
  padded.resize(4194305, ' ');
  std::string at_limit = netlist;
  at_limit.resize(4194304, ' ');
  const std::vector<Case> cases = {
      {"empty", "", 27, invalid, invalid_msg},
      {"one byte over 4 MiB", padded, 26, limit, limit_msg},
      {"exactly 4 MiB, not canonical", at_limit, 28, noncanonical, noncanonical_msg},
      {"trailing newline", netlist + "\n", 28, noncanonical, noncanonical_msg},
      {"keys in another order",
       R"({"top":"top","schema":"logic-netlist-0")" + netlist.substr(netlist.find(R"(,"input_sha256")")), 28,
       noncanonical, noncanonical_msg},
      {"not JSON", "{", 27, invalid, invalid_msg},
      {"a record of another kind", R"({"schema":"logic-netlist-0"})", 27, invalid, invalid_msg},
      {"4097 cells", with([](ea::LogicNetlist& n) {
         for (std::uint32_t i = 2; i <= 4096; ++i) n.cells.push_back({i, "c" + std::to_string(i), 0, ea::logic_cell::Buf{ea::logic_one()}});
       }), 26, limit, limit_msg},
      {"port name of 257 bytes", with([](ea::LogicNetlist& n) { n.ports[0].name = std::string(257, 'p'); }), 26, limit,
       limit_msg},
      {"undriven net", with([](ea::LogicNetlist& n) { n.nets.push_back({2, std::nullopt}); }), 27, invalid,
       invalid_msg},
      {"empty top", with([](ea::LogicNetlist& n) { n.top = ""; }), 27, invalid, invalid_msg},
      {"another input_sha256", with([](ea::LogicNetlist& n) { n.input_sha256 = hex('7'); }), 31, mismatch,
       mismatch_msg},
      {"another top", with([](ea::LogicNetlist& n) { n.top = "other"; }), 31, mismatch, mismatch_msg},
      {"u1 reads a constant", with([](ea::LogicNetlist& n) { n.cells[1].kind = ea::logic_cell::Buf{ea::logic_zero()}; }),
       31, mismatch, mismatch_msg},
  };
  for (const auto& c : cases) {
    SetOnDisk set(built);
    quor_testing::RunOptions opts;
    opts.cwd = set.ws.path();
    auto run = quor_testing::run_program("quor-physical-runner", logic_args(built.set_sha), c.input, opts);
    EXPECT_EQ(run.status, c.exit_code) << c.name << ": " << run.err;
    EXPECT_EQ(run.err, error_line(c.category, c.message)) << c.name;
    EXPECT_EQ(run.out, "") << c.name;
  }
}

TEST(RoutedLayoutIrLogicNetlistVerify, EndpointsAndTheSetAreCheckedInTheirOrder) {
  const std::string netlist = chain_netlist().write_json();
  // The layout carries the netlist's identity but drops u1's "a" pin.
  auto docs = netlist_documents(netlist);
  docs.layout.nets[0].endpoints.pop_back();
  const auto dropped = seal(docs);
  {
    SetOnDisk set(dropped);
    auto r = sv::verify_physical_routed_layout_ir_logic_netlist_pinned_root(set.ws.path(), kJob, dropped.set_sha,
                                                                            -1);
    // Standard input closed: the read fails before anything else.
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), sv::LogicNetlistError(sv::SourceKind::SourceIo));
    quor_testing::RunOptions opts;
    opts.cwd = set.ws.path();
    auto run = quor_testing::run_program("quor-physical-runner", logic_args(dropped.set_sha), netlist, opts);
    EXPECT_EQ(run.status, 31) << run.err;
  }
  auto good_docs = netlist_documents(netlist);
  const auto built = seal(good_docs);
  const std::string layout_name(sv::kPinnedFiles[1].name);
  // A set failing its own checks is reported as such with a valid netlist;
  // an invalid netlist is reported before any set file is read.
  SetOnDisk set(built);
  set.put(layout_name, built.layout + " ");
  quor_testing::RunOptions opts;
  opts.cwd = set.ws.path();
  auto grown = quor_testing::run_program("quor-physical-runner", logic_args(built.set_sha), netlist, opts);
  EXPECT_EQ(grown.status, 29) << grown.err;
  EXPECT_EQ(grown.err, error_line("readback_size_mismatch", "Physical output artifact size does not match"));
  auto first = quor_testing::run_program("quor-physical-runner", logic_args(built.set_sha), "", opts);
  EXPECT_EQ(first.status, 27) << first.err;
  // A set that is not there fails before standard input is read.
  auto missing = quor_testing::run_program("quor-physical-runner", logic_args(hex('e')), netlist, opts);
  EXPECT_NE(missing.status, 0);
  EXPECT_EQ(missing.err.find("source LogicNetlist"), std::string::npos) << missing.err;
}

// ---- source files pinned beside a committed set ----
namespace {

void write_file(const std::string& p, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(p).parent_path());
  int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  ::close(fd);
}

sv::Verified<sv::PinnedSourcePath> open_source(const std::string& root, std::string_view rel,
                                               std::uint64_t limit = sv::kSourceLimit) {
  auto dir = sv::PinnedDirectory::open(AT_FDCWD, root);
  if (!dir) return std::unexpected(dir.error());
  return sv::PinnedSourcePath::open(*dir, rel, limit);
}

}  // namespace

TEST(RoutedLayoutIrTerminalAnchorSources, EachSourcePathIsPinnedOrRefusedWithItsKind) {
  quor_testing::TempWorkspace ws;
  const auto root = ws.path();
  write_file(root + "/src/a/netlist.json", "{}");
  write_file(root + "/empty.json", "");
  write_file(root + "/big.json", std::string(17, 'x'));
  write_file(root + "/twice.json", "{}");
  ASSERT_EQ(::link((root + "/twice.json").c_str(), (root + "/twice2.json").c_str()), 0);
  ASSERT_EQ(::symlink("src/a/netlist.json", (root + "/linked.json").c_str()), 0);
  ASSERT_EQ(::symlink("src/a", (root + "/linkdir").c_str()), 0);
  write_file(root + "/setid.json", "{}");
  ASSERT_EQ(::chmod((root + "/setid.json").c_str(), 04644), 0);
  struct Case {
    std::string path;
    std::optional<VerifyError> kind;  // none: pinned
  };
  const std::vector<Case> cases = {
      {"src/a/netlist.json", std::nullopt},
      {"missing.json", VerifyError::FileSetMismatch},
      {"src/missing/netlist.json", VerifyError::FileSetMismatch},
      {"empty.json", VerifyError::LimitExceeded},
      {"big.json", VerifyError::LimitExceeded},
      {"linked.json", VerifyError::FileSetMismatch},
      {"linkdir/netlist.json", VerifyError::FileSetMismatch},
      {"twice.json", VerifyError::FileSetMismatch},
      {"setid.json", VerifyError::FileSetMismatch},
      {"src", VerifyError::FileSetMismatch},
      {"", VerifyError::InvalidArtifact},
      {"/src/a/netlist.json", VerifyError::InvalidArtifact},
      {"src//a/netlist.json", VerifyError::InvalidArtifact},
      {"src/a/", VerifyError::InvalidArtifact},
      {"./src/a/netlist.json", VerifyError::InvalidArtifact},
      {"src/../src/a/netlist.json", VerifyError::InvalidArtifact},
      {std::string("src/a/net\0list.json", 19), VerifyError::InvalidArtifact},
      {std::string("s\0rc/a/netlist.json", 19), VerifyError::InvalidWorkspaceRoot},
  };
  for (const auto& c : cases) {
    auto p = open_source(root, c.path, 16);
    if (!c.kind) {
      ASSERT_TRUE(p) << c.path;
      EXPECT_EQ(p->directories.size(), 2u);
      EXPECT_EQ(p->path, c.path);
      auto bytes = p->file.read_bounded();
      ASSERT_TRUE(bytes);
      EXPECT_EQ(*bytes, "{}");
      EXPECT_TRUE(p->verify_unchanged());
    } else {
      ASSERT_FALSE(p) << c.path;
      EXPECT_EQ(p.error(), *c.kind) << c.path;
    }
  }
  std::string deep;
  for (int i = 0; i < 64; ++i) deep += "d/";
  EXPECT_EQ(open_source(root, deep + "f").error(), VerifyError::InvalidArtifact);  // 65 components
}

TEST(RoutedLayoutIrTerminalAnchorSources, AChangedOrReplacedSourceIsAChange) {
  quor_testing::TempWorkspace ws;
  const auto root = ws.path();
  write_file(root + "/src/n.json", "{}");
  auto held = open_source(root, "src/n.json");
  ASSERT_TRUE(held);
  auto again = open_source(root, "src/n.json");
  ASSERT_TRUE(again);
  EXPECT_TRUE(held->verify_same(*again));
  // Replaced by a copy under the same name: the fresh one is a different
  // file, and the held one lost its link.
  write_file(root + "/copy.json", "{}");
  ASSERT_EQ(::rename((root + "/copy.json").c_str(), (root + "/src/n.json").c_str()), 0);
  auto fresh = open_source(root, "src/n.json");
  ASSERT_TRUE(fresh);
  EXPECT_EQ(held->verify_same(*fresh).error(), VerifyError::ChangedDuringReadback);
  EXPECT_EQ(held->verify_unchanged().error(), VerifyError::ChangedDuringReadback);
  // The directory moved away and replaced: the held chain is intact, the
  // path now leads elsewhere.
  std::filesystem::rename(root + "/src", root + "/old");
  write_file(root + "/src/n.json", "{}");
  EXPECT_TRUE(fresh->verify_unchanged());
  auto moved = open_source(root, "src/n.json");
  ASSERT_TRUE(moved);
  EXPECT_EQ(fresh->verify_same(*moved).error(), VerifyError::ChangedDuringReadback);
  // The file grown while it was held.
  auto grown = open_source(root, "src/n.json");
  ASSERT_TRUE(grown);
  write_file(root + "/src/n.json", "{} ");
  EXPECT_EQ(grown->verify_unchanged().error(), VerifyError::ChangedDuringReadback);
  EXPECT_EQ(grown->file.read_bounded().error(), quor_local_runner::runtime::ReadbackFault::Changed);
}

TEST(RoutedLayoutIrTerminalAnchorSources, SourcesAreThreeFilesOutsideTheSet) {
  auto docs = base_documents();
  const auto built = seal(docs);
  SetOnDisk set(built);
  const auto root = set.ws.path();
  write_file(root + "/n.json", "{}");
  write_file(root + "/t.json", "{}");
  write_file(root + "/r.json", "{}");
  auto dirs = sv::PinnedDirectories::open(root, kJob, built.set_sha);
  ASSERT_TRUE(dirs);
  auto files = sv::PinnedFiles::open(*dirs);
  ASSERT_TRUE(files);
  const std::string in_set = "outputs/" + kJob + "/" + built.set_sha + "/" + std::string(sv::kPinnedFiles[1].name);
  // The set's owner can name a set file as a source; it is refused as one
  // of the set's files.
  auto n = open_source(root, "n.json");
  auto t = open_source(root, "t.json");
  auto r = open_source(root, "r.json");
  auto n2 = open_source(root, "n.json");
  auto s = open_source(root, in_set);
  ASSERT_TRUE(n && t && r && n2 && s);
  EXPECT_TRUE(sv::validate_distinct_pinned_sources(*files, *n, *t, *r));
  const std::vector<std::tuple<const sv::PinnedSourcePath*, const sv::PinnedSourcePath*, const sv::PinnedSourcePath*>>
      bad = {{&*n, &*n2, &*r}, {&*n, &*t, &*n2}, {&*n, &*t, &*t}, {&*s, &*t, &*r}, {&*n, &*s, &*r}, {&*n, &*t, &*s}};
  for (const auto& [a, b, c] : bad) {
    auto ok = sv::validate_distinct_pinned_sources(*files, *a, *b, *c);
    ASSERT_FALSE(ok) << a->path << " " << b->path << " " << c->path;
    EXPECT_EQ(ok.error(), VerifyError::FileSetMismatch);
  }
  // One file under two names is caught by identity, not by path text.
  ASSERT_EQ(::unlink((root + "/t.json").c_str()), 0);
  ASSERT_EQ(::symlink("n.json", (root + "/t.json").c_str()), 0);
  EXPECT_EQ(open_source(root, "t.json").error(), VerifyError::FileSetMismatch);
}

TEST(RoutedLayoutIrTerminalAnchorSources, TheTransactionPinsTheSetAndItsSourcesUntilFinalized) {
  using Tx = sv::PhysicalRoutedLayoutIrTerminalAnchorPinnedTransaction;
  using Side = sv::PinnedTransactionSide;
  auto docs = base_documents();
  const auto built = seal(docs);
  const std::string in_set = "outputs/" + kJob + "/" + built.set_sha + "/" + std::string(sv::kPinnedFiles[0].name);
  struct Case {
    std::string job, n, t, r;
    std::optional<sv::PinnedTransactionError> error;  // none: begins
  };
  const std::vector<Case> cases = {
      {kJob, "s/n.json", "s/t.json", "s/r.json", std::nullopt},
      {hex('A'), "s/n.json", "s/t.json", "s/r.json", {{VerifyError::InvalidSha256, Side::OutputSetSide}}},
      {hex('b'), "s/n.json", "s/t.json", "s/r.json", {{VerifyError::FileSetMismatch, Side::OutputSetSide}}},
      {kJob, "s/missing.json", "s/t.json", "s/r.json", {{VerifyError::FileSetMismatch, Side::SourcesSide}}},
      {kJob, "s/n.json", "s/empty.json", "s/r.json", {{VerifyError::LimitExceeded, Side::SourcesSide}}},
      {kJob, "s/n.json", "s/t.json", "s/link.json", {{VerifyError::FileSetMismatch, Side::SourcesSide}}},
      {kJob, "s/n.json", "s/t.json", "s/n.json", {{VerifyError::FileSetMismatch, Side::SourcesSide}}},
      {kJob, in_set, "s/t.json", "s/r.json", {{VerifyError::FileSetMismatch, Side::SourcesSide}}},
      {kJob, "s/n.json", "s/t.json", "s/\xff.json", {{VerifyError::InvalidArtifact, Side::SourcesSide}}},
  };
  for (const auto& c : cases) {
    SetOnDisk set(built);
    const auto root = set.ws.path();
    write_file(root + "/s/n.json", "{\"n\":1}");
    write_file(root + "/s/t.json", "{\"t\":2}");
    write_file(root + "/s/r.json", "{\"r\":3}");
    write_file(root + "/s/empty.json", "");
    ASSERT_EQ(::symlink("r.json", (root + "/s/link.json").c_str()), 0);
    auto tx = Tx::begin(root, c.job, built.set_sha, c.n, c.t, c.r);
    if (c.error) {
      ASSERT_FALSE(tx) << c.n << " " << c.t << " " << c.r;
      EXPECT_EQ(tx.error().kind, c.error->kind) << c.n << " " << c.t << " " << c.r;
      EXPECT_EQ(tx.error().side, c.error->side) << c.n << " " << c.t << " " << c.r;
      continue;
    }
    ASSERT_TRUE(tx);
    EXPECT_EQ(tx->read_source(0).value(), "{\"n\":1}");
    EXPECT_EQ(tx->read_source(1).value(), "{\"t\":2}");
    EXPECT_EQ(tx->read_source(2).value(), "{\"r\":3}");
    EXPECT_EQ(tx->read_source(3).error(), VerifyError::InvalidArtifact);
    EXPECT_TRUE(tx->finalize());
  }
  // Changes after begin are found by finalize: a source rewritten in place,
  // a source replaced by an identical copy, a set file rewritten.
  const std::vector<std::function<void(const SetOnDisk&)>> changes = {
      [](const SetOnDisk& s) { write_file(s.ws.path() + "/s/t.json", "{\"t\":9}"); },
      [](const SetOnDisk& s) {
        write_file(s.ws.path() + "/s/copy.json", "{\"r\":3}");
        ASSERT_EQ(::rename((s.ws.path() + "/s/copy.json").c_str(), (s.ws.path() + "/s/r.json").c_str()), 0);
      },
      [](const SetOnDisk& s) {
        int fd = ::open(s.path(sv::kPinnedFiles[1].name).c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        ASSERT_EQ(::write(fd, " ", 1), 1);
        ::close(fd);
      },
  };
  for (const auto& change : changes) {
    SetOnDisk set(built);
    const auto root = set.ws.path();
    write_file(root + "/s/n.json", "{\"n\":1}");
    write_file(root + "/s/t.json", "{\"t\":2}");
    write_file(root + "/s/r.json", "{\"r\":3}");
    auto tx = Tx::begin(root, kJob, built.set_sha, "s/n.json", "s/t.json", "s/r.json");
    ASSERT_TRUE(tx);
    change(set);
    EXPECT_EQ(tx->finalize().error(), VerifyError::ChangedDuringReadback);
  }
}

TEST(RoutedLayoutIrTerminalAnchorSources, SourceFailuresTranslateToTheSourceKinds) {
  using E = sv::PhysicalRoutedLayoutIrTerminalAnchorVerifyError;
  const std::vector<std::pair<VerifyError, E>> table = {
      {VerifyError::InvalidSha256, E::SourceIo},          {VerifyError::InvalidWorkspaceRoot, E::SourceIo},
      {VerifyError::Io, E::SourceIo},                     {VerifyError::ChangedDuringReadback, E::SourceIo},
      {VerifyError::FileSetMismatch, E::SourceIo},        {VerifyError::LimitExceeded, E::SourceLimitExceeded},
      {VerifyError::InvalidArtifact, E::SourceInvalid},   {VerifyError::NonCanonicalJson, E::SourceNonCanonicalJson},
      {VerifyError::SizeMismatch, E::SourceMismatch},     {VerifyError::DigestMismatch, E::SourceMismatch},
      {VerifyError::IdentityMismatch, E::SourceMismatch},
  };
  for (const auto& [from, to] : table) EXPECT_EQ(sv::terminal_anchor_source_error(from), to);
  EXPECT_EQ(sv::terminal_anchor_set_error(VerifyError::IdentityMismatch), E::IdentityMismatch);
  EXPECT_EQ(sv::terminal_anchor_set_error(VerifyError::InvalidSha256), E::InvalidSha256);
}
