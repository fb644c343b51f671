// options_test.cpp -- the command line: which arguments play, print, or are refused
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input.h"
#include "shell/options.h"
#include "support/scripted_system.h"

namespace {

using shell::Request;
using testing_support::ScriptedSystem;

struct ArgsCase {
    std::vector<std::string_view> args;
    Request request;
    std::string badArgument;
};

void PrintTo(const ArgsCase& c, std::ostream* os) {
    *os << "{";
    for (const auto arg : c.args) *os << " '" << arg << "'";
    *os << " }";
}

class ParseArguments : public ::testing::TestWithParam<ArgsCase> {};

TEST_P(ParseArguments, ChoosesTheRequest) {
    const shell::Choice choice = shell::parseArguments(GetParam().args);
    EXPECT_EQ(choice.request, GetParam().request);
    EXPECT_EQ(choice.badArgument, GetParam().badArgument);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ParseArguments,
    ::testing::Values(ArgsCase{{}, Request::play, ""}, ArgsCase{{"--help"}, Request::help, ""},
                      ArgsCase{{"--version"}, Request::version, ""},
                      // With both, the first one asked for is the one answered.
                      ArgsCase{{"--version", "--help"}, Request::version, ""},
                      ArgsCase{{"--help", "--version"}, Request::help, ""},
                      // Near misses and answers given as arguments are all refused, by name.
                      ArgsCase{{"-h"}, Request::badArgument, "-h"},
                      ArgsCase{{"--hel"}, Request::badArgument, "--hel"},
                      ArgsCase{{"--HELP"}, Request::badArgument, "--HELP"},
                      ArgsCase{{"--help=1"}, Request::badArgument, "--help=1"},
                      ArgsCase{{"800"}, Request::badArgument, "800"},
                      ArgsCase{{""}, Request::badArgument, ""}, ArgsCase{{"--"}, Request::badArgument, "--"},
                      // A bad argument anywhere wins over a good one, and the first bad one is named.
                      ArgsCase{{"--help", "--bogus"}, Request::badArgument, "--bogus"},
                      ArgsCase{{"x", "y"}, Request::badArgument, "x"}));

// The arguments after the program's name. A program can be started with no arguments at all, not
// even its own name (execve with an argument vector of only its closing null): argc is 0 then.
struct ArgvCase {
    const char* name;
    std::vector<const char*> argv;  // without the closing null
    std::vector<std::string_view> args;
};

void PrintTo(const ArgvCase& c, std::ostream* os) { *os << c.name; }

class ArgumentsOf : public ::testing::TestWithParam<ArgvCase> {};

TEST_P(ArgumentsOf, AreThoseAfterTheName) {
    std::vector<const char*> argv = GetParam().argv;
    const int argc = int(argv.size());
    argv.push_back(nullptr);
    EXPECT_EQ(shell::argumentsOf(argc, argv.data()), GetParam().args);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ArgumentsOf,
    ::testing::Values(ArgvCase{"NotEvenAName", {}, {}}, ArgvCase{"OnlyTheName", {"craterduel"}, {}},
                      ArgvCase{"TwoArguments", {"craterduel", "--help", "x"}, {"--help", "x"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Escape before the first frame, so a run that plays ends right after start-up.
void escapeAtOnce(ScriptedSystem& sys) {
    sys.events = [](platform::Input& in) { in.keyEvent(platform::vk::escape, true, false); };
}

TEST(RunCommandLine, WithoutArgumentsPlaysAsBefore) {
    ScriptedSystem sys("800\n600\n0\n");
    escapeAtOnce(sys);
    EXPECT_EQ(shell::runCommandLine(sys, {}, "1.2.3"), 0);
    EXPECT_EQ(sys.out,
              "Graphics Width: Graphics Height: Graphics Mode (0 = windowed, 1 = full screen) : 50\n38\n");
    EXPECT_EQ(sys.err, "");
    EXPECT_EQ(sys.opens, 1);
}

struct PrintCase {
    std::vector<std::string_view> args;
    int status;
    std::string out, err;
};

void PrintTo(const PrintCase& c, std::ostream* os) { PrintTo(ArgsCase{c.args, Request::play, ""}, os); }

class PrintsWithoutPlaying : public ::testing::TestWithParam<PrintCase> {};

TEST_P(PrintsWithoutPlaying, WritesOneStreamAndExits) {
    // Answers are waiting on the input, so a run that wrongly started would show its prompts.
    ScriptedSystem sys("800\n600\n0\n");
    escapeAtOnce(sys);
    const std::vector<std::string_view> args = GetParam().args;
    EXPECT_EQ(shell::runCommandLine(sys, args, "9.8.7"), GetParam().status);
    EXPECT_EQ(sys.out, GetParam().out);
    EXPECT_EQ(sys.err, GetParam().err);
    EXPECT_EQ(sys.opens, 0) << "no display is opened";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PrintsWithoutPlaying,
    ::testing::Values(PrintCase{{"--help"}, 0, shell::usageText() + "\n", ""},
                      PrintCase{{"--version"}, 0, "craterduel (Crater Duel) 9.8.7\n", ""},
                      PrintCase{{"--fullscreen"},
                                shell::exitBadArgument,
                                "",
                                "craterduel: unknown argument '--fullscreen'; try 'craterduel --help'\n"}));

TEST(Usage, TellsWhatThePlayerNeedsToKnow) {
    const std::string usage = shell::usageText();
    for (const char* part : {"Usage: craterduel [--help | --version]", "width", "height", "full screen",
                             "arrow keys", "W A S D", "Escape", "Gamepads", "D-pad", "Start + Back", "255",
                             "129 ", "130 ", "131 ", "143 ", "man 6 craterduel"}) {
        EXPECT_NE(usage.find(part), std::string::npos) << "the usage does not mention " << part;
    }
    std::size_t start = 0;
    while (start < usage.size()) {
        const std::size_t end = std::min(usage.find('\n', start), usage.size());
        EXPECT_LE(end - start, 80u) << "line too wide for a terminal: " << usage.substr(start, end - start);
        start = end + 1;
    }
}

// Each program's help, as --help prints it: the exit statuses in one table from lowest to highest,
// the notes' own among the shared ones, none of another program's, and the notes' last line last.
TEST(Usage, EachProgramsNotesTakeTheirPlaceInTheHelp) {
    const struct {
        const char* name;
        const shell::HelpNotes& notes;
        std::vector<int> statuses;
        std::vector<const char*> absent;  // what only another program has
    } cases[] = {
        {"POSIX", shell::posixHelp, {0, 1, 2, 3, 129, 130, 131, 143, 255}, {"Ctrl+Break", "how-to-play"}},
        {"Windows",
         shell::windowsHelp,
         {0, 1, 2, 129, 130, 149, 255},
         {"SIG", "man 6", "display went away", "131 ", "143 ", "Wayland"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedSystem sys("800\n600\n0\n");
        const std::vector<std::string_view> args{"--help"};
        EXPECT_EQ(shell::runCommandLine(sys, args, "1.2.3", c.notes), 0);
        const std::string& help = sys.out;

        std::vector<std::string> lines;
        for (std::size_t start = 0; start < help.size();) {
            const std::size_t end = std::min(help.find('\n', start), help.size());
            lines.push_back(help.substr(start, end - start));
            start = end + 1;
        }
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), c.notes.manual) << "the last line";
        // The table's rows start with a status; the lines that carry a row on are indented further.
        const auto table = std::find(lines.begin(), lines.end(), "Exit status:");
        ASSERT_NE(table, lines.end());
        std::vector<int> statuses;
        for (auto line = table + 1; line != lines.end() && !line->empty(); ++line) {
            if (line->size() > 2 && std::isdigit(static_cast<unsigned char>((*line)[2])))
                statuses.push_back(std::stoi(line->substr(2)));
        }
        EXPECT_EQ(statuses, c.statuses);
        for (const char* part : c.absent)
            EXPECT_TRUE(help.find(part) == std::string::npos) << "the help mentions " << part;
        for (const std::string& line : lines) EXPECT_LE(line.size(), 80u) << "too wide: " << line;
    }
}

}  // namespace
