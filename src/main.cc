#include <cstdio>

#include "bitmap.h"
#include "platform.h"

int main(int argc, char* argv[]) {
  start_program(argc, argv);
  int status = run_vornix(argc, argv);
  // A failure that only closing standard output shows still counts.
  if (std::fclose(stdout) != 0 && status == 0) status = 3;
  return status;
}
