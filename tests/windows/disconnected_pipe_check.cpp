// A check of the Windows build's end of input on a named pipe, as an MSYS
// shell gives one: the program reads a query, and then the pipe's server
// disconnects it, which reads as ERROR_PIPE_NOT_CONNECTED; that must end
// the input, not fail as a read error. Runs the soinsu.exe named, its
// output and error stream this one's; exits with its status.
// Usage: disconnected_pipe_check SOINSU_EXE
#include <cstdio>
#include <windows.h>

int main(int argc, char** argv)
{
	if (argc != 2) {
		std::fputs("usage: disconnected_pipe_check SOINSU_EXE\n", stderr);
		return 2;
	}
	const char* name = "\\\\.\\pipe\\soinsu_disconnected_pipe_check";
	HANDLE server =
	    CreateNamedPipeA(name, PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0, nullptr);
	SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
	HANDLE client = CreateFileA(name, GENERIC_READ, 0, &inherited, OPEN_EXISTING, 0, nullptr);
	if (server == INVALID_HANDLE_VALUE || client == INVALID_HANDLE_VALUE) {
		std::fprintf(stderr, "disconnected_pipe_check: no pipe (%lu)\n", GetLastError());
		return 2;
	}
	STARTUPINFOA start{};
	start.cb = sizeof start;
	start.dwFlags = STARTF_USESTDHANDLES;
	start.hStdInput = client;
	start.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
	start.hStdError = GetStdHandle(STD_ERROR_HANDLE);
	PROCESS_INFORMATION process{};
	if (CreateProcessA(argv[1], nullptr, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &start, &process) ==
	    0) {
		std::fprintf(stderr, "disconnected_pipe_check: %s does not start (%lu)\n", argv[1], GetLastError());
		return 2;
	}
	CloseHandle(client);
	DWORD written = 0;
	WriteFile(server, "12\n", 3, &written, nullptr);
	FlushFileBuffers(server); // returns once the program has read the query
	DisconnectNamedPipe(server);
	WaitForSingleObject(process.hProcess, INFINITE);
	DWORD status = 2;
	GetExitCodeProcess(process.hProcess, &status);
	return static_cast<int>(status);
}
