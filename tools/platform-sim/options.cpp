/*
 * Parses the command line in one pass into SimOptions, passing the flood switches to
 * ParseFloodOption. The first bad argument ends parsing with a message, and ok is set true only
 * after everything passes. After the loop, the serve rate is copied into every served file and the
 * mutually exclusive options are checked. SimHelpText builds the --help text and appends the flood
 * section from kFloodHelp.
 */
#include "tools/platform-sim/options.h"

#include "tools/common/strict_number.h"

namespace qr::sim {
namespace {

// Accepts 0 to 65535, where 0 asks for any free port. On failure the port is left untouched.
bool ParsePort(const std::string& text, int& port) {
  int value = -1;
  if (!tools::ParseStrictNumber(text, value) || value < 0 || value > 65535) return false;
  port = value;
  return true;
}

}  // namespace

ParsedOptions ParseSimOptions(const std::vector<std::string>& args) {
  ParsedOptions parsed;
  SimOptions& o = parsed.options;
  // Returns a copy of parsed carrying the message; ok has not been set true at this point.
  auto fail = [&parsed](std::string why) {
    parsed.error = std::move(why);
    return parsed;
  };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Parsing goes on after --help, so a later bad option still fails; main shows help only when
    // everything parsed.
    if (arg == "--help" || arg == "-h") {
      o.show_help = true;
      continue;
    }
    std::string flood_error;
    // Checked before the other options because it consumes its own value and advances i itself.
    if (ParseFloodOption(args, i, o.flood, flood_error)) {
      if (!flood_error.empty()) return fail(flood_error);
      continue;
    }
    if (arg == "--scenario-once") {
      o.scenario_once = true;
      continue;
    }
    if (arg == "--scenario-loop") {
      o.scenario_loop = true;
      continue;
    }
    const bool takes_value = arg == "--http-port" || arg == "--ws-port" || arg == "--journal" ||
                             arg == "--answers" || arg == "--scenario" || arg == "--serve" ||
                             arg == "--serve-unsized" || arg == "--serve-rate" ||
                             arg == "--push-fault";
    // Every option left takes exactly one value, so an unknown name fails before any value is
    // looked at.
    if (!takes_value) return fail("unknown option: " + arg);
    if (i + 1 >= args.size()) return fail(arg + " needs a value");
    // The next argument is taken even when it starts with "--". For example, "--journal --help"
    // journals to a file named "--help".
    const std::string& value = args[++i];
    if (arg == "--http-port") {
      if (!ParsePort(value, o.http_port)) return fail("bad port for --http-port: " + value);
    } else if (arg == "--ws-port") {
      if (!ParsePort(value, o.ws_port)) return fail("bad port for --ws-port: " + value);
    } else if (arg == "--journal") {
      o.journal_path = value;
    } else if (arg == "--answers") {
      o.answers_path = value;
    } else if (arg == "--scenario") {
      o.scenario_path = value;
    } else if (arg == "--push-fault") {
      if (!ParsePushFault(value, o.push_fault)) return fail("unknown --push-fault: " + value);
    } else if (arg == "--serve-rate") {
      if (!tools::ParseStrictNumber(value, o.serve_rate) || o.serve_rate < 0) {
        return fail("bad rate for --serve-rate: " + value);
      }
    } else {
      // Splits at the first '=', so FILE may itself contain '='. PATH must start with '/', and
      // neither half may be empty. For example, "/a=b=c" gives path "/a" and file "b=c", while
      // "/a=" and "=x" fail.
      const size_t eq = value.find('=');
      if (eq == std::string::npos || eq == 0 || value[0] != '/' || eq + 1 == value.size()) {
        return fail(arg + " wants PATH=FILE with PATH starting with '/': " + value);
      }
      o.served.push_back({value.substr(0, eq), value.substr(eq + 1), arg == "--serve-unsized"});
    }
  }
  // Applied after the loop, so the last --serve-rate counts for every served file wherever it
  // appears on the line.
  for (ServedFile& f : o.served) f.bytes_per_second = o.serve_rate;
  // The exclusions are checked after the whole line is read, so the order of the options does not
  // matter.
  if (o.flood.rate > 0 && !o.scenario_path.empty()) return fail("--flood and --scenario exclude each other");
  if (o.scenario_once && o.scenario_loop) return fail("--scenario-once and --scenario-loop exclude each other");
  parsed.ok = true;
  return parsed;
}

