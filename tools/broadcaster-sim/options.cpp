/*
 * Turns the command line, without the program name, into BroadcasterOptions in one left-to-right
 * pass. Flags set a field, value options take the next argument, and "--run" takes everything
 * after it. The first bad argument returns a ParsedOptions whose ok is false and whose error says
 * why, so nothing is half-applied for the caller. ParsePair reads the "A,B" form for --pos and
 * --size through the strict number parser, so stray spaces or signs such as "+5" are refused.
 */
#include "tools/broadcaster-sim/options.h"

#include "common/win/text.h"
#include "tools/common/strict_number.h"

namespace qr::bsim {
namespace {

using tools::ParseStrictNumber;

// "A,B" as two integers.
bool ParsePair(const std::string& text, int& a, int& b) {
  // Splits at the first comma: "800,100" gives 800 and 100, while "1,2,3" fails because "2,3" is
  // no whole number and "640" fails for want of a comma.
  const size_t comma = text.find(',');
  return comma != std::string::npos && ParseStrictNumber(text.substr(0, comma), a) &&
         ParseStrictNumber(text.substr(comma + 1), b);
}

}  // namespace

ParsedOptions ParseBroadcasterOptions(const std::vector<std::string>& args) {
  ParsedOptions parsed;
  BroadcasterOptions& o = parsed.options;
  // Returns a copy of parsed with ok still false, so each error path is a single return.
  auto fail = [&parsed](std::string why) {
    parsed.error = std::move(why);
    return parsed;
  };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Help does not stop the pass: a later bad argument still makes the whole parse fail.
    if (arg == "--help" || arg == "-h") {
      o.show_help = true;
    } else if (arg == "--no-live-info") {
      o.live_info = false;
    } else if (arg == "--no-take-chat") {
      o.take_chat = false;
    } else if (arg == "--no-take-gift") {
      o.take_gift = false;
    } else if (arg == "--stdin") {
      o.stdin_steps = true;
    } else if (arg == "--run") {
      // The rest of the command line is the program and its arguments.
      o.run.assign(args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
      if (o.run.empty()) return fail("--run needs a program");
      // The loop ends here, so "--run" must be the last of our options.
      break;
    } else {
      // Every remaining option must be one that takes a value; any other text, including a bare
      // word, is an unknown option.
      const bool takes_value = arg == "--journal" || arg == "--script" || arg == "--viewers" ||
                               arg == "--live-status" || arg == "--frame-loss" ||
                               arg == "--readiness" || arg == "--pos" || arg == "--size";
      if (!takes_value) return fail("unknown option: " + arg);
      if (i + 1 >= args.size()) return fail(arg + " needs a value");
      const std::string& value = args[++i];
      if (arg == "--journal") {
        o.journal_path = value;
      } else if (arg == "--script") {
        o.script_path = value;
      } else if (arg == "--viewers") {
        // Text settings are kept as UTF-16, as the shared blocks' texts are.
        o.viewers = win::Utf8ToUtf16(value);
      } else if (arg == "--live-status") {
        o.live_status = win::Utf8ToUtf16(value);
      } else if (arg == "--frame-loss") {
        o.frame_loss = win::Utf8ToUtf16(value);
      } else if (arg == "--readiness") {
        // The readiness answer is a 64-bit integer, so negative values are accepted too.
        if (!ParseStrictNumber(value, o.readiness)) return fail("bad number for --readiness: " + value);
      } else if (arg == "--pos") {
        // The position may be negative, for a window placed left of or above the main screen.
        if (!ParsePair(value, o.x, o.y)) return fail("--pos wants X,Y: " + value);
      } else if (!ParsePair(value, o.width, o.height) || o.width <= 0 || o.height <= 0) {
        return fail("--size wants W,H: " + value);
      }
    }
  }
  parsed.ok = true;
  return parsed;
}

// Returned rather than printed, so main decides where it goes.
std::string BroadcasterHelpText() {
  return R"help(broadcaster-sim: a substitute broadcaster program for the barrage assistant.

Usage: broadcaster-sim [options] [--run PROGRAM [ARGS...]]

It creates the shared blocks "QRDMShareData" (or opens the assistant's) and
"QRLiveInfoShareData" with their events, shows a window of class "OBSWindowClass"
titled "QuorinToolWnd", takes the assistant's chat and gift lines one at a time,
writes viewers, live status and frame loss, and answers the readiness query 41032.

  --journal FILE       every message received and every line taken, as JSON lines
  --script FILE        timed steps, one JSON object a line (see below)
  --stdin              also read steps from standard input, applied when they arrive
  --viewers TEXT       viewer count (default 0)
  --live-status TEXT   live status (default 未直播: not live)
  --frame-loss TEXT    five characters of prefix, then e.g. 3(12.50%) (default 丢帧数据:0(0.00%))
  --no-live-info       do not offer "QRLiveInfoShareData"
  --no-take-chat       leave chat lines pending (the assistant's queue piles up)
  --no-take-gift       leave gift lines pending
  --readiness N        the answer to 41032: 1 or 2 camera not set up, 3 not live (default 0)
  --pos X,Y            the window's position (default 800,100)
  --size W,H           the window's size (default 640,480)
  --run PROGRAM ...    last option: start PROGRAM with its arguments, serve it, and end
                       with its exit code when it ends (QuorinBarrageTool 123: embedded mode)
  --help               this text

A step: {"at_ms": 500, "viewers": "12", "live_status": "直播中", "frame_loss": "xxxxx3(12.50%)",
  "live_info": true, "take_chat": false, "take_gift": true, "readiness": 2,
  "post": 3030, "wparam": 0, "lparam": 1, "send": false, "quit": true}
Every member is optional; "post" goes to the window titled "barrageWindow" (with
"send": true it is sent and the answer journalled). Steps on standard input have no at_ms.

Journal kinds: ready, message, chat, gift, status, invitation, posted, started, exited.
)help";
}

}  // namespace qr::bsim
