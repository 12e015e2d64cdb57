// The user-list run written the plain way, for the benchmark to measure
// WEEDOUT against: the list built by walking it for every record, and each
// record read back and written with its own calls.
// Usage: weedout_plain DIRECTORY CUT-OFF (seconds since 1970)
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include "plain_insertion.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const std::string dir = std::string(argv[1]) + "/";
  const auto cut_off = static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 10));
  std::FILE* source = std::fopen((dir + "INF.SYS").c_str(), "rb");
  if (source == nullptr) return 2;
  std::vector<plain::Key> keys;
  std::vector<std::uint32_t> nos;
  unsigned char r[360];
  for (std::uint32_t no = 1; std::fread(r, 1, 360, source) == 360; ++no) {
    std::uint32_t last = r[80] | r[81] << 8 | r[82] << 16 | static_cast<std::uint32_t>(r[83]) << 24;
    if (r[0] == 0 || last < cut_off) continue;
    plain::Key k;
    for (int i = 0; i < 8; ++i) k[i] = r[i];
    keys.push_back(k);
    nos.push_back(no);
  }
  std::FILE* target = std::fopen((dir + "INF.$$$").c_str(), "wb");
  if (target == nullptr) return 4;
  for (auto at : plain::insertion_order(keys)) {
    if (std::fseek(source, static_cast<long>(nos[at] - 1) * 360, SEEK_SET) != 0 || std::fread(r, 1, 360, source) != 360 ||
        std::fwrite(r, 1, 360, target) != 360)
      return 5;
  }
  if (std::fflush(target) != 0 || ::fsync(::fileno(target)) != 0 || std::fclose(target) != 0) return 5;
  std::fclose(source);
  std::remove((dir + "INF.BAK").c_str());
  std::rename((dir + "INF.OLD").c_str(), (dir + "INF.BAK").c_str());
  std::rename((dir + "INF.SYS").c_str(), (dir + "INF.OLD").c_str());
  std::rename((dir + "INF.$$$").c_str(), (dir + "INF.SYS").c_str());
  return 0;
}
