// Handlers of the qj, isa, xls and compute namespaces: product runs by path,
// and sealed runs of the required siblings with capture limits and bounded
// requests that quor reads itself.
#include "cli/dispatch/dispatch.hpp"
#include "base/text/text.hpp"
#include "cli/dispatch/paths.hpp"
#include "cli/runner/passthrough.hpp"

namespace quor_cli::dispatch {

namespace {

template <class... F>
struct Overload : F... {
  using F::operator()...;
};

using runner::CaptureLimits;
using runner::LocalEngineInvocation;
using runner::LocalEngineIo;

constexpr std::string_view kQjRunner = "quor-qj-runner";
constexpr std::string_view kStaCheck = "quor-qj-sta-graph-check";
constexpr std::string_view kCx = "quor-cx";
constexpr std::string_view kXls = "quor-xls";
constexpr std::string_view kCompute = "quor-compute";
constexpr std::string_view kRtlCuda = "quor-rtl-cuda";

constexpr CaptureLimits kQjRunnerLimits{262144, 8192};
constexpr CaptureLimits kStaCheckLimits{67108865, 65536};
constexpr CaptureLimits kCxExportLimits{16777216, 16384};
constexpr CaptureLimits kXlsLimits{65536, 8192};
constexpr CaptureLimits kXlsUpstreamLimits{33554432, 65536};
constexpr CaptureLimits kComputeLimits{65536, 8192};
constexpr CaptureLimits kPackedLimits{16777216, 8192};
constexpr std::uint64_t kXlsRequestMaxBytes = 16384;

LocalEngineInvocation invocation(std::string_view domain, std::string_view operation, std::string_view program,
                                 std::optional<std::string> engine_operation, std::vector<std::string> arguments,
                                 std::optional<std::string> project, CaptureLimits limits) {
  LocalEngineInvocation inv;
  inv.capture_limits = limits;
  inv.domain = std::string(domain);
  inv.operation = std::string(operation);
  inv.program = std::string(program);
  inv.engine_operation = std::move(engine_operation);
  inv.arguments = std::move(arguments);
  inv.project = std::move(project);
  inv.allow_no_operation = true;
  return inv;
}

LocalEngineIo inherit() { return LocalEngineIo{LocalEngineIo::Inherit{}}; }
LocalEngineIo null_input() { return LocalEngineIo{LocalEngineIo::Null{}}; }

// ---- qj

Outcome run_qj_runner(const Context& ctx, std::string_view operation, std::string_view engine_operation,
                      std::optional<std::string> project, std::vector<std::string> args) {
  return run_sealed(ctx,
                    invocation("qj", operation, kQjRunner, std::string(engine_operation), std::move(args),
                               std::move(project), kQjRunnerLimits),
                    inherit());
}

Outcome run_qj_fixture(const Context& ctx, std::string_view operation, std::string_view family,
                       const qj::FixtureArgs& f) {
  return run_qj_runner(ctx, operation, family, f.project,
                       {std::string(operation), "execute", "--backend", std::string(command_tree::word_of(f.backend))});
}

Outcome run_qj_numerical(const Context& ctx, std::string_view word, const qj::FieldArgs& f) {
  if (auto ok = check_qj_numerical_input(f.input); !ok) return fail(std::move(ok).error());
  std::vector<std::string> a{"execute", "--backend", std::string(command_tree::word_of(f.fixture.backend)),
                             "--workspace-root", ".", "--input", f.input};
  if (f.timeout_ms) {
    a.emplace_back("--timeout-ms");
    a.push_back(std::to_string(*f.timeout_ms));
  }
  return run_qj_runner(ctx, word, word, f.fixture.project, std::move(a));
}

Outcome run_sta_graph_check(const Context& ctx) {
  auto inv = invocation("qj", "sta-graph-check", kStaCheck, std::nullopt, {}, std::nullopt, kStaCheckLimits);
  auto receipt = runner::run_packaged_local_engine(std::move(inv), inherit(), true, false);
  return report(ctx, with_engine_operation(receipt, "sta-graph-check"));
}

Outcome run_qj_product(const Context& ctx, std::string_view word, std::vector<std::string> args,
                       std::optional<std::string> project) {
  return run_engine(ctx, "qj", word, kQjRunner, std::string(word), std::move(args), std::move(project));
}

Outcome run_qj_input(const Context& ctx, std::string_view word, const qj::QjInputArgs& a) {
  return run_qj_product(ctx, word, {"--workspace-root", ".", "--input", a.input}, a.project.project);
}

// The product operations that read one input document, by alternative.
template <class T>
constexpr std::string_view kProductWord = "";
#define QJ_PRODUCT(T, W) \
  template <>            \
  constexpr std::string_view kProductWord<qj::QjCommand::T> = W;
QJ_PRODUCT(StaticTiming, "static-timing")
QJ_PRODUCT(ProcessRecipe, "process-recipe")
QJ_PRODUCT(MaterialsLowK, "materials-low-k")
QJ_PRODUCT(MaterialsBarrierInterconnect, "materials-barrier-interconnect")
QJ_PRODUCT(AnalogClockJitterMetrics, "analog-clock-jitter-metrics")
QJ_PRODUCT(PhotonicsRingThermal, "photonics-ring-thermal")
QJ_PRODUCT(PhotonicsRingIndexEvidence, "photonics-ring-index-evidence")
QJ_PRODUCT(DrcEnclosure, "drc-enclosure")
QJ_PRODUCT(DrcExtension, "drc-extension")
QJ_PRODUCT(DrcMovingDensity, "drc-moving-density")
QJ_PRODUCT(DrcPolygon45MovingDensity, "drc-polygon45-moving-density")
QJ_PRODUCT(DrcPolygonAngled, "drc-polygon-angled")
QJ_PRODUCT(MaskMrcDensity, "mask-mrc-density")
QJ_PRODUCT(MaskCorrelatedErrorBudget, "mask-correlated-error-budget")
QJ_PRODUCT(MaskMrcGeometry, "mask-mrc-geometry")
QJ_PRODUCT(CryoComposite, "cryo-composite")
QJ_PRODUCT(CryoFreezeOutLogSpace, "cryo-freezeout-logspace")
QJ_PRODUCT(OpcSocsLevelSet, "opc-socs-level-set")
QJ_PRODUCT(DrcHierarchyD4, "drc-hierarchy-d4")
QJ_PRODUCT(DrcHierarchyD4FixedDensity, "drc-hierarchy-d4-fixed-density")
QJ_PRODUCT(DrcHierarchyD4MovingDensity, "drc-hierarchy-d4-moving-density")
QJ_PRODUCT(DftTransition, "dft-transition")
QJ_PRODUCT(DftTransitionAtpg, "dft-transition-atpg")
QJ_PRODUCT(DftStuckAtCollapse, "dft-stuck-at-collapse")
QJ_PRODUCT(DftDecompressorEncodability, "dft-decompressor-encodability")
QJ_PRODUCT(DftMisrAliasingMonteCarlo, "dft-misr-aliasing-monte-carlo")
QJ_PRODUCT(DftXMaskingTradeCurve, "dft-x-masking-trade-curve")
QJ_PRODUCT(ReportVerify, "report-verify")
#undef QJ_PRODUCT

}  // namespace

Outcome run_qj_command(const Context& ctx, qj::QjCommand command) {
  using Q = qj::QjCommand;
  return std::visit(
      [&](auto& c) -> Outcome {
        using T = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<T, Q::Capabilities>) {
          return run_qj_product(ctx, "capabilities", {}, std::nullopt);
        } else if constexpr (std::is_same_v<T, Q::FftConvolution>) {
          return run_qj_numerical(ctx, "fft-convolution", c.args);
        } else if constexpr (std::is_same_v<T, Q::HeatPinnJtr>) {
          return run_qj_fixture(ctx, "heat-pinn-jtr", "thermal", c.args);
        } else if constexpr (std::is_same_v<T, Q::HotspotSensitivity>) {
          return run_qj_fixture(ctx, "hotspot-sensitivity", "thermal", c.args);
        } else if constexpr (std::is_same_v<T, Q::CsrGmres>) {
          return run_qj_fixture(ctx, "csr-gmres", "linear", c.args);
        } else if constexpr (std::is_same_v<T, Q::Fdtd2d>) {
          using D = qj::QjFdtd2dCommand;
          return std::visit(
              Overload{[&](D::Execute& e) { return run_qj_numerical(ctx, "fdtd2d", e.args); },
                       [&](D::Capabilities&) {
                         return run_engine(ctx, "qj", "fdtd2d-capabilities", kQjRunner, "fdtd2d", {"capabilities"},
                                           std::nullopt);
                       },
                       [&](D::Readiness&) {
                         return run_engine(ctx, "qj", "fdtd2d-readiness", kQjRunner, "fdtd2d", {"readiness"},
                                           std::nullopt);
                       },
                       [&](D::Preflight& p) {
                         return run_engine(ctx, "qj", "fdtd2d-preflight", kQjRunner, "fdtd2d",
                                           {"preflight", "--workspace-root", ".", "--input", p.args.input},
                                           p.args.project.project);
                       }},
              c.args.choice);
        } else if constexpr (std::is_same_v<T, Q::Execute>) {
          return run_qj_product(ctx, "execute", {"--workspace-root", "."}, c.args.project);
        } else if constexpr (std::is_same_v<T, Q::StaGraphCheck>) {
          return run_sta_graph_check(ctx);
        } else if constexpr (std::is_same_v<T, Q::SpefSummary>) {
          return run_qj_product(ctx, "spef-summary", {"--workspace-root", ".", "--spef", c.args.spef},
                                c.args.project.project);
        } else if constexpr (std::is_same_v<T, Q::SpefAnalyze>) {
          return run_qj_product(ctx, "spef-analyze",
                                {"--workspace-root", ".", "--spef", c.args.spef, "--config", c.args.config},
                                c.args.project.project);
        } else if constexpr (std::is_same_v<T, Q::Readback>) {
          return run_qj_product(ctx, "readback", {"--workspace-root", ".", "--run-id", c.args.run_id},
                                c.args.project.project);
        } else if constexpr (std::is_same_v<T, Q::Artifact>) {
          return run_local_artifact_command(ctx, "qj", kQjRunner, "--workspace-root", std::move(c.args));
        } else if constexpr (std::is_same_v<T, Q::Analyze>) {
          std::optional<std::string_view> first;
          if (!c.args.engine_args.empty()) first = c.args.engine_args.front();
          if (auto ok = runner::check_legacy_operation(first, c.args.engine_args.size()); !ok)
            return fail(std::move(ok).error());
          return run_engine_args(ctx, "qj", "analyze", kQjRunner, std::nullopt, std::move(c.args));
        } else {
          static_assert(!kProductWord<T>.empty(), "every qj command has its run");
          return run_qj_input(ctx, kProductWord<T>, c.args);
        }
      },
      command.choice);
}

