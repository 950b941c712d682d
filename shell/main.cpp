/*
 * Passes the arguments to shell::Main and returns its status.
 */
#include "shell/Program.h"

int main(int argc, char** argv) { return shell::Main(argc, argv); }
