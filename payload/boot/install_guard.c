// The guard of a permanent installation, started from the staging folder. This development build
// only announces that it is ready by writing the run identifier into guard-ready; it never writes
// a result, so an installation with it cannot be reported as verified.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define STAGING "/tmp/tavimor-permanent-install/"

int main(void) {
  char run_id[40] = {0};
  FILE* in = fopen(STAGING "run-id", "rb");
  if (in == NULL) {
    perror("tavimor-install-guard");
    return 1;
  }
  size_t length = fread(run_id, 1, 32, in);
  fclose(in);
  if (length != 32 || strspn(run_id, "0123456789abcdef") != 32) {
    fputs("tavimor-install-guard: bad run id\n", stderr);
    return 1;
  }
  FILE* out = fopen(STAGING "guard-ready.new", "wb");
  if (out == NULL || fwrite(run_id, 1, 32, out) != 32) {
    if (out) fclose(out);
    return 1;
  }
  if (fclose(out) != 0 || rename(STAGING "guard-ready.new", STAGING "guard-ready") != 0) return 1;
  return 0;
}
