/*
 * Runs a player as a child process and reads the cases it plays through a pipe, one at a time. The
 * constructor spawns it, or leaves the reason in startError for next to hand on. The caller takes
 * cases with next, then calls finish, which reaps the child and reports how it ended. A pid above
 * zero means there is a child to reap, and finish and the destructor both go by it.
 */
#include "PlayerProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace quintarelo::test
{
namespace
{
// The descriptor the player writes its stream through, whatever descriptor the pipe has here.
constexpr int streamDescriptor = 3;
} // namespace

PlayerProcess::PlayerProcess (const std::vector<std::string>& command, const std::vector<std::string>& caseNames)
{
    auto arguments = command;
    arguments.push_back ("/dev/fd/" + std::to_string (streamDescriptor));
    arguments.insert (arguments.end(), caseNames.begin(), caseNames.end());

    for (const auto& argument : command)
        commandLine += (commandLine.empty() ? "" : " ") + argument;

    std::vector<char*> argv;

    // These pointers lead into the strings of arguments, which must stay unchanged until the
    // spawn.
    for (auto& argument : arguments)
        argv.push_back (argument.data());

    argv.push_back (nullptr);

    // Both ends close on exec, so that a second player does not hold the first one's pipe open;
    // the dup2 below leaves the player's copy open.
    int ends[2];

    if (::pipe2 (ends, O_CLOEXEC) != 0)
    {
        startError = std::string ("no pipe: ") + std::strerror (errno);
        return;
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_adddup2 (&actions, ends[1], streamDescriptor);
    // The error number is returned, not set in errno. The write end is closed here afterwards, or
    // reads would wait for ever once the player has exited.
    const auto spawned = posix_spawnp (&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy (&actions);
    ::close (ends[1]);

    if (spawned != 0)
    {
        pid = -1;
        startError = "cannot run " + commandLine + ": " + std::strerror (spawned);
        ::close (ends[0]);
        return;
    }

    // Opening the path gives the stream a descriptor of its own, so the pipe's can be closed
    // straight after.
    stream.open ("/dev/fd/" + std::to_string (ends[0]), std::ios::binary);
    ::close (ends[0]);

    if (! stream.is_open())
        startError = "cannot read the pipe from " + commandLine;
}

PlayerProcess::~PlayerProcess()
{
    if (pid > 0)
    {
        ::kill (pid, SIGTERM);
        ::waitpid (pid, nullptr, 0);
    }
}

std::optional<PlayedCase> PlayerProcess::next (std::string& error)
{
    if (! startError.empty())
    {
        error = startError;
        return {};
    }

    auto played = readPlayedCase (stream, error);

    // No case and no error means that the stream ended between cases.
    if (! played && error.empty())
        error = commandLine + " played no more cases";

    return played;
}

std::string PlayerProcess::finish()
{
    if (pid <= 0)
        return startError;

    std::string problem, error;

    if (readPlayedCase (stream, error))
        problem = commandLine + " played more cases than it was given";
    else if (! error.empty())
        problem = error;

    // A player under Wine meets no broken pipe once nothing reads its stream.
    if (! problem.empty())
        ::kill (pid, SIGTERM);

    // Closed before the wait, since a player still writing into a full pipe would block and never
    // exit.
    stream.close();
    int status = 0;
    ::waitpid (pid, &status, 0);
    // The system may reuse a reaped child's number, so the destructor must not signal it.
    pid = -1;

    if (! WIFEXITED (status) || WEXITSTATUS (status) != 0)
        problem += (problem.empty() ? "" : "; ") + commandLine
                   + (WIFEXITED (status) ? " ended with status " + std::to_string (WEXITSTATUS (status)) : " was ended by signal " + std::to_string (WTERMSIG (status)));

    return problem;
}
} // namespace quintarelo::test
