/*
 * Runs the renderer under strace, turns the text it logs into a list of calls, and checks on that
 * list when files were flushed, named and reported. The log goes through parse, which joins split
 * lines and has splitArguments cut up each call's arguments. A call's index in the list then
 * stands for its place in time, so the check finds the naming call and the summary, traces the
 * name back to a descriptor and looks for flushes between two indices. Arguments stay text
 * throughout, so descriptors are compared as strings and names with their quotes.
 */
#include "SyscallTrace.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <regex>

namespace quintarelo::test
{
namespace
{
// The arguments between a call's parentheses, split at the commas outside strings and brackets.
std::vector<std::string> splitArguments (const std::string& text)
{
    // Starting with one empty argument keeps back() valid, and gives even a call without arguments
    // an element 0.
    std::vector<std::string> arguments (1);
    int depth = 0;
    bool inString = false;

    for (size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];

        // An escaped character is copied together with its backslash, so that \" inside a name
        // does not end the string.
        if (inString && c == '\\' && i + 1 < text.size())
        {
            arguments.back() += text.substr (i++, 2);
            continue;
        }

        if (c == '"')
            inString = ! inString;
        else if (! inString && (c == '(' || c == '[' || c == '{'))
            ++depth;
        else if (! inString && (c == ')' || c == ']' || c == '}'))
            --depth;

        // The text 3, "a, b", 0 gives three arguments: the comma inside the quotes is kept, and
        // the space after a separating comma is dropped because the new argument is still empty.
        if (! inString && depth == 0 && c == ',')
            arguments.emplace_back();
        else if (! (arguments.back().empty() && c == ' '))
            arguments.back() += c;
    }

    return arguments;
}

// strace -f splits a call that another thread's call overtakes into an unfinished line and a
// resumed one; these are joined again, the call taking its place where it ended.
std::vector<Syscall> parse (const std::string& trace)
{
    static const std::regex unfinished (R"(^(\d+)\s+(.*) <unfinished \.\.\.>$)");
    static const std::regex resumed (R"(^(\d+)\s+<\.\.\. \w+ resumed>(.*)$)");
    static const std::regex complete (R"(^\d+\s+(\w+)\((.*)\)\s+= (-?\d+).*$)");
    // Keyed by thread id, as a thread waits in one call at a time.
    std::map<std::string, std::string> pending;
    std::vector<Syscall> calls;
    std::smatch match;

    for (const auto& line : juce::StringArray::fromLines (juce::String (trace)))
    {
        auto text = line.toStdString();

        if (std::regex_match (text, match, unfinished))
        {
            pending[match[1]] = match[2];
            continue;
        }

        // 12 fsync(5 <unfinished ...> and 12 <... fsync resumed>) = 0 become 12 fsync(5) = 0,
        // which the next pattern reads like any other line.
        if (std::regex_match (text, match, resumed))
            text = match[1].str() + " " + pending[match[1]] + match[2].str();

        // Lines without a numeric result, such as those ending in = ?, are dropped.
        if (std::regex_match (text, match, complete))
            calls.push_back ({ match[1], splitArguments (match[2]), std::stoll (match[3]) });
    }

    return calls;
}

std::string quoted (const std::string& name) { return "\"" + name + "\""; }

bool isPlacing (const Syscall& call)
{
    // These calls share the order old folder, old name, new folder, new name; the size check lets
    // callers read arguments 0 to 3.
    return (call.name == "linkat" || call.name == "renameat" || call.name == "renameat2") && call.arguments.size() >= 4;
}

// The descriptor the call at index opened, the last one before it to return that number.
std::optional<size_t> openingOf (const std::vector<Syscall>& calls, size_t index, const std::string& descriptor)
{
    // Searched backwards because descriptor numbers are reused after a close: the nearest earlier
    // opening is the one in force. The call at index is itself left out.
    for (size_t i = index; i-- > 0;)
        if (calls[i].name == "openat" && std::to_string (calls[i].result) == descriptor)
            return i;

    return {};
}

// The descriptor of the file that the call at index gives a name to: a file without one is
// linked from /proc/self/fd/N, a named one was opened or linked under its hidden name before.
std::optional<std::string> sourceOf (const std::vector<Syscall>& calls, size_t index)
{
    static const std::regex throughProc (R"re("/proc/self/fd/(\d+)")re");
    const auto& call = calls[index];
    std::smatch match;

    if (call.name == "linkat" && std::regex_match (call.arguments[1], match, throughProc))
        return match[1];

    for (size_t i = index; i-- > 0;)
    {
        const auto& earlier = calls[i];

        if (earlier.result >= 0 && earlier.name == "openat" && earlier.arguments.size() >= 2 && earlier.arguments[1] == call.arguments[1])
            return std::to_string (earlier.result);

        // Follows a chain of names: for a rename of ".x" to "a.wav", the link that made ".x" from
        // /proc/self/fd/7 leads to 7. Each step starts from a smaller index, so the recursion
        // ends.
        if (earlier.result == 0 && isPlacing (earlier) && earlier.arguments[3] == call.arguments[1])
            return sourceOf (calls, i);
    }

    return {};
}

bool flushedBetween (const std::vector<Syscall>& calls, size_t after, size_t before, const std::string& descriptor)
{
    // Both end points are left out, and a flush that failed does not count. Where after is not
    // less than before, the answer is false.
    for (size_t i = after + 1; i < before && i < calls.size(); ++i)
        if ((calls[i].name == "fsync" || calls[i].name == "fdatasync") && calls[i].arguments[0] == descriptor && calls[i].result == 0)
            return true;

    return false;
}
} // namespace

