// Stands in for netsh.exe in the wine prefix of the setup program's test: it
// appends the arguments it was run with, one command a line in UTF-8, to
// C:\netsh-commands.txt and succeeds.  scripts/test-windows-setup.sh puts it
// in place of wine's own netsh.exe, whose firewall commands do nothing, and
// checks the commands the setup program and its uninstaller really ran.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

// The command line after the program's own name (quoted or not).
const wchar_t* Arguments(const wchar_t* line) {
  if (*line == L'"') {
    ++line;
    while (*line && *line != L'"') ++line;
    if (*line) ++line;
  } else {
    while (*line && *line != L' ' && *line != L'\t') ++line;
  }
  while (*line == L' ' || *line == L'\t') ++line;
  return line;
}

}  // namespace

int main() {
  const wchar_t* arguments = Arguments(GetCommandLineW());
  const int size = WideCharToMultiByte(CP_UTF8, 0, arguments, -1, nullptr, 0, nullptr, nullptr);
  std::string text(size > 0 ? static_cast<size_t>(size) : 1, '\0');
  WideCharToMultiByte(CP_UTF8, 0, arguments, -1, text.data(), size, nullptr, nullptr);
  text.resize(text.size() - 1);  // the terminating zero
  FILE* log = std::fopen("C:\\netsh-commands.txt", "ab");
  if (!log) return 1;
  std::fprintf(log, "%s\n", text.c_str());
  return std::fclose(log) == 0 ? 0 : 1;
}
