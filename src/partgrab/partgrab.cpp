// PARTGRAB: a message filter that hands messages carrying 7PLUS parts to EXTRACT.BAT.
#include "partgrab/partgrab.h"

#include <string>

#include "common/closing.h"
#include "common/text_reader.h"
#include "host/host.h"
#include "partgrab/texts.h"

namespace partgrab {

namespace {

// Write errors on the console are not looked at: the exit code stays 0.
void show_help(common::Platform& os) {
  common::Console& console = os.console;
  for (auto line : texts::title) (void)console.write_line(line);
  (void)console.write_line();
  std::string syntax(texts::syntax_before);
  syntax += os.environment.program_path();
  syntax += texts::syntax_after;
  (void)console.write_line(syntax);
  (void)console.write_line();
  for (auto line : texts::where) (void)console.write_line(line);
  (void)console.write_line();
  for (auto line : texts::about) (void)console.write_line(line);
  (void)console.write_line();
  for (auto line : texts::parameters) (void)console.write_line(line);
}

// Whether the message file holds a marker line; false when it cannot be opened.
bool scan(common::Files& files, std::string_view name) {
  auto opened = files.open(name, common::OpenMode::Read);
  if (!opened) return false;
  // The file, the reader and its buffer go before the command interpreter starts.
  common::Closing message{std::move(*opened)};
  return has_marker(*message.file);
}

}  // namespace

bool is_marker(std::string_view line) {
  if (line.size() < texts::marker.size()) return false;
  for (std::size_t i = 0; i < texts::marker.size(); ++i)
    if (common::upper(line[i]) != texts::marker[i]) return false;
  return true;
}

bool has_marker(common::File& message) {
  common::TextReader reader(message);
  std::string s;
  // The test follows each read, so an empty file is read once and gives no marker.
  for (;;) {
    common::DosError e = reader.read_line(s, 255);
    if (is_marker(s)) return true;
    if (failed(e) || reader.at_end()) return false;
  }
}

int run(common::Platform& os, const common::CommandTail& tail) {
  constexpr int accept = host::to_int(host::Verdict::Accept);
  if (tail.count() == 0) {
    show_help(os);
    (void)os.console.flush();
    return accept;
  }

  std::string_view name = tail.word(host::filter_word::message_file);
  if (scan(os.files, name)) {
    std::string command(texts::command_tail);
    command += name;
    // How the interpreter or EXTRACT.BAT ends is not looked at.
    (void)os.shell.run(texts::command_interpreter, command);
  }
  return accept;
}

}  // namespace partgrab
