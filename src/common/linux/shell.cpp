// The real command interpreter: COMMAND.COM's batch files as shell scripts.
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <optional>
#include <string>
#include <vector>

#include "common/batch_call.h"
#include "common/linux/paths.h"
#include "common/linux/services.h"

extern char** environ;

namespace common::linux_host {

namespace {

// COMMAND.COM's "/C NAME ARGUMENT": NAME.BAT from the current directory (any
// case), run as a shell script with ARGUMENT as its one parameter.
class RealShell final : public Shell {
 public:
  std::optional<int> run(std::string_view program, std::string_view tail) override {
    auto call = parse_batch_call(program, tail);
    if (!call) return std::nullopt;
    std::optional<std::string>& argument = call->argument;
    auto script = resolve(call->file, Purpose::Existing);
    if (!script) return std::nullopt;
    // Only a file is a batch file: /bin/sh would wait for ever on a FIFO.
    struct stat st;
    if (::stat(script->c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;

    // "./" keeps /bin/sh from looking for the script along the PATH.
    if (script->find('/') == std::string::npos) script->insert(0, "./");
    std::string sh = "/bin/sh";
    std::vector<char*> argv{sh.data(), script->data()};
    if (argument) argv.push_back(argument->data());
    argv.push_back(nullptr);
    // The script gets the default SIGPIPE, not the one that this program ignores.
    posix_spawnattr_t attr;
    ::posix_spawnattr_init(&attr);
    sigset_t defaults;
    ::sigemptyset(&defaults);
    ::sigaddset(&defaults, SIGPIPE);
    ::posix_spawnattr_setsigdefault(&attr, &defaults);
    ::posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    int started = ENOEXEC;
    if (::access(script->c_str(), X_OK) == 0)
      started = ::posix_spawn(&pid, script->c_str(), nullptr, &attr, argv.data() + 1, environ);
    // A script without a #! line cannot be run directly: /bin/sh runs it, as a shell would.
    if (started == ENOEXEC) started = ::posix_spawn(&pid, sh.c_str(), nullptr, &attr, argv.data(), environ);
    ::posix_spawnattr_destroy(&attr);
    if (started != 0) return std::nullopt;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
      if (errno != EINTR) return std::nullopt;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
};

}  // namespace

std::unique_ptr<Shell> make_shell() { return std::make_unique<RealShell>(); }

}  // namespace common::linux_host
