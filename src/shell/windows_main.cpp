// windows_main.cpp -- the Windows program: the game on the Win32 backend
#include <string_view>
#include <vector>

#include "platform/win32/win32_system.h"
#include "shell/options.h"

namespace {

// A console stops a program with its own keys and its close box, not with signals.
const shell::HelpNotes windowsHelp{
    "  129       the console window was closed\n"
    "  130       interrupted by Ctrl+C\n"
    "  149       interrupted by Ctrl+Break\n",
    "How to play: how-to-play.txt, beside craterduel.exe"};

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    platform::Win32System sys;
    return shell::runCommandLine(sys, args, CRATERDUEL_VERSION, windowsHelp);
}
