// Program entry of Carryover.
#include <cstdio>

#include "build_version.h"

int main()
{
    std::printf("Carryover %s\n", VXL_VERSION_TEXT);
    std::printf("The main window is not part of this build yet; the libraries and their tests are.\n");
    return 0;
}
