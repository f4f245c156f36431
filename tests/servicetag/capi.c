/* A C program using the service-tag client exported by the plugin module:
 * the headers compile as C, and every function is found by its plain name.
 *
 *   capi PLUGIN   (with fakepyxserver answering 01 "TAG" on "\0pyx")
 */
#include "servicetag/printhex.h"
#include "servicetag/pyxservicetag.h"

#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

/* Parameters as the call below uses them: input bytes, their length, output buffer, output length,
   buffer capacity, and error code out. */
typedef int (*ServiceTagFunction)(const char *, int, char *, int *, int, unsigned *);
typedef int (*StoredDumpFunction)(char **, const char *, const void *, int, int, int);

/* Reports each missing export and counts it rather than stopping, so a single run names every
   missing symbol. */
static void *find(void *library, const char *name, int *missing)
{
    void *symbol = dlsym(library, name);
    if (!symbol) {
        fprintf(stderr, "not exported: %s\n", name);
        ++*missing;
    }
    return symbol;
}

int main(int argc, char **argv)
{
    if (argc != 2)
        return 2;
    /* RTLD_NOW resolves every symbol at load time, so an unresolved dependency fails here with
       dlerror's text. */
    void *library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        fprintf(stderr, "%s\n", dlerror());
        return 1;
    }
    int missing = 0;
    ServiceTagFunction serviceTag = (ServiceTagFunction)find(library, "PyX_ServiceTag", &missing);
    StoredDumpFunction stored = (StoredDumpFunction)find(library, "print_hex_stored", &missing);
    /* These exports are only checked for presence, never called. */
    find(library, "launch_server", &missing);
    find(library, "print_hex", &missing);
    find(library, "print_hex_file", &missing);
    find(library, "print_hex_stored_no_ascii", &missing);
    if (missing)
        return 1;

    char output[16] = {0};
    int outputLength = 0;
    unsigned error = 0;
    /* The fake server is expected to answer with "TAG", so success needs a return of 1, length 3
       and those bytes. */
    if (serviceTag("abc", 3, output, &outputLength, (int)sizeof(output), &error) != 1 || outputLength != 3
        || memcmp(output, "TAG", 3) != 0) {
        fprintf(stderr, "PyX_ServiceTag: length %d, error %u\n", outputLength, error);
        return 1;
    }
    char text[80];
    char *cursor = text;
    /* Writes from cursor up to the end pointer. The expected line is the three hex bytes, padding,
       then the ASCII column. */
    if (stored(&cursor, text + sizeof(text), output, outputLength, 0, 0) != 1
        || strcmp(text, "54 41 47                                        TAG\n") != 0) {
        fprintf(stderr, "print_hex_stored: %s", text);
        return 1;
    }
    return 0;
}