// ---- isa

namespace {

Outcome run_cx_export(const Context& ctx, std::string_view word, std::vector<std::string> args) {
  bool too_large = false;
  auto source = read_stdin_bounded(ctx, kCxSourceMaxBytes, &too_large);
  if (!source) return fail(std::move(source).error());
  if (too_large || source->empty()) return fail("CX source must contain 1..=1048576 bytes");
  auto inv = invocation("isa", word, kCx, std::string(word), std::move(args), std::nullopt, kCxExportLimits);
  inv.allow_no_operation = false;
  return report(ctx, run_cx_export_typed_stdin(std::move(inv), std::move(*source)));
}

Outcome run_cx(const Context& ctx, std::string_view operation, std::string_view engine_operation,
               std::vector<std::string> args, std::optional<std::string> project = std::nullopt) {
  return run_engine(ctx, "isa", operation, kCx, std::string(engine_operation), std::move(args), std::move(project));
}

}  // namespace

Outcome run_isa_command(const Context& ctx, isa::IsaCommand command) {
  using I = isa::IsaCommand;
  return std::visit(
      Overload{
          [&](I::ExportDecoder& d) -> Outcome {
            bool hdl = d.args.language == DecoderLanguage::Chisel || d.args.language == DecoderLanguage::Sv;
            if (d.args.disassembler && hdl) return fail("disassembler export supports C and Rust");
            std::vector<std::string> a{"--language", std::string(command_tree::word_of(d.args.language))};
            if (d.args.disassembler) a.emplace_back("--disassembler");
            return run_cx_export(ctx, "export-decoder", std::move(a));
          },
          [&](I::ExportReference& r) {
            std::vector<std::string> a{"--format", r.args.format == ReferenceDocumentFormat::Html ? "html" : "md"};
            if (r.args.title) {
              a.emplace_back("--title");
              a.push_back(*r.args.title);
            }
            return run_cx_export(ctx, "export-reference", std::move(a));
          },
          [&](I::Elaborate&) { return run_cx(ctx, "elaborate", "elaborate", {"-"}); },
          [&](I::Assemble& a) {
            return run_cx(ctx, "assemble", "asm", {"assemble", "--text", a.args.text, "--source", "-"});
          },
          [&](I::Disassemble& d) {
            return run_cx(ctx, "disassemble", "asm",
                          {"disassemble", "--bits", d.args.bits, "--bit-len", std::to_string(d.args.bit_len), "--source", "-"});
          },
          [&](I::Cosimulate&) { return run_cx(ctx, "cosimulate", "cosim", {"-"}); },
          [&](I::Assistant& a) {
            auto& v = std::get<isa::IsaAssistantCommand::Verify>(a.args.choice).args;
            return run_cx(ctx, "assistant-verify", "assistant",
                          {"verify", "--check", std::string(command_tree::word_of(v.check)), "--source",
                           path_text_lossy(v.source)},
                          v.project.project);
          },
          [&](I::Run& r) { return run_engine_args(ctx, "isa", "run", kCx, "run", std::move(r.args)); }},
      command.choice);
}

