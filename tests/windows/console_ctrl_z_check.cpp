// Runs soinsu.exe (the argument) in this console, puts Ctrl-Z and Enter
// into the console's input once its prompt is shown, as a person types
// them (Wine's terminal console drops a typed Ctrl-Z, so a test cannot
// type it), and checks that it ends the input: status 0 and nothing
// written after the prompt, no progress line. Exits 0 when it did.
#include <cwchar>
#include <string>
#include <windows.h>

namespace {

// Returns the console's screen, every row, as text.
std::wstring screen(HANDLE output)
{
	CONSOLE_SCREEN_BUFFER_INFO info{};
	if (GetConsoleScreenBufferInfo(output, &info) == 0) {
		return L"";
	}
	const auto cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
	std::wstring text(cells, L' ');
	DWORD read = 0;
	ReadConsoleOutputCharacterW(output, text.data(), cells, COORD{0, 0}, &read);
	text.resize(read);
	return text;
}

INPUT_RECORD key(WORD virtual_key, wchar_t character, bool down, DWORD control)
{
	INPUT_RECORD record{};
	record.EventType = KEY_EVENT;
	record.Event.KeyEvent.bKeyDown = down ? TRUE : FALSE;
	record.Event.KeyEvent.wRepeatCount = 1;
	record.Event.KeyEvent.wVirtualKeyCode = virtual_key;
	record.Event.KeyEvent.uChar.UnicodeChar = character;
	record.Event.KeyEvent.dwControlKeyState = control;
	return record;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
	if (argc != 2) {
		std::fwprintf(stderr, L"usage: console_ctrl_z_check SOINSU_EXE\n");
		return 2;
	}
	const HANDLE input = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE,
	                                 FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
	const HANDLE output = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
	                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
	if (input == INVALID_HANDLE_VALUE || output == INVALID_HANDLE_VALUE) {
		std::fwprintf(stderr, L"console_ctrl_z_check: no console\n");
		return 2;
	}
	std::wstring command = L"\"" + std::wstring(argv[1]) + L"\"";
	STARTUPINFOW startup{};
	startup.cb = sizeof startup;
	PROCESS_INFORMATION child{};
	if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
	                   &child) == 0) {
		std::fwprintf(stderr, L"console_ctrl_z_check: cannot start %ls\n", argv[1]);
		return 2;
	}
	const wchar_t* prompt = L"\x30EA\x30BF\x30FC\x30F3\x30AD\x30FC"; // リターンキー
	for (int waited = 0; screen(output).find(prompt) == std::wstring::npos; ++waited) {
		if (waited == 300 || WaitForSingleObject(child.hProcess, 100) == WAIT_OBJECT_0) {
			std::fwprintf(stderr, L"console_ctrl_z_check: no prompt came\n");
			return 1;
		}
	}
	const INPUT_RECORD keys[] = {
	    key(VK_CONTROL, 0, true, LEFT_CTRL_PRESSED),
	    key('Z', L'\x1A', true, LEFT_CTRL_PRESSED),
	    key('Z', L'\x1A', false, LEFT_CTRL_PRESSED),
	    key(VK_CONTROL, 0, false, 0),
	    key(VK_RETURN, L'\r', true, 0),
	    key(VK_RETURN, L'\r', false, 0),
	};
	DWORD written = 0;
	WriteConsoleInputW(input, keys, static_cast<DWORD>(sizeof keys / sizeof keys[0]), &written);
	if (WaitForSingleObject(child.hProcess, 20000) != WAIT_OBJECT_0) {
		TerminateProcess(child.hProcess, 1);
		std::fwprintf(stderr, L"console_ctrl_z_check: Ctrl-Z did not end the input\n");
		return 1;
	}
	DWORD status = 1;
	GetExitCodeProcess(child.hProcess, &status);
	const std::wstring shown = screen(output);
	const bool progress = shown.find(L"\x8A08\x7B97\x4E2D") != std::wstring::npos; // 計算中
	if (status != 0 || progress) {
		std::fwprintf(stderr, L"console_ctrl_z_check: status %lu%ls\n", status,
		              progress ? L", and the progress line was written" : L"");
		return 1;
	}
	return 0;
}
