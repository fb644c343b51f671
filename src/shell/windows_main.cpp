// windows_main.cpp -- the Windows program: the game on the Win32 backend
#include <string_view>
#include <vector>

#include "platform/win32/win32_system.h"
#include "shell/options.h"

int main(int argc, char** argv) {
    const std::vector<std::string_view> args = shell::argumentsOf(argc, argv);
    platform::Win32System sys;
    return shell::runCommandLine(sys, args, CRATERDUEL_VERSION, shell::windowsHelp);
}
