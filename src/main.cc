#include <cerrno>
#include <cstdio>

#include "bitmap.h"
#include "platform.h"

int main(int argc, char* argv[]) {
  start_program(argc, argv);
  int status = run_vornix(argc, argv);
  // A failure that only closing standard output shows still counts; an
  // interrupted close has closed all the same.
  if (std::fclose(stdout) != 0 && errno != EINTR && status == 0) status = 3;
  return status;
}
