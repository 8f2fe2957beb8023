/*
 * Entry point that passes the arguments unchanged to run_program.
 */
#include "desktop/program.h"

int main(int argc, char** argv) { return tavimor::desktop::run_program(argc, argv); }
