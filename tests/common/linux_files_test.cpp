// The DOS file layer over a real directory: names, drives, case, errors.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "common/linux/paths.h"
#include "common/linux/platform.h"
#include "support/process.h"

namespace {

using common::DosError;
using common::OpenMode;

class LinuxFiles : public testing::Test {
 protected:
  void SetUp() override {
    old_cwd_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
  }
  void TearDown() override { std::filesystem::current_path(old_cwd_); }

  common::Files& files() { return real_.platform().files; }
  std::string content(std::string_view path) {
    auto f = files().open(path, OpenMode::Read);
    if (!f) return "<error " + std::to_string(common::to_int(f.error())) + ">";
    std::string s(1 << 16, '\0');
    auto n = (*f)->read(std::as_writable_bytes(std::span<char>(s)));
    s.resize(n.value());
    return s;
  }

  e2e::TempDir dir_;
  std::filesystem::path old_cwd_;
  common::linux_host::RealPlatform real_;
};

TEST_F(LinuxFiles, NamesAreFoundWithoutRegardToCase) {
  dir_.write("srv/Area/descript.ion", "desc");
  dir_.write("inf.sys", "users");
  dir_.write("MIXED.cfg", "m");
  EXPECT_EQ(content("INF.SYS"), "users");
  EXPECT_EQ(content("SRV\\AREA\\DESCRIPT.ION"), "desc");
  EXPECT_EQ(content("srv/area\\Descript.Ion"), "desc");
  EXPECT_EQ(content((dir_.path() / "SRV/AREA/DESCRIPT.ION").string()), "desc");
  EXPECT_EQ(content("mixed.CFG"), "m");
}

TEST_F(LinuxFiles, AnExactMatchWinsElseTheFirstInByteOrder) {
  dir_.write("Talix.txt", "second");
  dir_.write("TALIX.txt", "first");
  dir_.write("talix.TXT", "third");
  EXPECT_EQ(content("talix.TXT"), "third");
  EXPECT_EQ(content("TALIX.TXT"), "first");  // "TALIX.txt" < "Talix.txt" < "talix.TXT"
}

// Mixes of the spellings of a name in a small directory (read as a listing)
// and a large one (where the spellings are looked up one by one): the answer
// is the exact name, else the first spelling in byte order.
TEST_F(LinuxFiles, CaseLookupGivesTheListingsAnswerForAnyMixOfSpellings) {
  // The 64 spellings of "abc.def", in byte order.
  std::vector<std::string> spellings;
  for (unsigned lower = 0; lower < 64; ++lower) {
    std::string name = "ABC.DEF";
    for (int i = 0, at = 0; i < 6; ++i, ++at) {
      if (at == 3) ++at;
      if ((lower >> (5 - i) & 1) != 0) name[at] = static_cast<char>(name[at] - 'A' + 'a');
    }
    spellings.push_back(name);
  }
  ASSERT_TRUE(std::is_sorted(spellings.begin(), spellings.end()));
  std::mt19937_64 random(5);
  for (std::size_t fillers : {std::size_t{0}, std::size_t{1500}}) {
    std::filesystem::create_directory(dir_ / "d");
    for (std::size_t i = 0; i < fillers; ++i) dir_.write("d/F" + std::to_string(i) + ".MSG", "");
    for (int round = 0; round < 120; ++round) {
      // None, all, one, and random mixes, sparse and dense.
      std::uint64_t present = round == 0 ? 0 : round == 1 ? ~std::uint64_t{0} : round < 10 ? std::uint64_t{1} << (random() % 64)
                              : round % 2 ? random() & random() & random() : random();
      for (std::size_t i = 0; i < 64; ++i) {
        if ((present >> i & 1) != 0) dir_.write("d/" + spellings[i], "");
        else std::filesystem::remove(dir_ / "d" / spellings[i]);
      }
      std::optional<std::string> first;
      for (std::size_t i = 0; i < 64 && !first; ++i)
        if ((present >> i & 1) != 0) first = spellings[i];
      for (std::size_t w = 0; w < 64; ++w) {
        SCOPED_TRACE(testing::Message() << fillers << " fillers, round " << round << ", want " << spellings[w]);
        auto got = common::linux_host::resolve("D\\" + spellings[w], common::linux_host::Purpose::Existing);
        if (!first) {
          ASSERT_EQ(got.error(), DosError::FileNotFound);
        } else {
          ASSERT_TRUE(got.ok());
          ASSERT_EQ(got.value(), "d/" + ((present >> w & 1) != 0 ? spellings[w] : *first));
        }
      }
    }
    std::filesystem::remove_all(dir_ / "d");
  }
}

TEST_F(LinuxFiles, CaseLookupOfNamesWithoutLettersOrWithManyOfThem) {
  std::filesystem::create_directory(dir_ / "d");
  for (int i = 0; i < 1500; ++i) dir_.write("d/F" + std::to_string(i) + ".MSG", "");
  dir_.write("d/12.3", "");
  dir_.write("d/msggate.cfg", "");
  dir_.write("d/msgGate.cfg", "");
  dir_.write("d/Msggate.cfg", "");
  const std::string many(30, 'q');
  dir_.write("d/" + many, "");
  using common::linux_host::resolve;
  using common::linux_host::Purpose;
  EXPECT_EQ(resolve("d/12.3", Purpose::Existing).value(), "d/12.3");
  EXPECT_EQ(resolve("d/12.4", Purpose::Existing).error(), DosError::FileNotFound);
  EXPECT_EQ(resolve("d/MSGGATE.CFG", Purpose::Existing).value(), "d/Msggate.cfg");
  EXPECT_EQ(resolve("d/msggate.CFG", Purpose::Existing).value(), "d/Msggate.cfg");
  EXPECT_EQ(resolve("d/msggate.cfg", Purpose::Existing).value(), "d/msggate.cfg");
  EXPECT_EQ(resolve("d/f7.msg", Purpose::Existing).value(), "d/F7.MSG");
  EXPECT_EQ(resolve("d/f7.msh", Purpose::Existing).error(), DosError::FileNotFound);
  EXPECT_EQ(resolve("d/" + std::string(30, 'Q'), Purpose::Existing).value(), "d/" + many);
  EXPECT_EQ(resolve("d/" + std::string(300, 'Q'), Purpose::Existing).error(), DosError::FileNotFound);
}

// Reads into many pieces go on across the system's limit on pieces per call
// and stop at the end of the file.
TEST_F(LinuxFiles, ScatteredReads) {
  std::string bytes(5000, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>('a' + i % 26 + i / 26 % 3);
  dir_.write("inf.sys", bytes);
  struct Case {
    const char* name;
    std::vector<std::size_t> sizes;
    std::uint64_t position;
  };
  const Case cases[] = {
      {"one piece", {10}, 0},
      {"an empty piece between", {3, 0, 4, 1}, 7},
      {"more pieces than one call takes", std::vector<std::size_t>(2500, 2), 1},
      {"past the end", {4000, 2000, 7}, 100},
      {"at the end", {5}, 5000},
  };
  auto file = files().open("INF.SYS", OpenMode::ReadWrite);
  ASSERT_TRUE(file);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> into;
    for (std::size_t n : c.sizes) into.emplace_back(n, '#');
    std::vector<std::span<std::byte>> pieces;
    for (auto& piece : into) pieces.push_back(std::as_writable_bytes(std::span<char>(piece)));
    auto got = (*file)->read_at(c.position, pieces);
    ASSERT_TRUE(got);
    std::string all;
    for (const auto& piece : into) all += piece;
    const std::string want = bytes.substr(std::min<std::size_t>(c.position, bytes.size()), all.size());
    EXPECT_EQ(*got, want.size());
    EXPECT_EQ(all.substr(0, want.size()), want);
    EXPECT_EQ(all.find_first_not_of('#', want.size()), std::string::npos) << "a piece past the end was written";
  }
  ASSERT_EQ((*file)->close(), DosError::None);
}

TEST_F(LinuxFiles, ErrorNumbers) {
  dir_.write("file", "x");
  std::filesystem::create_directory(dir_ / "adir");
  struct Case {
    const char* path;
    DosError error;
  };
  const Case cases[] = {
      {"missing.txt", DosError::FileNotFound},
      {"nodir\\missing.txt", DosError::PathNotFound},
      {"file\\inner.txt", DosError::PathNotFound},
      {"adir", DosError::AccessDenied},
      {"", DosError::FileNotFound},
      {"Q:\\x.txt", DosError::PathNotFound},  // an unmapped drive
  };
  // A zero byte inside a name must not open the file named by what precedes it.
  using namespace std::string_view_literals;
  EXPECT_EQ(files().open("file\0.P01"sv, OpenMode::Read).error(), DosError::FileNotFound);
  EXPECT_EQ(files().create("file\0.new"sv).error(), DosError::FileNotFound);
  EXPECT_EQ(content("file"), "x");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(files().open(c.path, OpenMode::Read).error(), c.error);
  }
  EXPECT_EQ(files().create("nodir\\new.txt").error(), DosError::PathNotFound);
  EXPECT_EQ(files().erase("missing.txt"), DosError::FileNotFound);
  EXPECT_EQ(files().rename("missing.txt", "other.txt"), DosError::FileNotFound);
}

