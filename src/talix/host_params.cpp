// The values FBB passes to a service on its command line.
#include "talix/host_params.h"

namespace talix {

namespace {

// A number that fails the reading rule is 0; the value keeps its low bits.
std::int32_t number_or_zero(std::string_view text) { return common::read_number(text).value_or(0); }
std::int16_t word16(std::string_view text) { return static_cast<std::int16_t>(number_or_zero(text)); }
std::uint8_t byte8(std::string_view text) { return static_cast<std::uint8_t>(number_or_zero(text)); }

}  // namespace

HostParams get_host_params(int form, const common::CommandTail& tail) {
  HostParams p;
  const std::string_view first = tail.word(1);
  const std::size_t hyphen = first.find('-');
  if (hyphen != std::string_view::npos) {
    p.user_call = first.substr(0, hyphen);
    p.ssid = word16(first.substr(hyphen + 1));
  } else {
    p.ssid = word16(first);
  }
  p.step = byte8(tail.word(2));
  p.number3 = word16(tail.word(3));
  if (form == static_cast<int>(ParamForm::SixWords)) {
    p.number4 = word16(tail.word(4));
    p.number5 = word16(tail.word(5));
    p.number6 = byte8(tail.word(6));
    p.fixed_count = 6;
  } else if (form == static_cast<int>(ParamForm::FourWords)) {
    p.number4 = 0;
    p.number5 = word16(tail.word(4));
    p.fixed_count = 4;
  }
  return p;
}

bool starts_visit(const common::CommandTail& tail) { return number_or_zero(tail.word(2)) == 0; }

}  // namespace talix
