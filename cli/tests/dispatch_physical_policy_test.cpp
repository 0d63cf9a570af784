// The route-search policy readback: a stand-in runner (sealed from beside
// quor, run in the pinned project) prints receipt.txt; quor prints it only
// when it is the exact canonical receipt with consistent fields and bindings.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "base/hash/sha256.hpp"
#include "cli/dispatch/physical_readback.hpp"
#include "cli/tests/dispatch_support.hpp"
#include "cli/tests/physical_runner_fixture.hpp"

namespace {

using namespace quor_cli::dispatch::physical_readback;
using quor_cli::dispatch::physical::compact_json;

const std::string kRunner = R"SH(#!/bin/sh
[ "$1 $2 $3 $4 $6" = "route-search-policy-materialization-readback --workspace-root . --job-sha256 --set-sha256" ] || exit 9
[ -f stderr.txt ] && printf '%s' "$(cat stderr.txt)" >&2
[ -f status ] && exit "$(cat status)"
cat receipt.txt
)SH";

struct Fixture : physical_test::RunnerProject {
  Fixture() : RunnerProject(kRunner) {}
  void reset() const { remove({"status", "stderr.txt", "receipt.txt"}); }
  quor_testing::ProgramRun readback(const std::string& job, const std::string& set, bool json = false) const {
    std::vector<std::string> args = {"physical", "route-search-policy-materialization-readback", "--project",
                                     project, "--job-sha256", job, "--set-sha256", set};
    if (json) args.insert(args.begin(), "--json");
    return inst.quor(args);
  }
};

const Fixture& fixture() {
  // Destroyed at exit, which removes its copy of quor.
  static const Fixture f;
  return f;
}

const std::string kJob = std::string(64, 'c');

// A consistent receipt: the artifact entry binds the policy, the set
// identity is the digest of the manifest.
PublicPhysicalRouteSearchPolicyReadbackV0 receipt() {
  PublicPhysicalRouteSearchPolicyReadbackV0 r;
  auto& p = r.route_search_policy;
  p.schema = "physical-synthetic-route-search-policy.v0";
  p.producer = {"quor_physical_route_search_policy_materialization", "0", "bounded_zero_heuristic_lexicographic_dijkstra",
                "0"};
  p.deterministic_seed = 18446744073709551615ull;
  p.route_search_problem_sha256 = std::string(64, 'd');
  p.work_budget = {262144, 1048576, 1048576};
  auto& m = r.manifest;
  m.schema = "tessavirn.physical.local-route-search-policy-materialization-output-set.v0";
  m.job_sha256 = kJob;
  m.operation_contract_id = "physical-route-search-policy-materialization-job.v0";
  m.numeric_policy_id = "physical-synthetic-route-search-policy-materialization-exact.v0";
  m.runner_version = "x-source-unqualified";
  m.artifact = {"physical-synthetic-route-search-policy", "route_search_policy",
                "physical-synthetic-route-search-policy.v0", "", 0, "physical-synthetic-route-search-policy.json"};
  r.job_sha256 = kJob;
  return r;
}

// Re-derives both bindings after a change.
PublicPhysicalRouteSearchPolicyReadbackV0 bound(PublicPhysicalRouteSearchPolicyReadbackV0 r) {
  const std::string policy = compact_json(r.route_search_policy);
  r.manifest.artifact.sha256 = quor_base::hash::sha256_hex(policy);
  r.manifest.artifact.size_bytes = policy.size();
  r.set_sha256 = quor_base::hash::sha256_hex(compact_json(r.manifest));
  return r;
}

std::string line(const PublicPhysicalRouteSearchPolicyReadbackV0& r) { return compact_json(r) + "\n"; }

TEST(DispatchPhysicalPolicy, AnExactReceiptIsPrintedAsReceived) {
  const auto& f = fixture();
  f.reset();
  const auto r = bound(receipt());
  f.put("receipt.txt", line(r));
  for (bool json : {false, true}) {
    SCOPED_TRACE(json);
    auto run = f.readback(kJob, r.set_sha256, json);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, line(r));
    EXPECT_EQ(run.err, "");
  }
}

struct Case {
  const char* name;
  std::function<std::string(PublicPhysicalRouteSearchPolicyReadbackV0&)> bytes;  // may change the record
  std::string message;
};