TEST_F(LinuxFiles, NoFileDescriptorLeftIsTooManyOpenFilesEvenWhereCaseMustBeLookedUp) {
  dir_.write("msggate.cfg", "K X");
  dir_.write("fbb/system/inf.sys", "u");
  common::Files& fs = files();
  // The same calls once with descriptors to spare: a sanitizer checks a call's object
  // the first time through a pipe, which it could not open below.
  ASSERT_TRUE(fs.open("msggate.cfg", OpenMode::Read).ok());
  ASSERT_TRUE(fs.create("warm.txt").ok());
  // Every descriptor below the lowest free one is in use: a limit there leaves none to open.
  int lowest = ::dup(0);
  ASSERT_GE(lowest, 0);
  ::close(lowest);
  rlimit old{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &old), 0);
  rlimit none = old;
  none.rlim_cur = static_cast<rlim_t>(lowest);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &none), 0);
  const DosError exact = fs.open("msggate.cfg", OpenMode::Read).error();
  const DosError by_case = fs.open("MSGGATE.CFG", OpenMode::Read).error();
  const DosError dir_by_case = fs.open("FBB\\SYSTEM\\inf.sys", OpenMode::Read).error();
  const DosError create = fs.create("NEW.TXT").error();
  ::setrlimit(RLIMIT_NOFILE, &old);
  EXPECT_EQ(exact, DosError::TooManyOpenFiles);
  EXPECT_EQ(by_case, DosError::TooManyOpenFiles);
  EXPECT_EQ(dir_by_case, DosError::TooManyOpenFiles);
  EXPECT_EQ(create, DosError::TooManyOpenFiles);
  EXPECT_EQ(content("MSGGATE.CFG"), "K X");
}

