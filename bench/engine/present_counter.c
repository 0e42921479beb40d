// Loaded with LD_PRELOAD into a player: counts the pictures it presents (SDL_RenderPresent for
// a player that draws through SDL's renderer, SDL_GL_SwapWindow for one that draws with GL) and,
// at exit, writes "presents first_ms last_ms" (milliseconds from the process start) to the file
// named by $ZV_PRESENT_LOG.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static long presents;
static double started, first, last;

static double now(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

static void count(void)
{
    double t = now();
    if (presents++ == 0)
        first = t;
    last = t;
}

__attribute__((constructor)) static void begin(void)
{
    started = now();
}

__attribute__((destructor)) static void end(void)
{
    const char* path = getenv("ZV_PRESENT_LOG");
    FILE* out = path ? fopen(path, "w") : NULL;
    if (!out)
        return;
    fprintf(out, "%ld %.1f %.1f\n", presents, (first - started) * 1000, (last - started) * 1000);
    fclose(out);
}

void SDL_RenderPresent(void* renderer)
{
    static void (*real)(void*);
    if (!real)
        real = (void (*)(void*))dlsym(RTLD_NEXT, "SDL_RenderPresent");
    count();
    real(renderer);
}

void SDL_GL_SwapWindow(void* window)
{
    static void (*real)(void*);
    if (!real)
        real = (void (*)(void*))dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
    count();
    real(window);
}