TEST(DispatchPhysicalPolicy, ReceiptChecks) {
  auto rebound = [](std::function<void(PublicPhysicalRouteSearchPolicyReadbackV0&)> change) {
    return [change](PublicPhysicalRouteSearchPolicyReadbackV0& r) {
      change(r);
      r = bound(r);
      return line(r);
    };
  };
  const Case cases[] = {
      {"empty output", [](auto&) { return std::string(); },
       "invalid Physical route-search policy readback receipt size"},
      {"no final line feed", [](auto& r) { return compact_json(r); },
       "Physical route-search policy readback receipt must have one newline"},
      {"carriage return before the line feed", [](auto& r) { return compact_json(r) + "\r\n"; },
       "noncanonical Physical route-search policy readback receipt"},
      {"two line feeds", [](auto& r) { return compact_json(r) + "\n\n"; },
       "noncanonical Physical route-search policy readback receipt"},
      {"white space between tokens", [](auto& r) { return " " + compact_json(r) + "\n"; },
       "noncanonical Physical route-search policy readback receipt"},
      {"an undeclared member",
       [](auto& r) { return compact_json(r).substr(0, compact_json(r).size() - 1) + ",\"x\":1}\n"; },
       "unknown field `x`, expected one of `job_sha256`, `set_sha256`, `manifest`, `route_search_policy`"},
      {"frontier one over its limit", rebound([](auto& r) { r.route_search_policy.work_budget.max_frontier_states = 262145; }),
       "invalid Physical route-search policy readback receipt"},
      {"total below the per-connection budget",
       rebound([](auto& r) { r.route_search_policy.work_budget.max_total_expanded_states = 1048575; }),
       "invalid Physical route-search policy readback receipt"},
      {"a runner version without a stem", rebound([](auto& r) { r.manifest.runner_version = "-source-unqualified"; }),
       "invalid Physical route-search policy readback receipt"},
      {"producer version other than 0", rebound([](auto& r) { r.route_search_policy.producer.version = "00"; }),
       "invalid Physical route-search policy readback receipt"},
      {"artifact size off by one",
       [](auto& r) {
         r.manifest.artifact.size_bytes += 1;
         r.set_sha256 = quor_base::hash::sha256_hex(compact_json(r.manifest));
         return line(r);
       },
       "Physical route-search policy artifact binding mismatch"},
      {"set identity is not the manifest digest",
       [](auto& r) {
         r.set_sha256 = std::string(64, 'e');
         return line(r);
       },
       "Physical route-search policy manifest binding mismatch"},
  };
  const auto& f = fixture();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    f.reset();
    auto r = bound(receipt());
    f.put("receipt.txt", c.bytes(r));
    auto run = f.readback(kJob, r.set_sha256);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(run.err.starts_with("error: " + c.message)) << run.err;
    EXPECT_TRUE(run.err.ends_with("\n"));
  }
}

TEST(DispatchPhysicalPolicy, RunnerFailuresAndStreams) {
  const auto& f = fixture();
  const auto r = bound(receipt());
  f.reset();
  f.put("status", "3");
  f.put("stderr.txt", "no such output set");
  auto failed = f.readback(kJob, r.set_sha256);
  EXPECT_EQ(failed.status, 3);
  EXPECT_EQ(failed.out, "");
  EXPECT_EQ(failed.err, "no such output set\n");

  f.reset();
  f.put("receipt.txt", line(r));
  f.put("stderr.txt", "warning");
  auto noisy = f.readback(kJob, r.set_sha256);
  EXPECT_EQ(noisy.status, 1);
  EXPECT_EQ(noisy.out, "");
  EXPECT_EQ(noisy.err,
            "error: Physical route-search policy materialization readback wrote stderr on success\n");

  // The job identity is compared byte for byte with what the runner wrote.
  f.reset();
  auto other = receipt();
  other.job_sha256 = std::string(64, 'a');
  other.manifest.job_sha256 = std::string(64, 'a');
  f.put("receipt.txt", line(bound(other)));
  auto wrong_job = f.readback(kJob, bound(other).set_sha256);
  EXPECT_EQ(wrong_job.status, 1);
  EXPECT_EQ(wrong_job.err, "error: invalid Physical route-search policy readback receipt\n");
  f.reset();
}

TEST(DispatchPhysicalPolicy, SourceUnqualifiedPolicyIds) {
  EXPECT_FALSE(is_source_unqualified_policy_id("-source-unqualified"));
  EXPECT_TRUE(is_source_unqualified_policy_id("x-source-unqualified"));
  EXPECT_FALSE(is_source_unqualified_policy_id("a b-source-unqualified"));
  EXPECT_FALSE(is_source_unqualified_policy_id("a/b-source-unqualified"));
  EXPECT_TRUE(is_source_unqualified_policy_id(std::string(256, 'v') + "-source-unqualified"));
  EXPECT_FALSE(is_source_unqualified_policy_id(std::string(257, 'v') + "-source-unqualified"));
  EXPECT_TRUE(is_source_unqualified_policy_id("A+b.c_d-1-source-unqualified"));
}

}  // namespace