// ---- xls

namespace {

std::expected<std::string, std::string> upstream_host_path(std::string_view path) {
  if (path.empty() || path[0] != '/') return std::unexpected(std::string("upstream host paths must be absolute"));
  if (!quor_base::text::valid_utf8(path)) return std::unexpected(std::string("upstream host paths must be UTF-8"));
  return std::string(path);
}

Outcome run_xls(const Context& ctx, std::string_view word, std::vector<std::string> args,
                std::optional<std::string> project, std::optional<quor_base::Bytes> request) {
  auto inv = invocation("xls", word, kXls, std::string(word), std::move(args), std::move(project), kXlsLimits);
  LocalEngineIo io = request ? LocalEngineIo{LocalEngineIo::BoundedRequest{std::move(*request), kXlsRequestMaxBytes}}
                             : inherit();
  return run_sealed(ctx, std::move(inv), std::move(io));
}

Outcome run_xls_request(const Context& ctx, std::string_view word, const xls::RequestArgs& r) {
  auto request = read_bounded_request(ctx, r.request, kXlsRequestMaxBytes,
                                      {"XLS request must be an ordinary file", "XLS request must contain 1..="});
  if (!request) return fail(std::move(request).error());
  return run_xls(ctx, word, {}, r.project, std::move(*request));
}

Outcome run_xls_upstream(const Context& ctx, xls::XlsUpstreamCommand& u) {
  using U = xls::XlsUpstreamCommand;
  return std::visit(
      Overload{
          [&](U::Install& i) -> Outcome {
            std::vector<std::string> a;
            auto add = [&](std::string_view option, const std::string& path) -> std::expected<void, std::string> {
              auto text = upstream_host_path(path);
              if (!text) return std::unexpected(std::move(text).error());
              a.emplace_back(option);
              a.push_back(std::move(*text));
              return {};
            };
            if (auto ok = add("--destination", i.destination); !ok) return fail(ok.error());
            if (auto ok = add("--toolchain-config", i.toolchain_config); !ok) return fail(ok.error());
            if (i.archive)
              if (auto ok = add("--archive", *i.archive); !ok) return fail(ok.error());
            if (i.evaluator_bundle && i.evaluator_manifest_sha256) {
              if (!is_lower_hex_digits(*i.evaluator_manifest_sha256, 64))
                return fail("evaluator manifest SHA-256 must be 64 lowercase hex digits");
              if (auto ok = add("--evaluator-bundle", *i.evaluator_bundle); !ok) return fail(ok.error());
              a.emplace_back("--evaluator-manifest-sha256");
              a.push_back(*i.evaluator_manifest_sha256);
            }
            return run_sealed(ctx,
                              invocation("xls", "upstream-install", kXls, "upstream-install", std::move(a), std::nullopt,
                                         kXlsUpstreamLimits),
                              null_input());
          },
          [&](U::Capabilities& c) -> Outcome {
            auto cfg = upstream_host_path(c.toolchain.toolchain_config);
            if (!cfg) return fail(std::move(cfg).error());
            return run_sealed(ctx,
                              invocation("xls", "upstream-capabilities", kXls, "upstream-capabilities",
                                         {"--toolchain-config", *cfg}, std::nullopt, kXlsUpstreamLimits),
                              null_input());
          },
          [&](U::Run& r) -> Outcome {
            auto request = read_bounded_request(
                ctx, r.request, kXlsUpstreamRequestMaxBytes,
                {"upstream request must be an ordinary file", "upstream request must contain 1..="});
            if (!request) return fail(std::move(request).error());
            auto cfg = upstream_host_path(r.toolchain.toolchain_config);
            if (!cfg) return fail(std::move(cfg).error());
            auto root = upstream_host_path(r.work_root);
            if (!root) return fail(std::move(root).error());
            auto inv = invocation("xls", "upstream-run", kXls, "upstream-run",
                                  {"--toolchain-config", *cfg, "--work-root", *root}, std::nullopt, kXlsUpstreamLimits);
            return report(ctx, run_xls_upstream_typed_stdin(std::move(inv), std::move(*request)));
          }},
      u.choice);
}

}  // namespace

