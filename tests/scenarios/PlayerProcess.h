#pragma once

#include "PlayedStream.h"

#include <sys/types.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace quintarelo::test
{
// A player program running in a process of its own, what it plays read as it writes it. The
// player is given the path /dev/fd/3, through which it writes into a pipe, then the cases' names;
// a command may start with an emulator, which runs the player for another processor or system.
class PlayerProcess
{
public:
    PlayerProcess (const std::vector<std::string>& command, const std::vector<std::string>& caseNames);

    // Ends a player that is still running: one under Wine keeps its pipe open and would wait on it
    // for ever once nothing reads it.
    ~PlayerProcess();

    // Why the player could not be started, or empty.
    const std::string& getStartError() const noexcept { return startError; }

    // The next case the player played, or nothing, with the reason in error.
    std::optional<PlayedCase> next (std::string& error);

    // Reads on to the stream's end and waits for the player; what was wrong, or empty: a case more
    // than it was given, a stream that ends inside a case, or an exit status other than 0.
    std::string finish();

    PlayerProcess (const PlayerProcess&) = delete;
    PlayerProcess& operator= (const PlayerProcess&) = delete;

private:
    std::string commandLine;
    std::string startError;
    pid_t pid = -1;
    std::ifstream stream;
};
} // namespace quintarelo::test
