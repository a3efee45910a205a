/* Lets the extractor program run on glibc 2.17 and later, although it is
 * built against a current one. Every finished file carries this program to
 * machines we do not know, so each C library function it needs must exist in
 * the oldest version we promise (scripts/check-portable.sh checks the
 * versions with objdump).
 *
 * A current glibc binds a few calls to versions that old ones lack. The
 * definitions here take their place inside the program:
 *  - the start code of glibc 2.34 and later calls __libc_start_main@2.34 and
 *    leaves the constructors to it; ours calls the old entry point, which
 *    every glibc still has, and hands it the constructors to run;
 *  - dlopen and its kin, pthread_once and __pthread_key_create moved from
 *    libdl and libpthread into libc in 2.34 under new versions; the old
 *    versions are bound here, and those libraries are linked so that an old
 *    system finds them (a current one keeps them as empty stand-ins);
 *  - stat and its kin became functions of their own only in 2.33, and
 *    renameat2 came in 2.28: they go straight to the kernel;
 *  - the static unwinder asks _dl_find_object (2.35) which object holds a
 *    code address; the answer is found here with dl_iterate_phdr;
 *  - the C++ runtime reads __libc_single_threaded (2.32); ours always says
 *    "maybe not", which only costs an atomic instruction now and then.
 * Only the stripped program links this file; the tests and the sanitizer
 * builds use the host's C library as it is. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <link.h>
#include <pthread.h>
#include <stddef.h>
#include <stdint.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#if !defined(__x86_64__)
#error "the symbol versions below are those of x86-64"
#endif

/* Every definition here stays inside the program. Exported, it would also
 * answer the dynamic linker's lookup of the old version it forwards to (an
 * unversioned definition in the executable matches any version), and the
 * forwarder would call itself; it would also take the place of the C
 * library's own function for the libraries the screens load. */
#define PROGRAM_ONLY __attribute__((visibility("hidden")))

/* ---- Start-up ---------------------------------------------------------- */

typedef int (*MainFunction)(int, char**, char**);
typedef void (*Constructor)(int, char**, char**);

extern int OldLibcStartMain(MainFunction, int, char**, Constructor, void (*)(void), void (*)(void), void*);
__asm__(".symver OldLibcStartMain, __libc_start_main@GLIBC_2.2.5");

extern void _init(void);
extern Constructor __init_array_start[] __attribute__((visibility("hidden")));
extern Constructor __init_array_end[] __attribute__((visibility("hidden")));

/* What the start code of older glibc versions handed over: _init, then the
 * constructor array. The dynamic linker never runs the program's own. */
static void RunConstructors(int argc, char** argv, char** envp) {
  _init();
  for (Constructor* c = __init_array_start; c < __init_array_end; ++c) (*c)(argc, argv, envp);
}

PROGRAM_ONLY int __libc_start_main(MainFunction main, int argc, char** argv, Constructor init, void (*fini)(void),
                      void (*rtldFini)(void), void* stackEnd) {
  return OldLibcStartMain(main, argc, argv, init ? init : RunConstructors, fini, rtldFini, stackEnd);
}

/* ---- Functions that moved into libc ------------------------------------ */

extern void* OldDlopen(const char*, int);
extern void* OldDlsym(void*, const char*);
extern int OldDlclose(void*);
extern char* OldDlerror(void);
extern int OldPthreadOnce(pthread_once_t*, void (*)(void));
extern int OldPthreadKeyCreate(pthread_key_t*, void (*)(void*));
__asm__(".symver OldDlopen, dlopen@GLIBC_2.2.5");
__asm__(".symver OldDlsym, dlsym@GLIBC_2.2.5");
__asm__(".symver OldDlclose, dlclose@GLIBC_2.2.5");
__asm__(".symver OldDlerror, dlerror@GLIBC_2.2.5");
__asm__(".symver OldPthreadOnce, pthread_once@GLIBC_2.2.5");
__asm__(".symver OldPthreadKeyCreate, __pthread_key_create@GLIBC_2.2.5");

PROGRAM_ONLY void* dlopen(const char* file, int mode) { return OldDlopen(file, mode); }
PROGRAM_ONLY void* dlsym(void* handle, const char* name) { return OldDlsym(handle, name); }
PROGRAM_ONLY int dlclose(void* handle) { return OldDlclose(handle); }
PROGRAM_ONLY char* dlerror(void) { return OldDlerror(); }
PROGRAM_ONLY int pthread_once(pthread_once_t* once, void (*routine)(void)) { return OldPthreadOnce(once, routine); }
PROGRAM_ONLY int __pthread_key_create(pthread_key_t* key, void (*destructor)(void*)) {
  return OldPthreadKeyCreate(key, destructor);
}

/* ---- Straight to the kernel -------------------------------------------- */

/* On x86-64 the kernel's struct stat is the C library's. */
PROGRAM_ONLY int fstatat(int dir, const char* path, struct stat* st, int flags) {
  return (int)syscall(SYS_newfstatat, dir, path, st, flags);
}
PROGRAM_ONLY int stat(const char* path, struct stat* st) { return fstatat(AT_FDCWD, path, st, 0); }
PROGRAM_ONLY int lstat(const char* path, struct stat* st) { return fstatat(AT_FDCWD, path, st, AT_SYMLINK_NOFOLLOW); }
PROGRAM_ONLY int fstat(int fd, struct stat* st) { return (int)syscall(SYS_fstat, fd, st); }

PROGRAM_ONLY int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned int flags) {
  return (int)syscall(SYS_renameat2, fromDir, from, toDir, to, flags);
}

/* ---- The unwinder's question ------------------------------------------- */

struct Search {
  uintptr_t address;
  struct dl_find_object* found;
};

static int LookAtObject(struct dl_phdr_info* info, size_t size, void* data) {
  (void)size;
  struct Search* search = data;
  uintptr_t start = UINTPTR_MAX, end = 0;
  const ElfW(Phdr)* ehFrame = NULL;
  int holds = 0;
  for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)* ph = &info->dlpi_phdr[i];
    if (ph->p_type == PT_GNU_EH_FRAME) ehFrame = ph;
    if (ph->p_type != PT_LOAD) continue;
    uintptr_t from = info->dlpi_addr + ph->p_vaddr, to = from + ph->p_memsz;
    if (from < start) start = from;
    if (to > end) end = to;
    if (search->address >= from && search->address < to) holds = 1;
  }
  if (!holds) return 0;
  search->found->dlfo_flags = 0;
  search->found->dlfo_map_start = (void*)start;
  search->found->dlfo_map_end = (void*)end;
  search->found->dlfo_link_map = NULL;
  search->found->dlfo_eh_frame = ehFrame ? (void*)(info->dlpi_addr + ehFrame->p_vaddr) : NULL;
  return 1;
}

PROGRAM_ONLY int _dl_find_object(void* address, struct dl_find_object* result) {
  struct Search search = {(uintptr_t)address, result};
  return dl_iterate_phdr(LookAtObject, &search) ? 0 : -1;
}

/* ---- The C++ runtime's hint -------------------------------------------- */

PROGRAM_ONLY char __libc_single_threaded = 0;