Outcome run_xls_command(const Context& ctx, xls::XlsCommand command) {
  using X = xls::XlsCommand;
  using A = xls::XlsArtifactCommand;
  return std::visit(
      Overload{[&](xls::XlsUpstreamCommand& u) { return run_xls_upstream(ctx, u); },
               [&](X::Capabilities&) { return run_xls(ctx, "capabilities", {}, std::nullopt, std::nullopt); },
               [&](X::Check& c) { return run_xls_request(ctx, "check", c.args); },
               [&](X::Eval& c) { return run_xls_request(ctx, "eval", c.args); },
               [&](X::Optimize& c) { return run_xls_request(ctx, "optimize", c.args); },
               [&](X::Codegen& c) { return run_xls_request(ctx, "codegen", c.args); },
               [&](X::Run& c) { return run_xls_request(ctx, "run", c.args); },
               [&](A& a) {
                 return std::visit(
                     Overload{[&](A::Store& s) { return run_xls_request(ctx, "artifact-store", s.request); },
                              [&](A::List& l) { return run_xls(ctx, "artifact-list", {}, l.project, std::nullopt); },
                              [&](A::Show& s) -> Outcome {
                                if (!is_lower_hex_digits(s.id, 64))
                                  return fail("XLS artifact id must be 64 lowercase hexadecimal characters");
                                return run_xls(ctx, "artifact-show", {s.id}, s.project, std::nullopt);
                              }},
                     a.choice);
               }},
      command.choice);
}