TEST_F(LinuxFiles, DriveLettersMapThroughTheEnvironment) {
  dir_.write("c-root/fbb/system/init.srv", "cfg");
  ::setenv("SYSOPKIT_DRIVE_C", (dir_.path() / "c-root").c_str(), 1);
  EXPECT_EQ(content("C:\\FBB\\SYSTEM\\INIT.SRV"), "cfg");
  EXPECT_EQ(content("c:\\fbb\\system\\init.srv"), "cfg");
  EXPECT_EQ(content("C:/fbb/SYSTEM/init.srv"), "cfg");
  ::unsetenv("SYSOPKIT_DRIVE_C");
  EXPECT_EQ(files().open("C:\\FBB\\SYSTEM\\INIT.SRV", OpenMode::Read).error(), DosError::PathNotFound);
}

TEST_F(LinuxFiles, NewNamesFollowTheCaseOfTheirStem) {
  dir_.write("inf.sys", "list");
  dir_.write("Other.dat", "o");
  ASSERT_EQ(files().create("INF.$$$").error(), DosError::None);
  ASSERT_EQ(files().rename("INF.SYS", "INF.OLD"), DosError::None);
  ASSERT_EQ(files().create("OTHER.NEW").error(), DosError::None);  // "Other" is not all lower case
  ASSERT_EQ(files().create("FRESH.TXT").error(), DosError::None);  // no twin: as spelled
  EXPECT_EQ(dir_.names(), (std::vector<std::string>{"FRESH.TXT", "OTHER.NEW", "Other.dat", "inf.$$$", "inf.old"}));
  EXPECT_EQ(common::linux_host::new_name_case(dir_.path().string(), "INF.BAK"), "inf.bak");
}

