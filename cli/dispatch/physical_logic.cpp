// The logic-netlist verification readback: quor streams the source netlist to
// the runner, keeps the bytes it sent, and shows the runner's receipt only
// when its embedded semantic receipt, its claims and its source binding hold
// against the netlist quor re-validates itself.
#include "base/err/error.hpp"
#include "cli/dispatch/paths.hpp"
#include "cli/dispatch/physical_netlist.hpp"

namespace quor_cli::dispatch::physical_readback {

namespace {

constexpr std::string_view kReceiptSchema = "tessavirn.physical.local-routed-layout-ir-logic-netlist-verification.v0";
constexpr std::string_view kBadSize = "invalid Physical routed LayoutIR LogicNetlist verification receipt size";
constexpr std::string_view kNoNewline = "Physical routed LayoutIR LogicNetlist verification receipt must have one newline";
constexpr std::string_view kNoncanonical = "noncanonical Physical routed LayoutIR LogicNetlist verification receipt";
constexpr std::string_view kInvalid = "invalid Physical routed LayoutIR LogicNetlist verification receipt";
constexpr std::string_view kBinding = "invalid Physical routed LayoutIR LogicNetlist source binding";

std::unexpected<std::string> error(std::string_view text) { return std::unexpected(std::string(text)); }

}  // namespace

physical::PublicPhysicalRoutedLayoutIrSemanticAuthorityV0 logic_netlist_expected_authority() {
  physical::PublicPhysicalRoutedLayoutIrSemanticAuthorityV0 a;
  for (std::size_t i = 0; i < 6; ++i) a.flags[i] = true;
  return a;
}

void PublicPhysicalRoutedLayoutIrLogicNetlistReceiptV0::write_json(quor_json::Writer& w) const {
  quor_json::write(w, *this);
}

std::expected<PublicPhysicalRoutedLayoutIrLogicNetlistReceiptV0, std::string>
PublicPhysicalRoutedLayoutIrLogicNetlistReceiptV0::from_json_bytes(std::string_view bytes) {
  auto r = quor_json::read<PublicPhysicalRoutedLayoutIrLogicNetlistReceiptV0>(bytes);
  if (!r) return std::unexpected(r.error().describe());
  return std::move(*r);
}

std::expected<void, std::string> check_logic_netlist_verification_output(std::string_view out,
                                                                         std::string_view source,
                                                                         std::string_view job, std::string_view set) {
  if (out.empty() || out.size() > kLogicReceiptMaxBytes) return error(kBadSize);
  if (out.back() != '\n') return error(kNoNewline);
  auto r = PublicPhysicalRoutedLayoutIrLogicNetlistReceiptV0::from_json_bytes(out.substr(0, out.size() - 1));
  if (!r) return std::unexpected(std::move(r).error());
  if (physical::compact_json(*r) + "\n" != out) return error(kNoncanonical);
  if (auto ok = check_semantic_verification_receipt(r->semantic_verification, job, set); !ok)
    return std::unexpected(std::move(ok).error());
  if (r->schema != kReceiptSchema || !authority_flags_equal(r->authority, logic_netlist_expected_authority()) ||
      !is_lower_hex_digits(r->source_endpoint_projection_sha256, 64))
    return error(kInvalid);

  auto computed = revalidate_source_logic_netlist(source);
  if (!computed) return std::unexpected(std::move(computed).error());
  const auto& s = r->source_logic_netlist;
  const auto& c = computed->source;
  const auto& logic = r->semantic_verification.input_logic;
  bool bound = s.schema == c.schema && s.top == c.top && s.input_sha256 == c.input_sha256 &&
               s.content_sha256 == c.content_sha256 && s.size_bytes == c.size_bytes && s.port_count == c.port_count &&
               s.port_bit_count == c.port_bit_count && s.net_count == c.net_count && s.cell_count == c.cell_count &&
               r->source_endpoint_count == computed->endpoints &&
               r->source_endpoint_projection_sha256 == computed->projection_sha256 && logic.schema == s.schema &&
               logic.top == s.top && logic.content_sha256 == s.content_sha256 && logic.net_count == s.net_count &&
               logic.cell_count == s.cell_count;
  if (!bound) return error(kBinding);
  return {};
}

Outcome verify_logic_netlist_receipt(const Context& ctx, const std::string& project, const std::string& job,
                                     const std::string& set) {
  // The netlist is streamed from standard input only once the project is
  // open and the runner has started, so a refused launch never waits on it.
  auto run = run_physical_sibling_runner(
      project,
      {"routed-layout-ir-logic-netlist-verify", "--workspace-root", ".", "--job-sha256", job, "--set-sha256", set},
      ctx.fds.in, "Physical routed LayoutIR LogicNetlist",
      "Physical routed LayoutIR LogicNetlist verification requires the installed sibling runner");
  if (!run) return fail(std::move(run).error());
  if (run->exit_code != 0) return relay_runner_failure(ctx, *run);
  if (auto ok = check_logic_netlist_verification_output(run->out, run->source, job, set); !ok)
    return fail(std::move(ok).error());
  if (auto ok = quor_base::io::write_all(ctx.fds.out, run->out); !ok) return fail(ok.error().text());
  return 0;
}

}  // namespace quor_cli::dispatch::physical_readback
