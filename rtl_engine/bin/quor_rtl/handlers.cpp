#include "rtl_engine/bin/quor_rtl/handlers.hpp"

#include <algorithm>

#include "base/json/json.hpp"
#include "base/text/text.hpp"
#include "rtl_engine/artifact_store/result_store.hpp"
#include "rtl_engine/artifact_store/schematic_store.hpp"
#include "rtl_engine/bin/quor_rtl/bounded_input.hpp"
#include "rtl_engine/operation/execution.hpp"

namespace quor_rtl {
namespace {

namespace op = quor_rtl_engine::operation;

std::unexpected<std::string> fail(std::string message) { return std::unexpected(std::move(message)); }

// Commands whose engines are not part of this build refuse plainly, after
// their arguments and inputs have been checked like any other command's.
constexpr std::string_view kNoLanguageService = "SystemVerilog symbol analysis is not available in this build";

std::string parse_failure(std::string_view id, const quor_json::ReadError& e) {
  return "invalid " + std::string(id) + " request JSON: " + e.describe();
}

}  // namespace

Outcome run_synth(std::string top, SynthOutput output, std::vector<SourcePair> pairs) {
  if (pairs.size() > kMaxSynthSources) {
    return fail("synthesis source count " + std::to_string(pairs.size()) + " exceeds " +
                std::to_string(kMaxSynthSources));
  }
  std::stable_sort(pairs.begin(), pairs.end(),
                   [](const SourcePair& a, const SourcePair& b) { return a.logical_path < b.logical_path; });
  for (std::size_t i = 1; i < pairs.size(); ++i) {
    if (pairs[i].logical_path == pairs[i - 1].logical_path) {
      return fail("duplicate source path `" + pairs[i].logical_path + "`");
    }
  }
  std::vector<op::RtlSourceV1> sources;
  sources.reserve(pairs.size());
  std::uint64_t budget = kMaxSynthBundleBytes;
  for (SourcePair& p : pairs) {
    auto text = read_bounded_utf8_regular_file(p.disk_path, kLabelSource, kMaxSynthSourceBytes, budget);
    if (!text) return fail(std::move(text.error()));
    budget -= text->size();  // the reader never returns more than the budget
    sources.push_back(op::RtlSourceV1{std::move(p.logical_path), std::move(*text)});
  }
  auto result = op::execute_synth_v1(op::synth_request_v1(std::move(top), std::move(sources)));
  if (!result) return fail(result.error().text());
  const auto& payload = result->artifact.payload;
  switch (output) {
    case SynthOutput::Compact:
      return quor_json::to_compact(payload);
    case SynthOutput::Pretty:
      return quor_json::to_indented(payload);
    case SynthOutput::NetlistOnly:
      return quor_json::to_compact(payload.netlist);
  }
  return fail("unknown synthesis output form");
}

Outcome run_analysis(const std::vector<std::string>&) { return fail(std::string(kNoLanguageService)); }

Outcome run_product_operation(const std::string& word, int in_fd) {
  auto bytes = read_product_request(in_fd);
  if (!bytes) return fail(std::move(bytes.error()));
  if (word == "analyze") {
    auto request = op::read_analysis_request(*bytes);
    if (!request) return fail(parse_failure("tessavirn.rtl.analysis.v1", request.error()));
    return fail(std::string(kNoLanguageService));
  }
  if (word == "synthesize") {
    auto request = op::read_synth_request(*bytes);
    if (!request) return fail(parse_failure("tessavirn.rtl.synth.v1", request.error()));
    auto result = op::execute_synth_v1(std::move(*request));
    if (!result) return fail(result.error().text());
    return quor_json::to_compact(*result);
  }
  if (word == "map") {
    auto request = op::read_map_request(*bytes);
    if (!request) return fail(parse_failure("tessavirn.rtl.map.v1", request.error()));
    auto result = op::execute_map_v1(std::move(*request));
    if (!result) return fail(result.error().text());
    return quor_json::to_compact(*result);
  }
  return fail("unknown product operation `" + word + "`");
}

Outcome run_simulate(const std::string& word, const std::string& request, int in_fd) {
  auto bytes = read_simulation_request(request, in_fd);
  if (!bytes) return fail(std::move(bytes.error()));
  auto envelope = op::read_simulation_request_v1(*bytes);
  if (!envelope) return fail(parse_failure("tessavirn.rtl.simulate.v1", envelope.error()));
  if (word == "admit") {
    auto admission = op::admit_simulation_v1(std::move(*envelope));
    if (!admission) return fail(admission.error().text());
    return quor_json::to_indented(*admission);
  }
  if (word == "preflight") {
    auto preflight = op::preflight_simulation_v1(std::move(*envelope));
    if (!preflight) return fail(preflight.error().text());
    return quor_json::to_indented(*preflight);
  }
  auto result = op::execute_simulation_v1(std::move(*envelope));
  if (!result) return fail(result.error().text());
  return quor_json::to_compact(*result);
}

Outcome run_simulate_v2(const std::string& word, const std::optional<std::string>& request, int in_fd) {
  if (word == "capabilities") return quor_json::to_indented(quor_rtl_engine::simulation_v2::capabilities());
  auto bytes = read_simulation_request(request.value_or(std::string()), in_fd);
  if (!bytes) return fail(std::move(bytes.error()));
  auto envelope = op::read_simulation_request_v2(*bytes);
  if (!envelope) return fail(parse_failure("tessavirn.rtl.simulate.v2", envelope.error()));
  if (word == "admit") {
    auto admission = op::admit_simulation_v2(std::move(*envelope));
    if (!admission) return fail(admission.error().text());
    return quor_json::to_indented(*admission);
  }
  if (word == "preflight") {
    auto preflight = op::preflight_simulation_v2(std::move(*envelope));
    if (!preflight) return fail(preflight.error().text());
    return quor_json::to_indented(*preflight);
  }
  auto result = op::execute_simulation_v2(std::move(*envelope));
  if (!result) return fail(result.error().text());
  return quor_json::to_compact(*result);
}

Outcome run_map(const std::string& netlist_path, const std::string& liberty_path, bool pretty) {
  auto netlist = read_bounded_regular_file(netlist_path, kLabelNetlist, kMaxNetlistFileBytes);
  if (!netlist) return fail(std::move(netlist.error()));
  auto liberty = read_bounded_regular_file(liberty_path, kLabelLiberty, kMaxLibertyFileBytes);
  if (!liberty) return fail(std::move(liberty.error()));
  auto result = op::execute_map_v1(op::map_request_v1(*netlist, *liberty));
  if (!result) return fail(result.error().text());
  const auto& report = result->artifact.payload;
  return pretty ? quor_json::to_indented(report) : quor_json::to_compact(report);
}

Outcome run_artifact(const std::string& word, const std::string& workspace, bool schematic,
                     const std::vector<std::string>& positional, int in_fd) {
  namespace store = quor_rtl_engine::artifact_store;
  // The store opens (and creates its directories) before the word or the
  // positional count is looked at.
  if (schematic) {
    auto opened = store::RtlSchematicArtifactStore::open(workspace);
    if (!opened) return fail(opened.error().display());
    if (word == "list") {
      if (!positional.empty()) return fail("artifact list --schematic accepts no positional arguments");
      auto manifests = opened->list();
      if (!manifests) return fail(manifests.error().display());
      return quor_json::to_indented(*manifests);
    }
    if (word == "show") {
      if (positional.size() != 1) return fail("artifact show --schematic requires exactly one entry id");
      auto bytes = opened->load_document_json(positional[0]);
      if (!bytes) return fail(bytes.error().display());
      if (!quor_base::text::valid_utf8(*bytes)) return fail("stored RTL schematic is not UTF-8 JSON");
      return std::move(*bytes);
    }
    if (word == "store") {
      if (positional.size() != 1) return fail("artifact store --schematic requires exactly one receipt JSON path or -");
      auto bytes = read_artifact_result(positional[0], in_fd);
      if (!bytes) return fail(std::move(bytes.error()));
      auto manifest = opened->store_document_json(*bytes);
      if (!manifest) return fail(manifest.error().display());
      return quor_json::to_indented(*manifest);
    }
    return fail("unknown artifact command `" + word + "`");
  }
  auto opened = store::RtlArtifactStore::open(workspace);
  if (!opened) return fail(opened.error().display());
  if (word == "list") {
    if (!positional.empty()) return fail("artifact list accepts no positional arguments");
    auto manifests = opened->list();
    if (!manifests) return fail(manifests.error().display());
    return quor_json::to_indented(*manifests);
  }
  if (word == "show") {
    if (positional.size() != 1) return fail("artifact show requires exactly one entry id");
    auto bytes = opened->load_result_json(positional[0]);
    if (!bytes) return fail(bytes.error().display());
    if (!quor_base::text::valid_utf8(*bytes)) return fail("stored RTL operation result is not UTF-8 JSON");
    return std::move(*bytes);
  }
  if (word == "store") {
    if (positional.size() != 1) return fail("artifact store requires exactly one result JSON path or -");
    auto bytes = read_artifact_result(positional[0], in_fd);
    if (!bytes) return fail(std::move(bytes.error()));
    auto manifest = opened->store_result_json(*bytes);
    if (!manifest) return fail(manifest.error().display());
    return quor_json::to_indented(*manifest);
  }
  return fail("unknown artifact command `" + word + "`");
}


}  // namespace quor_rtl