std::string SimHelpText() {
  return R"(platform-sim: a local stand-in for the streaming platform (web API and push server).

Usage: platform-sim [--http-port N] [--ws-port N] [--journal FILE] [--answers FILE]
                    [--scenario FILE [--scenario-once | --scenario-loop]] [--serve PATH=FILE]...
                    [--serve-unsized PATH=FILE]... [--serve-rate N] [--push-fault KIND]

  --http-port N      web API port on 127.0.0.1 (default 18080; 0 picks a free port)
  --ws-port N        push server port on 127.0.0.1 (default 18081; 0 picks a free port)
  --journal FILE     write every request as one JSON line to FILE
  --answers FILE     canned answers per endpoint (JSON), laid over the built-in ones
  --scenario FILE    JSON-lines push scenario played after each successful join
  --scenario-once    play the scenario on the first connection only
  --scenario-loop    repeat the scenario for as long as a connection lasts
  --serve PATH=FILE  answer GET PATH with the bytes of FILE (repeatable)
  --serve-unsized PATH=FILE
                     the same, sent chunked without a Content-Length (repeatable)
  --serve-rate N     send served files at N bytes per second (default 0: at once)
  --push-fault KIND  every push connection shows a fault: no-auth-reply (auths are never
                     answered), no-heartbeat-reply (silent after the join; scenario steps
                     still play) or refuse (every websocket handshake is answered 503)
  --help             this text
)" + std::string(kFloodHelp) + R"(
When listening it prints "http 127.0.0.1:PORT" on stdout, after "ws 127.0.0.1:PORT" when the
push server runs; one line each, flushed. The http line means everything is ready.
SIGINT or SIGTERM stop it.

Signed requests are checked with the signing salt of the platform settings ([Platform]
SigningSalt of <data>/QuorinTool/platform.ini, or QRBA_SIGNING_SALT); a bad token or a time
more than 300 s off gets {"status":0,...}.

Answers file: {"<path>": ANSWER or [ANSWER, ...], ...}; the first ANSWER whose "when" matches
is used. ANSWER: {"when": {"param": "value", ...}, "body": <JSON>, "raw": "<text>",
"http_status": 200, "content_type": "...", "delay_ms": 0}. "raw" is sent as it is instead of
"body"; "{ws_port}" in an answer is replaced by the push server's port, and "{now}",
"{now+N}", "{now-N}" by the Unix time in seconds when answering, plus or minus N (a JSON number
when the placeholder is a whole quoted string: "updateTime":"{now-1}"). A request still inside
its "delay_ms" when the simulator stops gets a 503 error page, never its answer early.

Push server: an op-7 packet with integer "Rid" and "Uid" is answered with op 8 {"code":0}
(any other auth body closes the connection); op 2 is answered with op 3. Connections, auths
and heartbeats are journalled. After a join the scenario plays; one JSON step per line,
"after_ms" counted from the previous step:
  {"after_ms": N, "body": {...}}                   one op-5 packet (compact JSON)
  {"after_ms": N, "bodies": [{...}, ...]}          several packets in one websocket message
  {"after_ms": N, "body": {...}, "split": [a, b]}  one packet over messages of these sizes
  {"after_ms": N, "raw_hex": "00 00 ..."}          raw bytes as one message
  {"after_ms": N, "close": true}                   close the connection
  {"after_ms": N, "repeat": C, "rate": R, "body": {...}}
                                                   C bodies at R per second (0: at once);
                                                   "{n}" and "{t_us}" in strings become the
                                                   running number and the send time in us
  "op": K in a body step sends packets with op K instead of 5.
Numbers: N from 0 to 86400000 (a day), K from 0 to 4294967295, C and the split sizes whole
numbers (sizes from 1), R 0 or more; a line with any other number is refused.
)";
}

}  // namespace qr::sim