TEST_F(LinuxFiles, ARenameNeverReplaces) {
  dir_.write("a.txt", "a");
  dir_.write("b.txt", "b");
  EXPECT_EQ(files().rename("A.TXT", "B.TXT"), DosError::AccessDenied);
  EXPECT_EQ(dir_.read("a.txt"), "a");
  EXPECT_EQ(dir_.read("b.txt"), "b");
  EXPECT_EQ(files().replace("A.TXT", "B.TXT"), DosError::None);
  EXPECT_EQ(dir_.names(), std::vector<std::string>{"b.txt"});
  EXPECT_EQ(dir_.read("b.txt"), "a");
}

TEST_F(LinuxFiles, AReplacedFileKeepsItsOwnerAndPermissions) {
  dir_.write("b.txt", "old");
  ::chmod((dir_ / "b.txt").c_str(), 0640);
  // Root may give the old file away, as a sysop's FBB user owns its texts.
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown((dir_ / "b.txt").c_str(), 4321, 4322), 0);
  }
  dir_.write("a.txt", "new");
  ::chmod((dir_ / "a.txt").c_str(), 0600);
  EXPECT_EQ(files().replace("A.TXT", "B.TXT"), DosError::None);
  struct stat st {};
  ASSERT_EQ(::stat((dir_ / "b.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  if (root) {
    EXPECT_EQ(st.st_uid, 4321u);
    EXPECT_EQ(st.st_gid, 4322u);
  }
  EXPECT_EQ(dir_.read("b.txt"), "new");
}

// A temporary never writes through what stands at its name: a link planted
// there (to a file or to nowhere), a FIFO, an earlier run's leftover. It has
// the rights of the file it will replace from the first byte on.
TEST_F(LinuxFiles, ATemporaryIsMadeAnewWithTheRightsOfTheFileItReplaces) {
  dir_.write("victim", "root's own");
  ::chmod((dir_ / "victim").c_str(), 0600);
  dir_.write("list.sys", "users");
  ::chmod((dir_ / "list.sys").c_str(), 0640);
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown((dir_ / "list.sys").c_str(), 4321, 4322), 0);
  }
  struct Case {
    const char* name;
    std::function<void()> plant;
  };
  const Case cases[] = {
      {"a link to a file", [&] { std::filesystem::create_symlink(dir_ / "victim", dir_ / "list.$$$"); }},
      {"a link to nowhere", [&] { std::filesystem::create_symlink(dir_ / "made-by-link", dir_ / "list.$$$"); }},
      {"a FIFO", [&] { ASSERT_EQ(::mkfifo((dir_ / "list.$$$").c_str(), 0666), 0); }},
      {"a world-writable leftover", [&] {
         dir_.write("list.$$$", "half a list");
         ::chmod((dir_ / "list.$$$").c_str(), 0666);
       }},
      {"nothing", [] {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.plant();
    auto f = files().create_temporary("LIST.$$$", "LIST.SYS");
    ASSERT_TRUE(f.ok());
    struct stat st {};
    ASSERT_EQ(::lstat((dir_ / "list.$$$").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    if (root) {
      EXPECT_EQ(st.st_uid, 4321u);
      EXPECT_EQ(st.st_gid, 4322u);
    }
    EXPECT_EQ((*f)->write(std::string_view("new list")), DosError::None);
    EXPECT_EQ((*f)->close(), DosError::None);
    EXPECT_EQ(dir_.read("list.$$$"), "new list");
    EXPECT_EQ(files().replace("LIST.$$$", "LIST.SYS"), DosError::None);
    EXPECT_EQ(dir_.read("list.sys"), "new list");
    ASSERT_EQ(::stat((dir_ / "list.sys").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    ASSERT_EQ(::stat((dir_ / "victim").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(dir_.read("victim"), "root's own");
    EXPECT_FALSE(dir_.exists("made-by-link"));
  }
  // Without a file to replace it is a plain new file; a directory in the way stays.
  auto f = files().create_temporary("FRESH.$$$", "FRESH.ENT");
  ASSERT_TRUE(f.ok());
  std::filesystem::create_directory(dir_ / "dir.$$$");
  EXPECT_EQ(files().create_temporary("DIR.$$$", "LIST.SYS").error(), DosError::AccessDenied);
}

// A link planted at the temporary's name after it was made is not followed
// when the temporary takes over: the replace refuses it.
TEST_F(LinuxFiles, AReplaceNeverTakesALinkAsTheNewFile) {
  dir_.write("victim", "root's own");
  ::chmod((dir_ / "victim").c_str(), 0600);
  dir_.write("list.sys", "users");
  ::chmod((dir_ / "list.sys").c_str(), 0644);
  std::filesystem::create_symlink(dir_ / "victim", dir_ / "list.$$$");
  EXPECT_EQ(files().replace("LIST.$$$", "LIST.SYS"), DosError::AccessDenied);
  struct stat st {};
  ASSERT_EQ(::stat((dir_ / "victim").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(dir_.read("list.sys"), "users");
  // Nor where there is nothing yet to replace.
  EXPECT_EQ(files().replace("LIST.$$$", "NEW.SYS"), DosError::AccessDenied);
  EXPECT_FALSE(dir_.exists("new.sys"));
  EXPECT_FALSE(dir_.exists("NEW.SYS"));
}

// Opening never waits: a FIFO or a socket is a file that cannot be opened,
// in every mode; a character device opens as it always did.
TEST_F(LinuxFiles, OnlyFilesAndCharacterDevicesOpen) {
  ASSERT_EQ(::mkfifo((dir_ / "pipe").c_str(), 0666), 0);
  int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string sock_path = (dir_ / "sock").string();
  ASSERT_LT(sock_path.size(), sizeof addr.sun_path);
  std::memcpy(addr.sun_path, sock_path.c_str(), sock_path.size() + 1);
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  for (const char* name : {"PIPE", "SOCK"}) {
    SCOPED_TRACE(name);
    for (auto mode : {OpenMode::Read, OpenMode::Write, OpenMode::ReadWrite})
      EXPECT_EQ(files().open(name, mode).error(), DosError::AccessDenied);
    EXPECT_EQ(files().create(name).error(), DosError::AccessDenied);
  }
  ::close(sock);
  auto null = files().open("/dev/null", OpenMode::ReadWrite);
  ASSERT_TRUE(null.ok());
  EXPECT_EQ((*null)->write(std::string_view("gone")), DosError::None);
  std::byte b[4];
  EXPECT_EQ((*null)->read(b).value(), 0u);
  EXPECT_TRUE(files().create("/dev/null").ok());
}

TEST_F(LinuxFiles, CreateTruncatesAndReadWriteNeedsWritePermission) {
  dir_.write("old.dat", "old contents");
  auto f = files().create("OLD.DAT");
  ASSERT_TRUE(f.ok());
  EXPECT_EQ((*f)->write(std::string_view("new")), DosError::None);
  EXPECT_EQ((*f)->close(), DosError::None);
  EXPECT_EQ((*f)->close(), DosError::FileNotOpen);
  EXPECT_EQ(dir_.read("old.dat"), "new");
  if (::geteuid() != 0) {
    ::chmod((dir_ / "old.dat").c_str(), 0444);
    EXPECT_EQ(files().open("OLD.DAT", OpenMode::ReadWrite).error(), DosError::AccessDenied);
  }
}

// A link planted at a name the program makes (7P.DAT, a new label file) is
// refused, never written through: its target is neither emptied nor made.
TEST_F(LinuxFiles, CreateNeverFollowsALinkAtTheName) {
  dir_.write("victim", "root's own");
  ::chmod((dir_ / "victim").c_str(), 0600);
  std::filesystem::create_symlink(dir_ / "victim", dir_ / "7p.dat");
  std::filesystem::create_symlink(dir_ / "made-by-link", dir_ / "new.dat");
  EXPECT_EQ(files().create("7P.DAT").error(), DosError::AccessDenied);
  EXPECT_EQ(files().create("NEW.DAT").error(), DosError::AccessDenied);
  EXPECT_EQ(dir_.read("victim"), "root's own");
  EXPECT_FALSE(dir_.exists("made-by-link"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir_ / "7p.dat"));
}

TEST_F(LinuxFiles, LastWriteIsLocalTimeInTwoSecondSteps) {
  dir_.write("stamp.txt", "x");
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  utimbuf t{};
  t.modtime = 760000001;  // 1994-01-31 07:06:41 UTC
  t.actime = t.modtime;
  ASSERT_EQ(::utime((dir_.path() / "stamp.txt").c_str(), &t), 0);
  auto f = files().open("STAMP.TXT", OpenMode::Read);
  auto stamp = (*f)->last_write();
  ASSERT_TRUE(stamp.ok());
  EXPECT_EQ(stamp->date, (common::DosDate{1994, 1, 31, 1}));
  EXPECT_EQ(stamp->time, (common::DosTime{7, 6, 40, 0}));
  ::unsetenv("TZ");
  ::tzset();
}

TEST_F(LinuxFiles, FindMatchesDosPatternsWithoutRegardToCase) {
  dir_.write("medium.p01", "1");
  dir_.write("MEDIUM.P02", "2");
  dir_.write("medium.txt", "t");
  auto found = files().find(".", "MEDIUM.P??");
  ASSERT_TRUE(found.ok());
  ASSERT_EQ(found->size(), 2u);
  EXPECT_EQ((*found)[0].name, "MEDIUM.P02");
  EXPECT_EQ((*found)[1].name, "medium.p01");
}

}  // namespace

namespace {

TEST_F(LinuxFiles, ADirectoryCanBeEnteredWhenItIsOneAndMayBeSearched) {
  std::filesystem::create_directories("area/sub");
  dir_.write("area/plain", "");
  EXPECT_EQ(files().enter_directory("AREA"), DosError::None);
  EXPECT_EQ(files().enter_directory("Area\\Sub\\"), DosError::None);
  EXPECT_EQ(files().enter_directory("area/plain"), DosError::PathNotFound);
  EXPECT_EQ(files().enter_directory("area/none"), DosError::PathNotFound);
  EXPECT_EQ(files().enter_directory("area/*"), DosError::PathNotFound);
  EXPECT_EQ(std::filesystem::current_path(), dir_.path());  // tried, never changed
}

}  // namespace

namespace {

// The run lock on real files: a second holder (another open of the file,
// as another process has) waits its time and gets nothing; the lock file
// stays, readable by all, and a link planted at its name is never followed.
TEST_F(LinuxFiles, ALockIsHeldByOneHolderAtATime) {
  using std::chrono::milliseconds;
  auto first = files().lock("INF.LCK", milliseconds(0));
  ASSERT_TRUE(first.ok());
  ASSERT_NE(*first, nullptr);
  struct stat st {};
  ASSERT_EQ(::stat((dir_ / "INF.LCK").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  EXPECT_EQ(st.st_size, 0);

  const auto start = std::chrono::steady_clock::now();
  auto second = files().lock("inf.lck", milliseconds(150));
  ASSERT_TRUE(second.ok());
  EXPECT_EQ(*second, nullptr);
  EXPECT_GE(std::chrono::steady_clock::now() - start, milliseconds(150));

  first->reset();
  auto third = files().lock("INF.LCK", milliseconds(0));
  ASSERT_TRUE(third.ok());
  EXPECT_NE(*third, nullptr);
  third->reset();
  EXPECT_EQ(dir_.names(), std::vector<std::string>{"INF.LCK"});

  dir_.write("victim", "v");
  std::filesystem::create_symlink(dir_ / "victim", dir_ / "link.lck");
  std::filesystem::create_symlink(dir_ / "nowhere", dir_ / "dangling.lck");
  EXPECT_EQ(files().lock("LINK.LCK", milliseconds(0)).error(), DosError::AccessDenied);
  EXPECT_EQ(files().lock("DANGLING.LCK", milliseconds(0)).error(), DosError::AccessDenied);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "nowhere"));
  EXPECT_EQ(files().lock("NO/DIR.LCK", milliseconds(0)).error(), DosError::PathNotFound);
}

// A lock waited for is had as soon as its holder lets it go, also when the
// holder is killed and never lets it go itself.
TEST_F(LinuxFiles, ALockOfAKilledProcessIsNoLock) {
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t holder = ::fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    int fd = ::open("run.lck", O_RDONLY | O_CREAT, 0644);
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(1);
    (void)::write(ready[1], "x", 1);
    ::pause();
    ::_exit(0);
  }
  char c;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  EXPECT_EQ(*files().lock("RUN.LCK", std::chrono::milliseconds(0)), nullptr);
  ::kill(holder, SIGKILL);
  int status = 0;
  ::waitpid(holder, &status, 0);
  ::close(ready[0]);
  ::close(ready[1]);
  auto after = files().lock("RUN.LCK", std::chrono::milliseconds(0));
  ASSERT_TRUE(after.ok());
  EXPECT_NE(*after, nullptr);
}

// A temporary is asked whether its name still names it: not after another
// run made a file anew at that name, nor after it was renamed away.
TEST_F(LinuxFiles, AnOpenFileKnowsWhetherItsNameStillNamesIt) {
  auto mine = files().create_temporary("INF.$$$", "INF.SYS");
  ASSERT_TRUE(mine.ok());
  EXPECT_EQ((*mine)->is_at("inf.$$$").value(), true);
  dir_.write("copy", "");
  ASSERT_EQ(::link((dir_ / "INF.$$$").c_str(), (dir_ / "second").c_str()), 0);
  EXPECT_EQ((*mine)->is_at("SECOND").value(), true);  // a hard link is the same file
  EXPECT_EQ((*mine)->is_at("COPY").value(), false);
  auto other = files().create_temporary("INF.$$$", "INF.SYS");  // another run's, made anew
  ASSERT_TRUE(other.ok());
  EXPECT_EQ((*mine)->is_at("INF.$$$").value(), false);
  EXPECT_EQ((*other)->is_at("INF.$$$").value(), true);
  ASSERT_EQ(files().rename("INF.$$$", "MOVED"), DosError::None);
  EXPECT_EQ((*other)->is_at("INF.$$$").value(), false);
  EXPECT_EQ((*other)->is_at("NO/SUCH/DIR").value(), false);
}

}  // namespace
