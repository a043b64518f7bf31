// The Windows program with a seam in its platform layer: ReadFile and
// WriteFile on the standard handles go through the functions below, which
// make the call chosen by SHAPECALC_FAULT fail, or come back short, and
// count the calls into the file SHAPECALC_FAULT_COUNTS names. Everything
// else is the program as it ships: its platform layer and its main are
// compiled here unchanged. tests/windows_faults.py drives it under Wine.
//
//   SHAPECALC_FAULT="read|write INDEX ERROR|short|zero [always]"
// fails the INDEX-th ReadFile or WriteFile (counting from 1) with the
// Windows error number ERROR, or makes it move one byte (short) or none
// (zero, a write only); with `always`, every call from then on.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace fault {

struct plan {
  char call[8] = "";
  long index = 0;
  char what[16] = "";
  bool always = false;
};

const plan& chosen() {
  static const plan p = [] {
    plan q;
    char always[8] = "";
    if (const char* text = std::getenv("SHAPECALC_FAULT")) {
      std::sscanf(text, "%7s %ld %15s %7s", q.call, &q.index, q.what, always);
    }
    q.always = std::strcmp(always, "always") == 0;
    return q;
  }();
  return p;
}

long counts[2];  // ReadFile, WriteFile

void keep_counts() {
  if (const char* path = std::getenv("SHAPECALC_FAULT_COUNTS")) {
    if (std::FILE* f = std::fopen(path, "w")) {
      std::fprintf(f, "%ld %ld\n", counts[0], counts[1]);
      std::fclose(f);
    }
  }
}

bool standard(HANDLE h) {
  for (DWORD which : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
    if (h == GetStdHandle(which)) return true;
  }
  return false;
}

// What the next call of `call` (0 ReadFile, 1 WriteFile) on a standard
// handle must do, counted: 0 as asked; -1 move at most one byte; -2 move
// none; or fail, with the error it returns already set.
long next(int call) {
  const plan& p = chosen();
  const long n = ++counts[call];
  keep_counts();
  if (std::strcmp(p.call, call == 0 ? "read" : "write") != 0) return 0;
  if (n != p.index && !(p.always && n > p.index)) return 0;
  if (std::strcmp(p.what, "short") == 0) return -1;
  if (std::strcmp(p.what, "zero") == 0) return -2;
  const long error = std::atol(p.what);
  SetLastError(static_cast<DWORD>(error));
  return error;
}

DWORD moved(long fate, DWORD size) { return fate == -1 && size > 1 ? 1 : size; }

BOOL read_file(HANDLE h, LPVOID data, DWORD size, LPDWORD got, LPOVERLAPPED o) {
  if (!standard(h)) return ReadFile(h, data, size, got, o);
  const long fate = next(0);
  if (fate > 0) return FALSE;
  return ReadFile(h, data, moved(fate, size), got, o);
}

BOOL write_file(HANDLE h, LPCVOID data, DWORD size, LPDWORD put,
                LPOVERLAPPED o) {
  if (!standard(h)) return WriteFile(h, data, size, put, o);
  const long fate = next(1);
  if (fate > 0) return FALSE;
  if (fate == -2) {
    *put = 0;
    return TRUE;
  }
  return WriteFile(h, data, moved(fate, size), put, o);
}

}  // namespace fault

#define ReadFile fault::read_file
#define WriteFile fault::write_file
#include "../src/platform_windows.cpp"
#undef ReadFile
#undef WriteFile

#include "../src/main.cpp"
