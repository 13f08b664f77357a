// The platform's check of a signed request: a fresh time and a token over the decoded
// query values (and, for send-chat, the mp_openid), with the configured salt.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/net/api_token.h"

namespace qr::sim {

enum class SignatureVerdict { kOk, kMissing, kStaleTime, kBadToken, kBadOpenId };

// A request's time may differ this much from the simulator's clock.
inline constexpr int64_t kTimeToleranceSeconds = 300;

bool IsSignedEndpoint(const std::string& path);

SignatureVerdict CheckSignature(const std::string& path, const std::vector<net::ApiParam>& query,
                                const std::string& salt, int64_t now_seconds);

const char* VerdictText(SignatureVerdict verdict);

}  // namespace qr::sim
