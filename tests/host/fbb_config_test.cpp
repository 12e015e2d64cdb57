// FBB's configuration: the directories our programs find, as xfbbd reads them.
#include "host/fbb_config.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "common/hint.h"
#include "support/fake_platform.h"

namespace {

// One configuration text and the value a key must have in it. No value (nullopt) is for a key that
// is neither in the text nor has a default, which is not the same as an empty value.
struct KeyCase {
  const char* name;
  std::string text;
  const char* key;
  std::optional<std::string> value;
};

// Blanks before the value go but those after it stay, as do a "#" and a CR; quotes end the value,
// so what follows them is dropped. A key is compared by its first four characters, so
// "configuration" answers for "config".
TEST(FbbConfig, ValuesAsXfbbdReadsThem) {
  const KeyCase cases[] = {
      {"plain", "data = /srv/fbb\n", "data", "/srv/fbb"},
      {"no blanks", "data=/srv/fbb\n", "data", "/srv/fbb"},
      {"leading blanks and tabs", "  \tdata\t=\t/srv/fbb\n", "data", "/srv/fbb"},
      {"key in any case", "DATA = /srv/fbb\n", "data", "/srv/fbb"},
      {"four characters of the key count", "configuration = /c\n", "config", "/c"},
      {"trailing blanks stay", "data = /srv/fbb  \n", "data", "/srv/fbb  "},
      {"inline hash stays", "data = /srv/fbb # main\n", "data", "/srv/fbb # main"},
      {"CR stays", "data = /srv/fbb\r\n", "data", "/srv/fbb\r"},
      {"quoted", "data = \"/srv/my fbb\" x\n", "data", "/srv/my fbb"},
      {"last one wins", "data = /a\ndata = /b\n", "data", "/b"},
      {"commented out", "# data = /a\n", "data", "/var/ax25/fbb"},
      {"no equals gives empty", "data /a\n", "data", ""},
      {"no line end", "data = /a", "data", "/a"},
      {"missing key takes default", "", "config", "/etc/ax25/fbb"},
      {"unknown key", "", "nothing", std::nullopt},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The lookup takes the key's last entry, and its default only when there is no entry at all:
    // "data /a" without "=" is an entry, so it gives an empty value and not /var/ax25/fbb.
    EXPECT_EQ(host::fbb_conf_value(host::parse_fbb_conf(c.text), c.key), c.value);
  }
}

TEST(FbbConfig, ALineLongerThanTheBufferGoesOnAsALineOfItsOwn) {
  // "sysop = " is 8 characters and the X's 247, so the first 255 fill one read of the line and the
  // next read starts right at "data".
  std::string text = "sysop = " + std::string(247, 'X') + "data = /tail\n";
  // Guards that sum: with "data" one place off, the second piece would not begin with the key and
  // the test would show something else.
  ASSERT_EQ(text.find("data"), 255u);
  EXPECT_EQ(host::fbb_conf_value(host::parse_fbb_conf(text), "data"), "/tail");
}

TEST(FbbConfig, DirectoriesEndInASlash) {
  // This step only parses and completes the paths: the 90 characters of pg pass here, though
  // find_fbb turns down a directory that long.
  host::FbbConfig c = host::fbb_config_from(
      "config = /e/\ndata = /v\nfbbdos = *,*,/v/fbbdos,*\nyapp=/v/fbbdos/yapp\npg = " + std::string(90, 'p') + "\n",
      "f");
  EXPECT_EQ(c.file, "f");
  EXPECT_EQ(c.config, "/e/");
  EXPECT_EQ(c.data, "/v/");
  EXPECT_EQ(c.yapp, "/v/fbbdos/yapp/");
  EXPECT_EQ(c.pg, std::string(90, 'p') + "/");
  // The text has no fdir, so this is the default, under the library directory set at build time.
  EXPECT_EQ(c.fdir, SYSOPKIT_FBB_LIBDIR "/filter/");
  // The list has 8 places however few are given. A "*" and a place not given both stay empty,
  // without a "/", so an empty string means no directory there.
  ASSERT_EQ(c.fbbdos.size(), 8u);
  EXPECT_EQ(c.fbbdos[0], "");
  EXPECT_EQ(c.fbbdos[2], "/v/fbbdos/");
  EXPECT_EQ(c.fbbdos[3], "");
  EXPECT_EQ(c.fbbdos[7], "");
}

TEST(FbbConfig, FoundThroughFbbconfOrTheDefaultFile) {
  fake::FakePlatform p;
  p.files.put("/cfg/fbb.conf", "data = /mine\n");
  p.environment.vars["FBBCONF"] = "/cfg/fbb.conf";
  auto found = host::find_fbb(p.environment, p.files);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->file, "/cfg/fbb.conf");
  EXPECT_EQ(found->data, "/mine/");

