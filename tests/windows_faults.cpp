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

// What the call numbered `n` of `call` must do: 0 as asked; else -1 to
// move at most one byte, -2 to move none, or the error to fail with.
long fate(const char* call, long n) {
  const plan& p = chosen();
  if (std::strcmp(p.call, call) != 0) return 0;
  if (n != p.index && !(p.always && n > p.index)) return 0;
  if (std::strcmp(p.what, "short") == 0) return -1;
  if (std::strcmp(p.what, "zero") == 0) return -2;
  return std::atol(p.what);
}

BOOL read_file(HANDLE h, LPVOID data, DWORD size, LPDWORD got, LPOVERLAPPED o) {
  if (!standard(h)) return ReadFile(h, data, size, got, o);
  const long f = fate("read", ++counts[0]);
  keep_counts();
  if (f > 0) {
    SetLastError(static_cast<DWORD>(f));
    return FALSE;
  }
  return ReadFile(h, data, f == -1 && size > 1 ? 1 : size, got, o);
}

BOOL write_file(HANDLE h, LPCVOID data, DWORD size, LPDWORD put,
                LPOVERLAPPED o) {
  if (!standard(h)) return WriteFile(h, data, size, put, o);
  const long f = fate("write", ++counts[1]);
  keep_counts();
  if (f > 0) {
    SetLastError(static_cast<DWORD>(f));
    return FALSE;
  }
  if (f == -2) {
    *put = 0;
    return TRUE;
  }
  return WriteFile(h, data, f == -1 && size > 1 ? 1 : size, put, o);
}

}  // namespace fault

#define ReadFile fault::read_file
#define WriteFile fault::write_file
#include "../src/platform_windows.cpp"
#undef ReadFile
#undef WriteFile

#include "../src/main.cpp"
