// DAYSTAMP's date word through a whole run: the clock is set only to a date
// DOS accepts, and the exit code is always 0. Input: the command tail.
#include "daystamp/daystamp.h"
#include "fuzz_input.h"
#include "support/fake_platform.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fake::FakePlatform os;
  const common::DosDate before = os.clock.date;
  int code = os.run(daystamp::run, daystamp::frame, fuzz::as_text(data, size));
  fuzz::check(code == 0, "DAYSTAMP ends with 0");
  const common::DosDate& d = os.clock.date;
  if (!(d == before))
    fuzz::check(common::dos_accepts_date(d.year, d.month, d.day), "the clock set to a date DOS refuses");
  return 0;
}
