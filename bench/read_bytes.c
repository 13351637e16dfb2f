/* The yardstick of the export's benchmarks: reads every file given with
 * 1 MiB read calls and throws the bytes away, in one process, the least an
 * export of the same files must do. A folder is taken as gorvane-export takes
 * it: its regular files whose names end in ".dat" (any case), in byte order
 * of their names (UTF-8 names sort so in code point order).
 *
 *   read_bytes PATH...
 *
 * Prints the bytes read on standard error; exits 1 when a path could not be
 * read. POSIX only, like the benchmarks that run it.
 */
#include <ctype.h>
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

enum { kChunk = 1 << 20 };

static char *buffer;
static unsigned long long total;

static int read_file(const char *path) {
    const int fd = open(path, O_RDONLY);
    if (fd < 0) {
        perror(path);
        return 1;
    }
    for (;;) {
        const ssize_t got = read(fd, buffer, kChunk);
        if (got < 0) {
            perror(path);
            close(fd);
            return 1;
        }
        if (got == 0) {
            break;
        }
        total += (unsigned long long)got;
    }
    close(fd);
    return 0;
}

static int is_track_name(const char *name) {
    const size_t n = strlen(name);
    if (n < 4 || name[n - 4] != '.') {
        return 0;
    }
    return tolower((unsigned char)name[n - 3]) == 'd' && tolower((unsigned char)name[n - 2]) == 'a' &&
           tolower((unsigned char)name[n - 1]) == 't';
}

static int by_name(const void *a, const void *b) {
    return strcmp(*(char *const *)a, *(char *const *)b);
}

static int read_folder(const char *folder) {
    DIR *dir = opendir(folder);
    if (dir == NULL) {
        perror(folder);
        return 1;
    }
    char **paths = NULL;
    size_t count = 0, room = 0;
    int failed = 0;
    for (struct dirent *entry = readdir(dir); entry != NULL; entry = readdir(dir)) {
        if (!is_track_name(entry->d_name)) {
            continue;
        }
        const size_t length = strlen(folder) + strlen(entry->d_name) + 2;
        char *path = malloc(length);
        if (path == NULL) {
            failed = 1;
            break;
        }
        snprintf(path, length, "%s/%s", folder, entry->d_name);
        struct stat status;
        if (stat(path, &status) != 0 || !S_ISREG(status.st_mode)) {
            free(path);
            continue;
        }
        if (count == room) {
            room = room ? 2 * room : 256;
            char **more = realloc(paths, room * sizeof *paths);
            if (more == NULL) {
                free(path);
                failed = 1;
                break;
            }
            paths = more;
        }
        paths[count++] = path;
    }
    closedir(dir);
    qsort(paths, count, sizeof *paths, by_name);
    for (size_t i = 0; i < count; ++i) {
        failed |= read_file(paths[i]);
        free(paths[i]);
    }
    free(paths);
    return failed;
}

int main(int argc, char **argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: %s PATH...\n", argv[0]);
        return 2;
    }
    buffer = malloc(kChunk);
    if (buffer == NULL) {
        return 1;
    }
    int failed = 0;
    for (int i = 1; i < argc; ++i) {
        struct stat status;
        if (stat(argv[i], &status) == 0 && S_ISDIR(status.st_mode)) {
            failed |= read_folder(argv[i]);
        } else {
            failed |= read_file(argv[i]);
        }
    }
    free(buffer);
    fprintf(stderr, "%llu bytes\n", total);
    return failed;
}