  // Set but empty is not the same as unset: only the unset variable below leads to the default
  // file.
  p.environment.vars["FBBCONF"] = "";
  EXPECT_FALSE(host::find_fbb(p.environment, p.files)) << "an empty FBBCONF names no file";
  p.environment.vars["FBBCONF"] = "/cfg/missing.conf";
  EXPECT_FALSE(host::find_fbb(p.environment, p.files));

  p.environment.vars.erase("FBBCONF");
  // The default file is looked for now but is not there yet; once it is put in place the same call
  // finds it.
  EXPECT_FALSE(host::find_fbb(p.environment, p.files));
  p.files.put(std::string(host::default_fbb_conf), "data = /etc-one\n");
  found = host::find_fbb(p.environment, p.files);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->data, "/etc-one/");
}

// A configuration saved with DOS line ends: the directories keep their CR,
// as xfbbd keeps it, and a hint names each used line that carries one.
TEST(FbbConfig, AStrayCrIsNamedWithItsLine) {
  fake::FakePlatform p;
  p.environment.vars["FBBCONF"] = "/cfg/fbb.conf";
  p.files.put("/cfg/fbb.conf",
              "# test\r\nconfig = /etc/fbb\r\ndata = /old\r\n\r\ndata = /srv/fbb\r\nname = F6ABC\r\nyapp = /y\n");
  (void)common::take_hints();
  // The hints were emptied just before, so those read below come from this call alone.
  auto found = host::find_fbb(p.environment, p.files);
  ASSERT_TRUE(found);
  // The closing "/" goes after the CR, which leaves the CR inside the path.
  EXPECT_EQ(found->data, "/srv/fbb\r/");
  EXPECT_EQ(found->yapp, "/y/");
  EXPECT_EQ(common::take_hints(),
            (std::vector<std::string>{
                "/cfg/fbb.conf, line 2: the value of \"conf\" ends in a stray CR (a DOS line end), which becomes part "
                "of the directory's name; save the file with Linux line ends",
                "/cfg/fbb.conf, line 5: the value of \"data\" ends in a stray CR (a DOS line end), which becomes part "
                "of the directory's name; save the file with Linux line ends"}));
  p.files.put("/cfg/fbb.conf", "config = /etc/fbb\ndata = /srv/fbb\n");
  ASSERT_TRUE(host::find_fbb(p.environment, p.files));
  // Taking the hints above also emptied them, so a hint found here could only come from the file
  // with plain line ends.
  EXPECT_TRUE(common::take_hints().empty());
}

// xfbbd keeps 80 characters of a directory: one cut shorter is no place to
// look for FBB's files, nor to put ours.
TEST(FbbConfig, ADirectoryLongerThanXfbbdKeepsIsNoFbb) {
  fake::FakePlatform p;
  p.environment.vars["FBBCONF"] = "/cfg/fbb.conf";
  const std::string fits = "/" + std::string(78, 'd');  // 80 with its "/"
  p.files.put("/cfg/fbb.conf", "data = " + fits + "\n");
  auto found = host::find_fbb(p.environment, p.files);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->data, fits + "/");
  // One character more makes 81 with the "/". Each key stands alone in its file, so each must be
  // enough to refuse the whole configuration.
  for (const char* key : {"config", "data", "pg", "fdir", "yapp"}) {
    SCOPED_TRACE(key);
    p.files.put("/cfg/fbb.conf", std::string(key) + " = " + fits + "x\n");
    EXPECT_FALSE(host::find_fbb(p.environment, p.files));
  }
  // A directory inside the fbbdos list is held to the same limit, measured by itself and not by
  // the length of the list.
  p.files.put("/cfg/fbb.conf", "fbbdos = *,*," + fits + "x\n");
  EXPECT_FALSE(host::find_fbb(p.environment, p.files));
  // A line longer than fgets' buffer: its value is cut there.
  p.files.put("/cfg/fbb.conf", "config = /etc/" + std::string(5000, 'c') + "\n");
  // The cut leaves 255 - 9 = 246 characters of value after "config = ", still far more than 80.
  EXPECT_FALSE(host::find_fbb(p.environment, p.files));
}

