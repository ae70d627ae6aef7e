// Preloaded into a program (LD_PRELOAD), starts it with no arguments at all: argc 0 and argv
// holding only its closing null, the environment right after it, as execve with an empty argv
// once did. Linux now puts argv[0] = "" in place of an empty argv, so only this shows a program
// what another system or an older kernel may still hand it.
#include <dlfcn.h>

using Main = int (*)(int, char**, char**);
using Start = int (*)(Main, int, char**, void (*)(), void (*)(), void (*)(), void*);

extern "C" int __libc_start_main(Main main, int argc, char** argv, void (*init)(), void (*fini)(),
                                 void (*rtldFini)(), void* stackEnd) {
    const auto start = reinterpret_cast<Start>(dlsym(RTLD_NEXT, "__libc_start_main"));
    return start(main, 0, argv + argc, init, fini, rtldFini, stackEnd);
}
