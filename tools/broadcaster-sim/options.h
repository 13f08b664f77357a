// broadcaster-sim's command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qr::bsim {

struct BroadcasterOptions {
  std::string journal_path;
  std::string script_path;
  std::u16string viewers = u"0";
  std::u16string live_status = u"未直播";
  std::u16string frame_loss = u"丢帧数据:0(0.00%)";  // five characters of prefix
  bool live_info = true;    // have "QRLiveInfoShareData"
  bool take_chat = true;    // clear the chat line's pending flag
  bool take_gift = true;
  int64_t readiness = 0;    // the answer to 41032
  int x = 800, y = 100, width = 640, height = 480;
  bool stdin_steps = false;  // read steps from standard input
  std::vector<std::string> run;  // --run PROGRAM [ARGS...]
  bool show_help = false;
};

struct ParsedOptions {
  bool ok = false;
  BroadcasterOptions options;
  std::string error;
};

ParsedOptions ParseBroadcasterOptions(const std::vector<std::string>& args);

std::string BroadcasterHelpText();

}  // namespace qr::bsim
