// options.cpp -- the command line in the GNU way: --help, --version, anything else refused
#include "shell/options.h"

#include "platform/system.h"
#include "shell/startup.h"

namespace shell {

// Every argument is checked before any good one is acted on, so "--help -x" is refused with "-x"
// and only the error is printed. The loop returns on the first bad argument, so only that one is
// reported.
Choice parseArguments(std::span<const std::string_view> args) {
    Choice choice;
    // An argument not understood wins over any good one: it is most likely a typing mistake
    // the player wants to hear about.
    for (const std::string_view arg : args) {
        if (arg != "--help" && arg != "--version") return {Request::badArgument, std::string(arg)};
    }
    // With only good arguments the first decides and the rest are ignored: "--version --help"
    // prints the version. With no arguments the default, play, stands.
    if (!args.empty()) choice.request = args.front() == "--help" ? Request::help : Request::version;
    return choice;
}

std::vector<std::string_view> argumentsOf(int argc, const char* const* argv) {
    // argv[0], the program's name, is dropped. A null argv, or an argc of 0 or 1, gives no
    // arguments without reading argv at all.
    if (argc < 2 || !argv) return {};
    // Each view is built from a null-terminated argv entry, so it points into argv's own storage
    // rather than holding a copy.
    return {argv + 1, argv + argc};
}

// The fields go in declaration order: the status lines, then the closing line, then the
// window-system paragraph.
const HelpNotes posixHelp{
    "  3         the display went away while the game ran (its X server or Wayland\n"
    "            compositor ended, or the window was destroyed)\n"
    "  129       the terminal closed (SIGHUP)\n"
    "  130       interrupted by Ctrl+C (SIGINT)\n"
    "  131       quit by Ctrl+\\ (SIGQUIT)\n"
    "  143       ended by kill (SIGTERM)\n",
    "The full manual: man 6 craterduel",
    "On Wayland the compositor places the window (a client cannot centre itself\n"
    "there), and a full screen the output cannot switch to is scaled to fit.\n"};

// With no third string, windowSystem stays empty, and the usage goes straight from its opening
// paragraph to the blank line before the controls.
const HelpNotes windowsHelp{
    "  129       the console window was closed\n"
    "  130       interrupted by Ctrl+C\n"
    "  149       interrupted by Ctrl+Break\n",
    "How to play: how-to-play.txt, beside craterduel.exe"};

// The platform's status lines are spliced between status 2 and status 255, so the table stays in
// ascending order. The manual line ends the text with no line feed; the caller writes the text
// with writeLine.
std::string usageText(const HelpNotes& notes) {
    return "Usage: craterduel [--help | --version]\n"
           "\n"
           "A duel for two players on one keyboard. The game first asks on the console for\n"
           "the display's width and height in pixels and its mode (0 a window, any other\n"
           "number the full screen), then opens the arena and prints its size in cells.\n" +
           std::string(notes.windowSystem) +
           "\n"
           "Controls          red fighter      cyan fighter\n"
           "  walk            arrow keys       T F G H  (up, left, down, right)\n"
           "  fire            I J K L          W A S D  (up, left, down, right)\n"
           "  left click      blast a crater at the pointer\n"
           "  Escape          quit\n"
           "\n"
           "Gamepads: the first one connected drives red, the second cyan; a third waits\n"
           "until one of those leaves. The keyboard keeps working for both fighters.\n"
           "  walk            D-pad or left stick\n"
           "  fire            face buttons the way they sit (west left, north up, east\n"
           "                  right, south down), or the right stick\n"
           "  Start + Back    quit, held together\n"
           "\n"
           "Exit status:\n"
           "  0         ended with Escape\n"
           "  1         the display could not be opened with those answers\n"
           "  2         a command-line argument was not understood\n" +
           std::string(notes.stops) +
           "  255       standard input ended before an answer was complete\n"
           "\n"
           "Options:\n"
           "  --help     show this help and exit\n"
           "  --version  show the version and exit\n"
           "\n" +
           std::string(notes.manual);
}

std::string versionText(std::string_view version) {
    return "craterduel (Crater Duel) " + std::string(version);
}

std::string badArgumentText(std::string_view argument) {
    // There is no line feed here; runCommandLine adds one before writing to the error stream.
    return "craterduel: unknown argument '" + std::string(argument) + "'; try 'craterduel --help'";
}

int runCommandLine(platform::System& sys, std::span<const std::string_view> args, std::string_view version,
                   const HelpNotes& notes) {
    const Choice choice = parseArguments(args);
    // Only play reaches the game and its prompts; the other three requests write one text and
    // return without opening a display.
    switch (choice.request) {
        case Request::play: return run(sys);
        case Request::help: sys.writeLine(usageText(notes)); return 0;
        case Request::version: sys.writeLine(versionText(version)); return 0;
        case Request::badArgument:
            sys.writeError(badArgumentText(choice.badArgument) + "\n");
            return exitBadArgument;
    }
    // This is reached only if request holds a value outside the four enumerators, which is then
    // treated as a bad argument.
    return exitBadArgument;
}

}  // namespace shell
