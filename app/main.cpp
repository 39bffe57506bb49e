/*
 * Hands the command line to zarn_app::run and returns its result.
 */
#include "application.h"

int main(int argc, char **argv)
{
    return zarn_app::run(argc, argv);
}