// ---- compute

namespace {

Outcome run_packed_compute_operation(const Context& ctx, std::string_view word, const compute::PackedArgs* args) {
  std::uint64_t bound = 0;
  if (word == "capabilities" || word == "simulate" || word == "rodero") {
    bound = kPackedSmallRequestMaxBytes;
  } else if (word == "verify") {
    bound = kPackedVerifyRequestMaxBytes;
  } else {
    return fail("unknown packed RTL operation");
  }
  std::optional<quor_base::Bytes> request;
  if (args != nullptr) {
    auto read = read_bounded_request(ctx, args->request, bound,
                                     {"packed input must be an ordinary file", "packed input must contain 1..="});
    if (!read) return fail(std::move(read).error());
    request = std::move(*read);
  }
  auto inv = invocation("compute", word, kRtlCuda, std::string(word), {}, args ? args->project : std::nullopt,
                        kPackedLimits);
  if (request) return report(ctx, run_packed_typed_stdin(std::move(inv), std::move(*request)));
  return run_sealed(ctx, std::move(inv), null_input());
}

}  // namespace

Outcome run_compute_command(const Context& ctx, compute::ComputeCommand command) {
  using C = compute::ComputeCommand;
  return std::visit(
      Overload{[&](C::Capabilities&) {
                 return run_sealed(ctx,
                                   invocation("compute", "capabilities", kCompute, "capabilities", {}, std::nullopt,
                                              kComputeLimits),
                                   inherit());
               },
               [&](C::RtlCapabilities&) { return run_packed_compute_operation(ctx, "capabilities", nullptr); },
               [&](C::RtlSimulate& s) { return run_packed_compute_operation(ctx, "simulate", &s.args); },
               [&](C::RtlRodero& s) { return run_packed_compute_operation(ctx, "rodero", &s.args); },
               [&](C::RtlVerify& s) { return run_packed_compute_operation(ctx, "verify", &s.args); }},
      command.choice);
}

}  // namespace quor_cli::dispatch
