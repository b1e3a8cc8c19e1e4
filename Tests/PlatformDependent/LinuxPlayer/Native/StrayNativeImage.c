// Copied beside an assembly of a bundle under the name the managed runtime would look for its
// native compiled code by ("GameScripts.dll.so"), by the tests that the player never loads it.
// Loaded, it writes "loaded" into the file HALVO_STRAY_IMAGE_MARK names, before anything else of
// it could run: its data is nothing the runtime could use, and the player would go on to crash.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

__attribute__((constructor)) static void LeaveMark(void)
{
    const char* path = getenv("HALVO_STRAY_IMAGE_MARK");
    if (path == NULL)
        return;
    const int file = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (file < 0)
        return;
    if (write(file, "loaded\n", 7) != 7)
        unlink(path);
    close(file);
}
