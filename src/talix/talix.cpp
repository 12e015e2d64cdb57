// TALIX: the call-list service that FBB starts anew for every line a user types.
#include "talix/talix.h"

#include <optional>
#include <string>

#include "common/run_frame.h"
#include "host/host.h"
#include "talix/commands.h"
#include "talix/host_params.h"
#include "talix/texts.h"

namespace talix {

namespace {

// Both files are looked for on every run, the call list first; only the
// first one missing is reported, and the run ends.
Outcome check_files(const Session& s) {
  std::string_view lead, name;
  if (!exist(s.os.files, texts::list_name)) {
    lead = texts::list_missing_lead;
    name = texts::list_name;
  } else if (!exist(s.os.files, texts::help_name)) {
    lead = texts::help_missing_lead;
    name = texts::help_name;
  } else {
    return std::nullopt;
  }
  std::string out(texts::stars);
  out += lead;
  out += name;
  out += texts::not_found_tail;
  s.write_line(out, place::check);
  s.write_line(texts::warn_sysop, place::check);
  return host::Service::Leave;
}

void welcome(const Session& s) {
  std::string out = "\r\n";
  out += texts::hello;
  out += s.user_call();
  out += texts::welcome_tail;
  out += "\r\n";
  out += texts::help_hint;
  out += "\r\n\r\n";
  s.write(out, place::welcome);
}

int prompt(const Session& s) {
  std::string out = "\r\n";
  out += texts::prompt;
  out += s.user_call();
  out += texts::prompt_tail;
  s.write_line(out, place::prompt);
  return host::to_int(host::Service::Stay);
}

Outcome dispatch(Session& s) {
  s.cmd_text = cmd_text_of(s.tail);
  if (s.cmd_text.empty()) {
    std::string out(texts::stars);
    out += texts::empty_line;
    s.write_line(out, place::dispatch);
    return std::nullopt;
  }
  s.cmd_char = common::upper(s.cmd_text.at1(1));
  switch (s.cmd_char) {
    case 'B': return host::Service::Disconnect;
    case 'C': cmd_call(s); break;
    case 'N': cmd_name(s); break;
    case 'A': cmd_place(s); break;
    case 'L': cmd_locator(s); break;
    case '@': cmd_bbs(s); break;
    case 'F': return cmd_leave(s);
    case 'V': cmd_version(s); break;
    case '?': cmd_help(s); break;
    default: break;
  }
  return std::nullopt;
}

}  // namespace

bool exist(common::Files& files, std::string_view name) {
  if (name.empty()) return false;
  auto file = files.open(name, common::OpenMode::Read);
  if (!file) return false;
  return !common::failed(file.value()->close());
}

common::String<255> cmd_text_of(const common::CommandTail& tail) {
  common::String<255> text;
  for (std::size_t n = host::service_word::first_user_word; n <= tail.count(); ++n) {
    text.append(tail.word(n));
    text.append(" ");
  }
  // The last character goes: the blank behind the last word, or, on a line
  // cut at 255, the last character kept.
  text.pop_back();
  return text;
}

int run(common::Platform& os, const common::CommandTail& tail) { return run_with(os, tail, Buffers{}); }

int run_with(common::Platform& os, const common::CommandTail& tail, const Buffers& buffers) {
  Session s{os, tail};
  s.scan_bytes = buffers.scan_bytes;
  s.params = get_host_params(ParamForm::FourWords, tail);
  if (Outcome end = check_files(s)) return host::to_int(*end);
  if (starts_visit(tail)) {
    welcome(s);
    return prompt(s);
  }
  if (Outcome end = dispatch(s)) return host::to_int(*end);
  return prompt(s);
}

}  // namespace talix