std::optional<std::string> whyStraceCannotTrace()
{
    // A static, so the probe runs once and later callers get the same answer.
    static const auto reason = []() -> std::optional<std::string> {
        const auto probe = runCommand ({ "strace", "-f", "-qq", "-o", "/dev/null", "true" });

        // Only ptrace refused is the machine's lack; strace failing otherwise fails the tests.
        if (probe.exitStatus <= 0 || probe.err.find ("PTRACE") == std::string::npos)
            return {};

        return "strace cannot trace a program here: " + juce::StringArray::fromLines (juce::String (probe.err).trim()).joinIntoString ("; ").toStdString();
    }();

    return reason;
}

TracedRun runRendererTraced (const std::vector<std::string>& arguments, const std::string& calls)
{
    // Deletes its file when it goes out of scope, so the trace has to be parsed before this
    // function returns.
    const juce::TemporaryFile trace (".strace");
    const auto traceFile = pathOf (trace.getFile());
    // With signal=none and -qq, signals and strace's own messages stay out of the trace, and -o
    // keeps it apart from the renderer's stderr.
    auto run = runRendererUnder ({ "strace", "-f", "-qq", "-e", "signal=none", "-e", "trace=" + calls, "-o", traceFile }, arguments);
    return { run, parse (trace.getFile().loadFileAsString().toStdString()) };
}

void expectDurableBeforeTheSummary (const std::vector<Syscall>& calls, const std::vector<std::string>& outputNames)
{
    // The list's size stands for "not found"; the loop stops at the first write to descriptor 1.
    size_t summary = calls.size();

    for (size_t i = 0; i < calls.size() && summary == calls.size(); ++i)
        if (calls[i].name == "write" && calls[i].arguments[0] == "1")
            summary = i;

    ASSERT_LT (summary, calls.size()) << "no summary line on stdout";

    for (const auto& name : outputNames)
    {
        SCOPED_TRACE (name);
        std::optional<size_t> placing;

        // Runs on after a match, so if a name was given more than once, the last time counts.
        for (size_t i = 0; i < calls.size(); ++i)
            if (isPlacing (calls[i]) && calls[i].result == 0 && calls[i].arguments[3] == quoted (name))
                placing = i;

        ASSERT_TRUE (placing) << "no link or rename gave the file its name";
        EXPECT_LT (*placing, summary) << "named after the summary";

        // The new folder's descriptor as text, which the flush of the folder must name in the same
        // way.
        const auto folder = calls[*placing].arguments[2];
        const auto source = sourceOf (calls, *placing);
        ASSERT_TRUE (source) << "the named file's descriptor is not in the trace";
        const auto opened = openingOf (calls, *placing, *source);
        ASSERT_TRUE (opened);

        // Counting from the opening leaves out flushes of an earlier file that had the same
        // number. With the opening at index 3, the naming at 6 and the summary at 9, the file's
        // flush must be at 4 or 5 and the folder's at 7 or 8.
        EXPECT_TRUE (flushedBetween (calls, *opened, *placing, *source)) << "the file was not on the disk before it had its name";
        EXPECT_TRUE (flushedBetween (calls, *placing, summary, folder)) << "its folder was not on the disk before the summary";
    }
}
} // namespace quintarelo::test
