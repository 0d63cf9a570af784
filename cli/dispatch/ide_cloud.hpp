#pragma once
// The layer between the ide cloud commands and the cloud client: bounded
// request files, the uniform failure document, printing and exit status.
// The client itself is reached through CloudHandlers; a build without one
// refuses every command before any network, session or credential is used.
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "base/json/value.hpp"
#include "cli/dispatch/engine_run.hpp"
#include "cli/ide_args.hpp"

namespace quor_cli::dispatch {

inline constexpr std::uint64_t kCloudRequestMaxBytes = 1402200;

struct CloudDocument {
  quor_json::Value document;
  int status = 0;
};
struct CloudFailure {
  std::string code;
  std::optional<std::uint16_t> http_status;
};
using CloudOutcome = std::variant<CloudDocument, CloudFailure>;

// The cloud client's entry points; an empty function is a client this build
// does not have.
struct CloudHandlers {
  std::function<CloudOutcome(const cloud::CloudSearchArgs&)> search;
  std::function<int(const cloud::TerminalArgs&)> terminal;
  std::function<CloudOutcome(const ide::IdeCloudLoginArgs&)> login;
  std::function<CloudOutcome(const cloud::SessionArgs&, std::string_view word, const quor_base::Bytes* request,
                             bool allow_source_upload)>
      session;
  // Document and status, or an error code.
  std::function<std::expected<CloudDocument, std::string>(const ide::IdeCloudAuthConfigArgs&)> auth_config;
  std::function<std::expected<CloudDocument, std::string>(const quor_base::Bytes& request)> contract;
};

// The request bytes, or "REQUEST_NOT_REGULAR_FILE", "REQUEST_READ_FAILED"
// or "REQUEST_TOO_LARGE".
std::expected<quor_base::Bytes, std::string> read_cloud_request_file(const Context& ctx, std::string_view path);
// A failure becomes the cloud receipt failure document: status 1 with an
// HTTP status, 2 without.
CloudDocument cloud_outcome_document(CloudOutcome outcome);
CloudDocument contract_failure_document(std::string_view code);

// Opens the session directory as the session store does (given, or
// $HOME/.local/state/tessavirn/cloud-cli; created private when missing; its
// lock taken exclusively) and tells whether "session.json" is present. An
// error is the store's code, for example "NATIVE_SESSION_BUSY".
std::expected<bool, std::string> native_session_exists(const std::optional<std::string>& session_dir);

Outcome dispatch_ide_cloud(const Context& ctx, ide::IdeCloudCommand command, const CloudHandlers& handlers);

}  // namespace quor_cli::dispatch
