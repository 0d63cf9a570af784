#include "cli/dispatch/ide_cloud.hpp"

#include "base/json/json.hpp"
#include "cli/api/api_config.hpp"
#include "cli/dispatch/paths.hpp"

namespace quor_cli::dispatch {

namespace {

template <class... F>
struct Overload : F... {
  using F::operator()...;
};

constexpr std::string_view kCloudReceiptSchema = "tessavirn.drell.cloud-receipt.v1";
constexpr std::string_view kNoCloudClient =
    "the Cloud client is not configured in this build; no session, credential or endpoint was used";

quor_json::Value error_member(std::string_view code) {
  quor_json::Value e;
  e.insert("code", quor_json::Value(code));
  return e;
}

}  // namespace

std::expected<quor_base::Bytes, std::string> read_cloud_request_file(const Context& ctx, std::string_view path) {
  auto bytes = api::read_request_file_bytes(path, ctx.fds.in, kCloudRequestMaxBytes);
  if (!bytes) return std::unexpected(std::string(api::request_file_error_code(bytes.error())));
  return std::move(*bytes);
}

CloudDocument cloud_outcome_document(CloudOutcome outcome) {
  if (auto* doc = std::get_if<CloudDocument>(&outcome)) return std::move(*doc);
  const auto& f = std::get<CloudFailure>(outcome);
  quor_json::Value d;
  d.insert("error", error_member(f.code));
  d.insert("httpStatus", f.http_status ? quor_json::Value::u64(*f.http_status) : quor_json::Value(nullptr));
  d.insert("ok", quor_json::Value(false));
  d.insert("schema", quor_json::Value(kCloudReceiptSchema));
  return {std::move(d), f.http_status ? 1 : 2};
}

CloudDocument contract_failure_document(std::string_view code) {
  quor_json::Value d;
  d.insert("error", error_member(code));
  d.insert("executed", quor_json::Value(false));
  d.insert("ok", quor_json::Value(false));
  d.insert("schema", quor_json::Value(kCloudReceiptSchema));
  return {std::move(d), 2};
}

Outcome dispatch_ide_cloud(const Context& ctx, ide::IdeCloudCommand command, const CloudHandlers& h) {
  using C = ide::IdeCloudCommand;
  auto print = [&](CloudDocument doc, bool always_compact) -> Outcome {
    std::string text = (ctx.json || always_compact) ? quor_json::to_compact(doc.document)
                                                    : quor_json::to_indented(doc.document);
    if (auto ok = quor_base::io::write_all(ctx.fds.out, text + "\n"); !ok) return fail(ok.error().text());
    return doc.status;
  };
  // Without a session client the saved session is still looked for, so that
  // a user who never signed in is told so; an existing session is not used.
  auto without_session_client = [&](const cloud::SessionArgs& session) -> Outcome {
    auto exists = native_session_exists(session.session_dir);
    if (!exists) return print(cloud_outcome_document(CloudFailure{exists.error(), std::nullopt}), false);
    if (!*exists) return print(cloud_outcome_document(CloudFailure{"NATIVE_LOGIN_REQUIRED", std::nullopt}), false);
    return fail(std::string(kNoCloudClient));
  };
  return std::visit(
      Overload{
          [&](C::Search& s) -> Outcome {
            if (!h.search) return fail(std::string(kNoCloudClient));
            return print(cloud_outcome_document(h.search(s.args)), true);
          },
          [&](C::Terminal& t) -> Outcome {
            if (!h.terminal) return fail(std::string(kNoCloudClient));
            return h.terminal(t.args);
          },
          [&](C::Login& l) -> Outcome {
            if (!h.login) return fail(std::string(kNoCloudClient));
            return print(cloud_outcome_document(h.login(l.args)), false);
          },
          [&](C::Run& r) -> Outcome {
            auto request = read_cloud_request_file(ctx, r.args.request);
            if (!request) return print(cloud_outcome_document(CloudFailure{request.error(), std::nullopt}), false);
            if (!h.session) return without_session_client(r.args.session);
            return print(cloud_outcome_document(h.session(r.args.session, "run", &*request, r.args.allow_source_upload)),
                         false);
          },
          [&](C::Whoami& w) -> Outcome {
            if (!h.session) return without_session_client(w.args);
            return print(cloud_outcome_document(h.session(w.args, "whoami", nullptr, false)), false);
          },
          [&](C::Refresh& w) -> Outcome {
            if (!h.session) return without_session_client(w.args);
            return print(cloud_outcome_document(h.session(w.args, "refresh", nullptr, false)), false);
          },
          [&](C::Logout& w) -> Outcome {
            if (!h.session) return without_session_client(w.args);
            return print(cloud_outcome_document(h.session(w.args, "logout", nullptr, false)), false);
          },
          [&](C::AuthConfig& a) -> Outcome {
            if (!h.auth_config) return fail(std::string(kNoCloudClient));
            auto doc = h.auth_config(a.args);
            return print(doc ? std::move(*doc) : contract_failure_document(doc.error()), false);
          },
          [&](C::Contract& c) -> Outcome {
            auto request = read_cloud_request_file(ctx, c.args.request);
            if (!request) return print(contract_failure_document(request.error()), false);
            if (!h.contract) return fail(std::string(kNoCloudClient));
            auto doc = h.contract(*request);
            return print(doc ? std::move(*doc) : contract_failure_document(doc.error()), false);
          }},
      command.choice);
}

}  // namespace quor_cli::dispatch