TEST(FbbConfig, AnUnreadableConfigurationIsNoFbb) {
  fake::FakePlatform p;
  p.environment.vars["FBBCONF"] = "/cfg/fbb.conf";
  p.files.put("/cfg/fbb.conf", "data = /mine\n");
  p.files.fail_read("/cfg/fbb.conf", common::DosError::DiskRead, 3);
  EXPECT_FALSE(host::find_fbb(p.environment, p.files));
  // A directory can be found under the name but not read as a file, and must give no FBB either.
  p.files.put_directory("/cfg/dir");
  p.environment.vars["FBBCONF"] = "/cfg/dir";
  EXPECT_FALSE(host::find_fbb(p.environment, p.files));
}

// FBB's own fbbgetconf reads the configuration with xfbbd's code: every key
// we use must come out the same for texts of awkward shapes.
TEST(FbbConfig, AgreesWithFbbgetconf) {
  const char* tool = "/usr/sbin/fbbgetconf";
  if (access(tool, X_OK) != 0) GTEST_SKIP() << "FBB is not installed";
  // In the fourth text the line breaks after 255 characters, among the X's. The rest starts with
  // 53 more of them, so its "data" is not at the start of a line and sets nothing, unlike in the
  // test with 247 X's.
  const std::string texts[] = {
      "config = /e\ndata = /v\nfbbdos = *,*,/v/dos,*\nyapp = /v/yapp\npg = /p\nfdir = /f\n",
      "  DATA=/x/y  # c\n\tconfig\t=\t/c d  \n# data = /z\nyapp=/y/\n",
      "data = /first\ndata = /second\nconfig /noeq\npg =\nfdir = /f\r\nyapp\t=  \"/y q\" z\n",
      "sysop = " + std::string(300, 'X') + "data = /tail\n",
      "datafile = /four\nconfiguration=/conf",
  };
  // The installed FBB is this machine's: a cross build's defaults name its own
  // architecture's directories, under the same names.
  const bool same_machine = access(SYSOPKIT_FBB_LIBDIR, F_OK) == 0;
  // An array and not a pointer to the literal: mkdtemp writes the name it chose over the X's.
  char dir[] = "/tmp/sysopkit-fbbconf-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  std::string file = std::string(dir) + "/fbb.conf";
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    // The unnamed stream is closed at the end of this statement, so the whole text is on disk
    // before fbbgetconf opens the file.
    std::ofstream(file, std::ios::binary) << text;
    auto entries = host::parse_fbb_conf(text);
    for (const char* key : {"config", "data", "fbbdos", "yapp", "pg", "fdir"}) {
      SCOPED_TRACE(key);
      // The shell sets FBBCONF for this one command only; the test's own environment stays as it
      // was.
      std::string command = "FBBCONF='" + file + "' " + tool + " " + key;
      FILE* pipe = popen(command.c_str(), "r");
      ASSERT_NE(pipe, nullptr);
      std::string out;
      char buffer[512];
      while (std::size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
      pclose(pipe);
      // fbbgetconf prints every entry of the key, the one xfbbd uses first.
      std::string first = out.substr(0, out.find('\n'));
      // Puts this build's library directory in place of the installed one. The 4 skips "/fbb" and
      // keeps the next "/", so "/usr/lib/<arch>/fbb/filter" keeps "/filter".
      if (!same_machine && first.starts_with("/usr/lib/") && first.find("/fbb/") != std::string::npos)
        first = SYSOPKIT_FBB_LIBDIR + first.substr(first.find("/fbb/") + 4);
      // The "?" keeps a missing value apart from an empty one, which fbbgetconf may rightly print.
      EXPECT_EQ(host::fbb_conf_value(entries, key).value_or("?"), first);
    }
  }
  // The file has to go first, as rmdir removes only an empty directory.
  std::remove(file.c_str());
  rmdir(dir);
}

}  // namespace
