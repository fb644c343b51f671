// options.h -- the command line: play with no argument, or print the usage or the version
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class System;
}

namespace shell {

constexpr int exitBadArgument = 2;

enum class Request { play, help, version, badArgument };

struct Choice {
    Request request = Request::play;
    std::string badArgument;  // the first argument not understood, for Request::badArgument
};

// Every argument must be --help or --version; the first of them decides.
Choice parseArguments(std::span<const std::string_view> args);
// What the help says that differs between the programs: the exit statuses of the ways a run can
// end from outside the game (lines of the status table), and the last line, where to read more.
struct HelpNotes {
    std::string_view stops;
    std::string_view manual;
    // What the window system decides for the game, after the opening paragraph; none on Windows.
    std::string_view windowSystem = {};
};
// A POSIX desktop's: a display that goes away, the signals, and the manual page.
extern const HelpNotes posixHelp;
// A Windows console's: it stops a program with its own keys and its close box, not with signals,
// and the how-to-play text sits beside the program.
extern const HelpNotes windowsHelp;

// The texts, without their last line feed.
std::string usageText(const HelpNotes& notes = posixHelp);
std::string versionText(std::string_view version);
// One line naming the argument and pointing to --help.
std::string badArgumentText(std::string_view argument);

// The arguments after the program's name; none when the program was started without even a name
// (argc 0, argv holding only its closing null).
std::vector<std::string_view> argumentsOf(int argc, const char* const* argv);

// What the program does with its command line. The game runs only without arguments, so a
// wrong argument is refused before any prompt. Returns the exit status.
int runCommandLine(platform::System& sys, std::span<const std::string_view> args, std::string_view version,
                   const HelpNotes& notes = posixHelp);

}  // namespace shell
