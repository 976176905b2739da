// A drive that answers slowly, for the benchmarks: every stat, lstat, fstatat, statx, open,
// openat and fopen of a path ending in ".wem" waits 5 ms first, as a network share or a drive
// waking up would (only slower there). Preloaded into a benchmark:
//
//   gcc -O2 -shared -fPIC -o /tmp/slow_drive.so bench/slow_drive.c -ldl
//   LD_PRELOAD=/tmp/slow_drive.so build/bench/stationlist_bench --benchmark_filter=Load300Pause/
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
static void slow(const char* p) {
    size_t n = p ? strlen(p) : 0;
    if (n > 4 && strcmp(p + n - 4, ".wem") == 0) { struct timespec t = {0, 5000000}; nanosleep(&t, 0); }
}
#define WRAP2(ret, name, T1, T2) ret name(T1 a, T2 b) { static ret (*f)(T1, T2); if (!f) f = dlsym(RTLD_NEXT, #name); slow(a); return f(a, b); }
WRAP2(int, stat, const char*, struct stat*)
WRAP2(int, stat64, const char*, struct stat64*)
WRAP2(int, lstat, const char*, struct stat*)
WRAP2(int, lstat64, const char*, struct stat64*)
WRAP2(FILE*, fopen, const char*, const char*)
WRAP2(FILE*, fopen64, const char*, const char*)
int fstatat(int d, const char* p, struct stat* s, int fl) { static int (*f)(int, const char*, struct stat*, int); if (!f) f = dlsym(RTLD_NEXT, "fstatat"); slow(p); return f(d, p, s, fl); }
int fstatat64(int d, const char* p, struct stat64* s, int fl) { static int (*f)(int, const char*, struct stat64*, int); if (!f) f = dlsym(RTLD_NEXT, "fstatat64"); slow(p); return f(d, p, s, fl); }
int statx(int d, const char* p, int fl, unsigned m, struct statx* s) { static int (*f)(int, const char*, int, unsigned, struct statx*); if (!f) f = dlsym(RTLD_NEXT, "statx"); slow(p); return f(d, p, fl, m, s); }
int open(const char* p, int fl, ...) { static int (*f)(const char*, int, ...); if (!f) f = dlsym(RTLD_NEXT, "open"); va_list v; va_start(v, fl); int m = va_arg(v, int); va_end(v); slow(p); return f(p, fl, m); }
int open64(const char* p, int fl, ...) { static int (*f)(const char*, int, ...); if (!f) f = dlsym(RTLD_NEXT, "open64"); va_list v; va_start(v, fl); int m = va_arg(v, int); va_end(v); slow(p); return f(p, fl, m); }
int openat(int d, const char* p, int fl, ...) { static int (*f)(int, const char*, int, ...); if (!f) f = dlsym(RTLD_NEXT, "openat"); va_list v; va_start(v, fl); int m = va_arg(v, int); va_end(v); slow(p); return f(d, p, fl, m); }
int openat64(int d, const char* p, int fl, ...) { static int (*f)(int, const char*, int, ...); if (!f) f = dlsym(RTLD_NEXT, "openat64"); va_list v; va_start(v, fl); int m = va_arg(v, int); va_end(v); slow(p); return f(d, p, fl, m); }
