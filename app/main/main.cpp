// Program entry of Carryover: the main window is the only window made
// automatically; the message loop runs until it closes. A start that finds
// no installation tree, or cannot load the OpenSSL libraries, has told the
// user why and ends with exit status 1, no window shown.
#include "app/ui/program_start.h"

int main()
{
    return vxl::RunProgram();
}
