// Loads a library as a host loads a plug-in, but with every symbol bound at once, and prints what
// the loader could not resolve: the check ldd -r makes, for a library built for another
// processor, which this program then runs beside under the processor's emulator.
// usage: quintarelo_load_now LIBRARY

#include <dlfcn.h>

#include <cstdio>

int main (int argc, char* argv[])
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: quintarelo_load_now LIBRARY\n");
        return 2;
    }

    if (dlopen (argv[1], RTLD_NOW | RTLD_LOCAL) == nullptr)
    {
        std::printf ("not resolved: %s\n", dlerror());
        return 1;
    }

    return 0;
}
