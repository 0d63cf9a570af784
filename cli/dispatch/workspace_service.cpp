// The ide service commands without a workspace service client: operations
// that have nothing to check before sending learn first whether a service
// origin is configured at all, and stop there; nothing is sent.
#include <cstdlib>
#include <type_traits>

#include "base/json/json.hpp"
#include "base/text/text.hpp"
#include "cli/dispatch/dispatch.hpp"

namespace quor_cli::dispatch {

namespace {

constexpr std::string_view kServiceReceiptSchema = "tessavirn.drell.service-receipt.v1";
constexpr std::string_view kNoServiceClient =
    "the workspace service client is not configured in this build; no request was sent";

// Operations whose request is fixed by their arguments alone; every other
// operation first checks an owner document, a rename or a search query.
template <class T>
constexpr bool kSendsWithoutChecks =
    std::is_same_v<T, ide_service::IdeServiceRunCommand::Runtime> ||
    std::is_same_v<T, ide_service::IdeServiceRunCommand::List> ||
    std::is_same_v<T, ide_service::IdeServiceRunCommand::Get> ||
    std::is_same_v<T, ide_service::IdeServiceRunCommand::Lineage> ||
    std::is_same_v<T, ide_service::IdeServiceRunCommand::Cancel> ||
    std::is_same_v<T, ide_service::IdeServiceRunCommand::DeleteFolder> ||
    std::is_same_v<T, ide_service::IdeServiceRunCommand::ReadFile> ||
    std::is_same_v<T, ide_service::IdeServiceSynthesisCommand::Capability> ||
    std::is_same_v<T, ide_service::IdeServiceSynthesisCommand::Submit> ||
    std::is_same_v<T, ide_service::IdeServiceSynthesisCommand::Get> ||
    std::is_same_v<T, ide_service::IdeServiceSynthesisCommand::Cancel>;

Outcome print_service_failure(const Context& ctx, std::string_view code) {
  quor_json::Value error;
  error.insert("code", quor_json::Value(code));
  quor_json::Value d;
  d.insert("error", std::move(error));
  d.insert("httpStatus", quor_json::Value(nullptr));
  d.insert("ok", quor_json::Value(false));
  d.insert("schema", quor_json::Value(kServiceReceiptSchema));
  std::string text = ctx.json ? quor_json::to_compact(d) : quor_json::to_indented(d);
  if (auto ok = quor_base::io::write_all(ctx.fds.out, text + "\n"); !ok) return fail(ok.error().text());
  return 2;
}

}  // namespace

bool workspace_service_origin_configured(const ide_service::ConnectionArgs& connection) {
  if (connection.endpoint) return true;
  // An empty or blank value counts as given: the origin check refuses it.
  const char* env = std::getenv("QUOR_VELM_ENDPOINT");
  return env != nullptr && quor_base::text::valid_utf8(env);
}

Outcome run_workspace_service_command(const Context& ctx, ide::IdeServiceCommand command) {
  return std::visit(
      [&](auto& group) -> Outcome {
        return std::visit(
            [&](auto& operation) -> Outcome {
              using T = std::decay_t<decltype(operation)>;
              if constexpr (kSendsWithoutChecks<T>) {
                if (!workspace_service_origin_configured(group.connection))
                  return print_service_failure(ctx, "VELM_ENDPOINT_REQUIRED");
              }
              return fail(std::string(kNoServiceClient));
            },
            group.command.choice);
      },
      command.choice);
}

}  // namespace quor_cli::dispatch
