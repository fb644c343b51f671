// xinput_standin.cpp -- an xinput1_4.dll for the Windows script: the pads that pads.txt beside it
// describes, read anew at every call. Built for the tests only; never shipped.
//
// pads.txt has a line per connected slot: the slot (0-3), then what is held: A B X Y BACK START
// UP DOWN LEFT RIGHT, and the thumbs as XInput gives them (y upwards), LX=n LY=n RX=n RY=n. A slot
// with no line answers ERROR_DEVICE_NOT_CONNECTED; a line the stand-in cannot read makes its slot
// answer ERROR_INVALID_DATA, so a mistyped script loses the pad instead of pressing nothing.
#include <windows.h>
#include <xinput.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::string padsFile;

// The whole file, or nothing when there is none.
std::string readPadsFile() {
    HANDLE file =
        CreateFileA(padsFile.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return {};
    std::string text;
    char chunk[512];
    DWORD got = 0;
    while (ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got > 0) text.append(chunk, got);
    CloseHandle(file);
    return text;
}

bool setThumb(const std::string& token, XINPUT_GAMEPAD& pad) {
    static constexpr struct {
        const char* name;
        SHORT XINPUT_GAMEPAD::*axis;
    } thumbs[] = {{"LX=", &XINPUT_GAMEPAD::sThumbLX},
                  {"LY=", &XINPUT_GAMEPAD::sThumbLY},
                  {"RX=", &XINPUT_GAMEPAD::sThumbRX},
                  {"RY=", &XINPUT_GAMEPAD::sThumbRY}};
    for (const auto& thumb : thumbs) {
        if (token.rfind(thumb.name, 0) != 0) continue;
        char* end = nullptr;
        const long value = std::strtol(token.c_str() + 3, &end, 10);
        if (*end != '\0' || value < -32768 || value > 32767) return false;
        pad.*thumb.axis = SHORT(value);
        return true;
    }
    return false;
}

bool setButton(const std::string& token, XINPUT_GAMEPAD& pad) {
    static constexpr struct {
        const char* name;
        WORD mask;
    } buttons[] = {{"A", XINPUT_GAMEPAD_A},
                   {"B", XINPUT_GAMEPAD_B},
                   {"X", XINPUT_GAMEPAD_X},
                   {"Y", XINPUT_GAMEPAD_Y},
                   {"BACK", XINPUT_GAMEPAD_BACK},
                   {"START", XINPUT_GAMEPAD_START},
                   {"UP", XINPUT_GAMEPAD_DPAD_UP},
                   {"DOWN", XINPUT_GAMEPAD_DPAD_DOWN},
                   {"LEFT", XINPUT_GAMEPAD_DPAD_LEFT},
                   {"RIGHT", XINPUT_GAMEPAD_DPAD_RIGHT}};
    for (const auto& button : buttons) {
        if (token != button.name) continue;
        pad.wButtons |= button.mask;
        return true;
    }
    return false;
}

// The words of a line, split at spaces (and the CR of a CR LF line).
std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> out;
    std::size_t pos = 0;
    while ((pos = line.find_first_not_of(" \r", pos)) != std::string::npos) {
        const std::size_t end = line.find_first_of(" \r", pos);
        out.push_back(line.substr(pos, end == std::string::npos ? end : end - pos));
        pos = end;
    }
    return out;
}

// The slot's line, if it has one: ERROR_SUCCESS and the state it describes.
DWORD slotState(DWORD slot, XINPUT_GAMEPAD& pad) {
    const std::string text = readPadsFile();
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::vector<std::string> line = words(text.substr(at, end - at));
        at = end + 1;
        if (line.empty() || line[0] != std::to_string(slot)) continue;
        for (std::size_t i = 1; i < line.size(); ++i)
            if (!setButton(line[i], pad) && !setThumb(line[i], pad)) return ERROR_INVALID_DATA;
        return ERROR_SUCCESS;
    }
    return ERROR_DEVICE_NOT_CONNECTED;
}

}  // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID /*reserved*/) {
    if (reason == DLL_PROCESS_ATTACH) {
        char path[MAX_PATH] = {};
        const DWORD length = GetModuleFileNameA(self, path, MAX_PATH);
        padsFile.assign(path, length);
        padsFile.erase(padsFile.find_last_of("\\/") + 1);
        padsFile += "pads.txt";
    }
    return TRUE;
}

__declspec(dllexport) DWORD WINAPI XInputGetState(DWORD slot, XINPUT_STATE* state) {
    if (!state || slot >= XUSER_MAX_COUNT) return ERROR_BAD_ARGUMENTS;
    static DWORD packet = 0;
    XINPUT_GAMEPAD pad{};
    const DWORD answer = slotState(slot, pad);
    if (answer != ERROR_SUCCESS) return answer;
    state->dwPacketNumber = ++packet;
    state->Gamepad = pad;
    return ERROR_SUCCESS;
}

}  // extern "C"
