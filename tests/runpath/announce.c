/* A library that leaves a file named "stub-ran" in the current folder as
 * soon as it is loaded, and otherwise hands every call to the library it
 * stands in for. */
#include <fcntl.h>
#include <unistd.h>

__attribute__((constructor)) static void announce(void) {
    int fd = open("stub-ran", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) close(fd);
}
