// The logic netlist verifier: the set is pinned before standard input is
// read, the netlist is proven canonical and valid before any set file is
// read, and the pinned set's final re-check runs on every path once standard
// input was reached, its failure replacing whatever came before.
#include "physical_local_runner/routed_layout_ir_semantic_verify/logic_netlist_verify.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <utility>

#include "base/io/io.hpp"
#include "base/json/json.hpp"
#include "eda_artifacts/logic_netlist.hpp"

namespace quor_physical_local_runner::semantic_verify {

namespace {

std::unexpected<VerifyError> fail(VerifyError e) { return std::unexpected(e); }

using Pin = SemanticLogicPinV0;

// The input pins of each cell kind, in the kind's slot order (and so in pin
// sort order).
std::array<std::optional<Pin>, 3> input_pins(const quor_eda_artifacts::LogicCellKind& kind) {
  switch (kind.index()) {
    case 0:
    case 1: return {Pin::A, std::nullopt, std::nullopt};
    case 2:
    case 3:
    case 4: return {Pin::A, Pin::B, std::nullopt};
    case 5: return {Pin::Select, Pin::WhenFalse, Pin::WhenTrue};
    case 6: return {Pin::Clock, Pin::D, std::nullopt};
    default: return {Pin::Clock, Pin::D, Pin::Reset};
  }
}

bool endpoint_less(const SemanticLayoutEndpointV0& x, const SemanticLayoutEndpointV0& y) {
  const auto* xp = std::get_if<endpoint::TopPort>(&x);
  const auto* yp = std::get_if<endpoint::TopPort>(&y);
  if (xp && yp) {
    if (int c = std::string_view(xp->port_name).compare(yp->port_name); c != 0) return c < 0;
    return xp->bit_index < yp->bit_index;
  }
  if (xp || yp) return xp != nullptr;
  const auto& xi = std::get<endpoint::InstancePin>(x);
  const auto& yi = std::get<endpoint::InstancePin>(y);
  if (xi.logic_cell != yi.logic_cell) return xi.logic_cell < yi.logic_cell;
  return static_cast<int>(xi.pin) < static_cast<int>(yi.pin);
}

bool endpoint_equal(const SemanticLayoutEndpointV0& x, const SemanticLayoutEndpointV0& y) {
  if (x.index() != y.index()) return false;
  if (const auto* xp = std::get_if<endpoint::TopPort>(&x)) {
    const auto& yp = std::get<endpoint::TopPort>(y);
    return xp->port_name == yp.port_name && xp->bit_index == yp.bit_index;
  }
  const auto& xi = std::get<endpoint::InstancePin>(x);
  const auto& yi = std::get<endpoint::InstancePin>(y);
  return xi.logic_cell == yi.logic_cell && xi.pin == yi.pin;
}

bool fits_u32(std::uint64_t v) { return v <= std::numeric_limits<std::uint32_t>::max(); }

}  // namespace

SourceKind source_kind(VerifyError kind) {
  switch (kind) {
    case VerifyError::Io: return SourceKind::SourceIo;
    case VerifyError::LimitExceeded: return SourceKind::SourceLimitExceeded;
    case VerifyError::NonCanonicalJson: return SourceKind::SourceNonCanonicalJson;
    case VerifyError::IdentityMismatch: return SourceKind::SourceMismatch;
    default: return SourceKind::SourceInvalid;
  }
}

Verified<void> push_source_endpoint(std::vector<std::vector<SemanticLayoutEndpointV0>>& lists, std::uint64_t& count,
                                    std::uint64_t net, SemanticLayoutEndpointV0 endpoint) {
  if (count >= kSourceMaxEndpoints) return fail(VerifyError::LimitExceeded);
  if (net >= lists.size()) return fail(VerifyError::InvalidArtifact);
  lists[net].push_back(std::move(endpoint));
  ++count;
  return {};
}

Verified<SemanticSourceLogicNetlist> preflight_source_logic_netlist(std::string_view bytes) {
  using quor_eda_artifacts::LogicNetlist;
  // 1.-2. Present, readable, and its own canonical writing.
  if (bytes.empty()) return fail(VerifyError::InvalidArtifact);
  auto read = LogicNetlist::read_json(bytes);
  if (!read) return fail(VerifyError::InvalidArtifact);
  const LogicNetlist& n = *read;
  if (n.write_json() != bytes) return fail(VerifyError::NonCanonicalJson);
  // 3. Limits, in their fixed order.
  if (n.nets.size() > kSourceMaxNets || n.cells.size() > kSourceMaxCells || n.top.size() > kSourceMaxText) {
    return fail(VerifyError::LimitExceeded);
  }
  for (const auto& p : n.ports) {
    if (p.name.size() > kSourceMaxText) return fail(VerifyError::LimitExceeded);
  }
  for (const auto& net : n.nets) {
    if (net.name && net.name->size() > kSourceMaxText) return fail(VerifyError::LimitExceeded);
  }
  for (const auto& c : n.cells) {
    if (c.name.size() > kSourceMaxText) return fail(VerifyError::LimitExceeded);
  }
  std::uint64_t port_bits = 0;
  for (const auto& p : n.ports) {
    if (p.bits_lsb0.size() > kSourceMaxPortBits) return fail(VerifyError::LimitExceeded);
    port_bits += p.bits_lsb0.size();
    if (port_bits > kSourceMaxTotalPortBits) return fail(VerifyError::LimitExceeded);
  }
  // 4. The netlist's own rules.
  if (!n.validate()) return fail(VerifyError::InvalidArtifact);
  // 5. Endpoints: port bits in order, then each cell's output and inputs.
  SemanticSourceLogicNetlist out;
  out.endpoints.resize(n.nets.size());
  for (const auto& p : n.ports) {
    for (std::size_t i = 0; i < p.bits_lsb0.size(); ++i) {
      auto net = quor_eda_artifacts::net_of(p.bits_lsb0[i]);
      if (!net) continue;
      if (auto ok = push_source_endpoint(out.endpoints, out.endpoint_count, *net,
                                         endpoint::TopPort{p.name, static_cast<std::uint32_t>(i)});
          !ok) {
        return std::unexpected(ok.error());
      }
    }
  }
  for (const auto& c : n.cells) {
    if (auto ok = push_source_endpoint(out.endpoints, out.endpoint_count, c.output,
                                       endpoint::InstancePin{c.id, Pin::Output});
        !ok) {
      return std::unexpected(ok.error());
    }
    const auto bits = quor_eda_artifacts::input_bits(c.kind);
    const auto pins = input_pins(c.kind);
    for (std::size_t s = 0; s < 3; ++s) {
      if (!bits[s] || !pins[s]) continue;
      auto net = quor_eda_artifacts::net_of(*bits[s]);
      if (!net) continue;
      if (auto ok = push_source_endpoint(out.endpoints, out.endpoint_count, *net, endpoint::InstancePin{c.id, *pins[s]});
          !ok) {
        return std::unexpected(ok.error());
      }
    }
  }
  // 6. Each net's list in the layout's endpoint order.
  for (auto& list : out.endpoints) std::stable_sort(list.begin(), list.end(), endpoint_less);
  // 7.-8. The record.
  if (!fits_u32(n.ports.size()) || !fits_u32(n.nets.size()) || !fits_u32(n.cells.size())) {
    return fail(VerifyError::LimitExceeded);
  }
  out.record = {n.schema,
                n.top,
                n.input_sha256,
                sha256_hex(bytes),
                bytes.size(),
                static_cast<std::uint32_t>(n.ports.size()),
                port_bits,
                static_cast<std::uint32_t>(n.nets.size()),
                static_cast<std::uint32_t>(n.cells.size())};
  // 9. The projection document, only hashed.
  SemanticSourceEndpointProjectionV0 projection;
  projection.schema = kSourceEndpointProjectionSchema;
  projection.source_logic_netlist = out.record;
  projection.nets.reserve(out.endpoints.size());
  for (std::size_t i = 0; i < out.endpoints.size(); ++i) {
    if (!fits_u32(i)) return fail(VerifyError::LimitExceeded);
    projection.nets.push_back({static_cast<std::uint32_t>(i), out.endpoints[i]});
  }
  out.source_endpoint_projection_sha256 = sha256_hex(quor_json::to_compact(projection));
  return out;
}

Verified<void> validate_source_logic_netlist_equivalence(const SemanticSourceLogicNetlist& source,
                                                         const SemanticLayoutIrV0& layout) {
  const auto& logic = layout.input_logic;
  const auto& s = source.record;
  if (logic.schema != s.schema || logic.top != s.top || logic.content_sha256 != s.content_sha256 ||
      logic.net_count != s.net_count || logic.cell_count != s.cell_count) {
    return fail(VerifyError::IdentityMismatch);
  }
  if (layout.nets.size() != source.endpoints.size()) return fail(VerifyError::IdentityMismatch);
  std::uint64_t compared = 0;
  for (std::size_t i = 0; i < layout.nets.size(); ++i) {
    const auto& want = source.endpoints[i];
    const auto& have = layout.nets[i].endpoints;
    compared += want.size() + have.size();
    if (compared > kSourceMaxComparedEndpoints) return fail(VerifyError::LimitExceeded);
    if (want.size() != have.size()) return fail(VerifyError::IdentityMismatch);
    for (std::size_t k = 0; k < want.size(); ++k) {
      if (!endpoint_equal(want[k], have[k])) return fail(VerifyError::IdentityMismatch);
    }
  }
  return {};
}

Verified<PhysicalRoutedLayoutIrLogicNetlistVerifyReceiptV0> build_logic_netlist_verification_receipt(
    const SemanticSourceLogicNetlist& source, PhysicalRoutedLayoutIrSemanticVerifyReceiptV0 semantic) {
  PhysicalRoutedLayoutIrLogicNetlistVerifyReceiptV0 r;
  r.schema = kLogicNetlistReceiptSchema;
  r.semantic_verification = std::move(semantic);
  r.source_logic_netlist = source.record;
  r.source_endpoint_count = source.endpoint_count;
  r.source_endpoint_projection_sha256 = source.source_endpoint_projection_sha256;
  auto& a = r.authority;
  a.read_only_output_set_verification = a.strict_layout_ir_semantics = a.geometry_digest_recomputation =
      a.connectivity_digest_recomputation = a.exact_projection_segment_mapping = a.source_logic_netlist_equivalence =
          true;
  if (quor_json::to_compact(r).size() >= kReceiptLimit) return fail(VerifyError::LimitExceeded);
  return r;
}

std::expected<PhysicalRoutedLayoutIrLogicNetlistVerifyReceiptV0, LogicNetlistError>
verify_physical_routed_layout_ir_logic_netlist_pinned_root(std::string_view workspace_root,
                                                           std::string_view job_sha256, std::string_view set_sha256,
                                                           int in) {
  using Result = std::expected<PhysicalRoutedLayoutIrLogicNetlistVerifyReceiptV0, LogicNetlistError>;
  auto semantic = [](VerifyError e) { return Result(std::unexpected(LogicNetlistError(e))); };
  auto source = [](SourceKind k) { return Result(std::unexpected(LogicNetlistError(k))); };
  // The set is pinned before standard input is touched; a failure here ends
  // the command without a final re-check, since nothing was read yet.
  auto dirs = PinnedDirectories::open(workspace_root, job_sha256, set_sha256);
  if (!dirs) return semantic(dirs.error());
  if (auto ok = require_exact_files(*dirs); !ok) return semantic(ok.error());
  auto files = PinnedFiles::open(*dirs);
  if (!files) return semantic(files.error());
  if (auto ok = files->validate_total_size(); !ok) return semantic(ok.error());

  const Result result = [&]() -> Result {
    auto bytes = quor_base::io::read_fd_bounded(in, kSourceNetlistMaxBytes);
    if (!bytes) {
      return source(bytes.error().fault == quor_base::io::ReadFault::TooLarge ? SourceKind::SourceLimitExceeded
                                                                              : SourceKind::SourceIo);
    }
    auto netlist = preflight_source_logic_netlist(*bytes);
    if (!netlist) return source(source_kind(netlist.error()));
    auto verified = verify_pinned_output_set(*files, job_sha256, set_sha256);
    if (!verified) return semantic(verified.error());
    if (auto ok = validate_source_logic_netlist_equivalence(*netlist, verified->layout); !ok) {
      return source(source_kind(ok.error()));
    }
    auto receipt = build_logic_netlist_verification_receipt(*netlist, std::move(verified->receipt));
    if (!receipt) return semantic(receipt.error());
    return std::move(*receipt);
  }();
  if (auto ok = finalize_pinned_output_set(workspace_root, job_sha256, set_sha256, *dirs, *files); !ok) {
    return semantic(ok.error());
  }
  return result;
}

std::expected<PhysicalRoutedLayoutIrLogicNetlistVerifyReceiptV0, LogicNetlistError>
verify_physical_routed_layout_ir_logic_netlist(std::string_view workspace_root, std::string_view job_sha256,
                                               std::string_view set_sha256, int in) {
  if (!valid_sha256(job_sha256) || !valid_sha256(set_sha256)) {
    return std::unexpected(LogicNetlistError(VerifyError::InvalidSha256));
  }
  if (!workspace_root_is_dot(workspace_root)) return std::unexpected(LogicNetlistError(VerifyError::InvalidWorkspaceRoot));
  return verify_physical_routed_layout_ir_logic_netlist_pinned_root(workspace_root, job_sha256, set_sha256, in);
}

}  // namespace quor_physical_local_runner::semantic_verify
